/*
 * Turns the flat list of cached menu maps into ordering items, and picked quantities on those
 * items into order lines and back. Items are grouped by category and sorted first, then each group
 * is walked once its order is final, because pairing and duplicate handling depend on which item
 * comes first. The hasVariants flag written by that walk decides where quantities live: on the
 * item itself, or on its entries. Totals, price labels, line expansion and the sync from the cart
 * all branch on it. Entry names tie the two directions together: expansion writes them onto the
 * lines, and the sync looks them up again.
 */
#include "app/features/ordering/utils/menu_item_variants.h"

#include "app/core/services/menu_cache_item.h"
#include "app/records/menu_item.h"
#include "app/records/table_order.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora {

using docstore::Array;
using docstore::Map;
using docstore::Value;

namespace {

const QString kDisplayName = QStringLiteral("displayName");
const QString kHasVariants = QStringLiteral("hasVariants");

// At least one character and a space must stand before the suffix, and the suffix must end the
// name: "Dal (half)" matches with base "Dal", while "(Half)" alone and "Dal (Half) Special" do
// not.
const QRegularExpression& halfName() {
    // Compiled on the first call and shared by later ones, since the walk matches it against many
    // names.
    static const QRegularExpression pattern(QStringLiteral("^(.+) \\((Half)\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& fullName() {
    static const QRegularExpression pattern(QStringLiteral("^(.+) \\((Full)\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString text(const Value& value) {
    return menuValueText(value);
}

// Reads numbers and numeric text alike: " 80.5 " gives 80.5, while "abc" and "1,200" give 0. The
// finite check is needed because Qt parses "inf" and "nan" successfully, and such a price would
// spoil each sum it enters.
double number(const Value& value) {
    if (value.isNumber()) {
        return value.toDouble();
    }
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : 0.0;
    }
    return 0.0;
}

// An empty optional means the suffix is absent, which differs from a base that is an empty string
// after trimming. Extra spaces before the suffix are cut, so "Dal  (Half)" also has the base
// "Dal".
std::optional<QString> baseNameOf(const QString& name, const QRegularExpression& pattern) {
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).trimmed();
}

// Unlike a price, a sort order held as text is not parsed: "2" sorts as 9999, just like a missing
// value.
qint64 sortOrderOf(const Value& value) {
    return value.isNumber() ? static_cast<qint64>(value.toDouble())
                            : MenuItemVariants::kMissingSortOrder;
}

// Blank text counts as absent, so a stored variant with an empty name gets a built one and an
// empty remark is not copied.
bool hasText(const Map& map, const QString& key) {
    return map.contains(key) && !map.value(key).isNull() && !text(map.value(key)).isEmpty();
}

// One of the two portions of a Half/Full item.
Map variantLine(const QString& label, const QString& baseName, const Map& source, double price) {
    // The name is rebuilt from the base and the fixed label, so a cached "dal (FULL)" paired with
    // "Dal (Half)" is ordered as "Dal (Full)".
    Map entry{{MenuItemVariantFields::label, label},
              {MenuCacheKeys::name, baseName + QStringLiteral(" (") + label + QStringLiteral(")")},
              {MenuCacheKeys::price, price},
              {MenuCacheKeys::qty, 0}};
    // The ids are added only when the source has them. Inserting a null instead would make the key
    // present and stop expandToCartLines from falling back to the item's categoryId.
    if (source.contains(MenuCacheKeys::itemId)) {
        entry.insert(MenuCacheKeys::itemId, source.value(MenuCacheKeys::itemId));
    }
    if (source.contains(MenuCacheKeys::categoryId)) {
        entry.insert(MenuCacheKeys::categoryId, source.value(MenuCacheKeys::categoryId));
    }
    return entry;
}

// Serves both the name pair and the single item with two prices; the latter passes the same map as
// both sources. The result starts empty, so cached fields not named here do not travel along,
// unlike in fromExplicitVariants.
Map buildVariantItem(const QString& category, const QString& baseName, const Map& halfSource,
                     const Map& fullSource, double halfPrice, double fullPrice) {
    Map item;
    item.insert(MenuCacheKeys::category, category);
    // The Half side supplies the item's ids and the Full side fills in for a missing key. Each
    // entry still keeps the ids of its own source.
    for (const QString& key : {MenuCacheKeys::categoryId, MenuCacheKeys::itemId}) {
        if (halfSource.contains(key)) {
            item.insert(key, halfSource.value(key));
        } else if (fullSource.contains(key)) {
            item.insert(key, fullSource.value(key));
        }
    }
    for (const QString& key : {MenuCacheKeys::categorySortOrder, MenuCacheKeys::itemSortOrder}) {
        if (halfSource.contains(key)) {
            item.insert(key, halfSource.value(key));
        }
    }
    item.insert(kDisplayName, baseName);
    item.insert(MenuCacheKeys::name, baseName);
    item.insert(kHasVariants, true);
    item.insert(MenuCacheKeys::halfPrice, halfPrice);
    item.insert(MenuCacheKeys::fullPrice, fullPrice);
    item.insert(MenuCacheKeys::price, halfPrice);
    item.insert(MenuCacheKeys::qty, 0);
    // Just an explicit boolean false means out of stock; a missing, null or text value counts as
    // in stock.
    auto outOfStock = [](const Map& source) {
        return source.value(MenuCacheKeys::inStock).isBool() &&
               !source.value(MenuCacheKeys::inStock).toBool();
    };
    // One sold-out portion takes the whole item out of stock, since the flag is held on the item
    // and not on the entries.
    const bool inStock = !outOfStock(halfSource) && !outOfStock(fullSource);
    item.insert(MenuCacheKeys::inStock, inStock);
    // Half goes first whatever the cached order was, and both priceLabel and expandToCartLines
    // follow this order.
    item.insert(MenuCacheKeys::variants,
                Array{variantLine(QStringLiteral("Half"), baseName, halfSource, halfPrice),
                      variantLine(QStringLiteral("Full"), baseName, fullSource, fullPrice)});
    return item;
}

// Both entries come from one cached item and so share its itemId; the entry names tell them apart.
// "Thali" with prices 110 and 200 becomes "Thali (Half)" at 110 and "Thali (Full)" at 200.
Map fromHalfFullPrices(const Map& source, const QString& category) {
    const QString name = text(source.value(MenuCacheKeys::name));
    return buildVariantItem(category, name, source, source,
                            number(source.value(MenuCacheKeys::halfPrice)),
                            number(source.value(MenuCacheKeys::fullPrice)));
}

Map fromExplicitVariants(const Map& source, const QString& category) {
    const QString itemName = text(source.value(MenuCacheKeys::name));
    Array variants;
    for (const Value& value : source.value(MenuCacheKeys::variants).toArray()) {
        Map entry = value.toMap();
        // The name is what order lines carry and what the sync matches on, so each entry needs
        // one. "Momos" with label "Steamed" becomes "Momos (Steamed)"; a stored name is left as it
        // is.
        if (!hasText(entry, MenuCacheKeys::name)) {
            entry.insert(MenuCacheKeys::name, itemName + QStringLiteral(" (") +
                                                  text(entry.value(MenuItemVariantFields::label)) +
                                                  QStringLiteral(")"));
        }
        // A quantity stored with the variant would otherwise show up as already picked.
        entry.insert(MenuCacheKeys::qty, 0);
        // Ids are inherited by key presence, so an id the entry holds itself wins over the item's.
        for (const QString& key : {MenuCacheKeys::categoryId, MenuCacheKeys::itemId}) {
            if (!entry.contains(key) && source.contains(key)) {
                entry.insert(key, source.value(key));
            }
        }
        variants.append(entry);
    }
    // Starts from a full copy, so stock state and other cached fields remain; the inserts below
    // replace the ones that must follow the ordering shape.
    Map item = source;
    item.insert(MenuCacheKeys::category, category);
    item.insert(kDisplayName, itemName);
    item.insert(MenuCacheKeys::name, itemName);
    item.insert(kHasVariants, true);
    item.insert(MenuCacheKeys::variants, variants);
    // The first entry's price stands for the item, and 0 is used when that entry has no price. An
    // empty list is handled too, though normalizeCategoryItems calls this with at least one
    // variant.
    const Map first = variants.isEmpty() ? Map() : variants.first().toMap();
    item.insert(MenuCacheKeys::price, first.contains(MenuCacheKeys::price)
                                          ? first.value(MenuCacheKeys::price)
                                          : Value(0));
    item.insert(MenuCacheKeys::qty, 0);
    return item;
}

// The first item of the category whose name, lower-cased, is "<base> (full)".
std::optional<Map> findPairedItem(const QList<Map>& items, const QString& baseName) {
    const QString wanted = (baseName + QStringLiteral(" (Full)")).toLower();
    for (const Map& candidate : items) {
        if (text(candidate.value(MenuCacheKeys::name)).toLower() == wanted) {
            return candidate;
        }
    }
    return std::nullopt;
}

// An empty list counts as no variants, so such an item is still tried as a two-price item, then as
// a name pair, and may end up plain.
bool hasExplicitVariants(const Map& item) {
    return item.value(MenuCacheKeys::variants).isArray() &&
           !item.value(MenuCacheKeys::variants).toArray().isEmpty();
}

// One price alone is not enough; such an item goes on to the name checks.
bool hasBothPrices(const Map& item) {
    return item.contains(MenuCacheKeys::halfPrice) && item.contains(MenuCacheKeys::fullPrice);
}

} // namespace

MenuItemVariants::Items MenuItemVariants::normalizeMenuList(const Items& items) {
    // The hash has no usable order, so this list remembers the order in which categories first
    // appear. The stable sort below keeps that order between categories with equal sort values.
    QStringList order;
    QHash<QString, Items> groups;
    for (const Map& item : items) {
        const QString category = text(item.value(MenuCacheKeys::category));
        if (!groups.contains(category)) {
            order.append(category);
        }
        groups[category].append(item);
    }
    // The first non-null value settles the category, even if later items disagree: null, 2, 1
    // gives 2.
    auto categorySortOrder = [&](const QString& category) {
        for (const Map& item : groups.value(category)) {
            const Value value = item.value(MenuCacheKeys::categorySortOrder);
            if (!value.isNull()) {
                return sortOrderOf(value);
            }
        }
        return kMissingSortOrder;
    };
    std::stable_sort(order.begin(), order.end(), [&](const QString& a, const QString& b) {
        return categorySortOrder(a) < categorySortOrder(b);
    });
    Items result;
    for (const QString& category : order) {
        Items group = groups.value(category);
        // Sorting has to come before normalizing, because the first "(Half)" item of a base is the
        // one that forms the pair and sets its place in the list.
        std::stable_sort(group.begin(), group.end(), [](const Map& a, const Map& b) {
            return sortOrderOf(a.value(MenuCacheKeys::itemSortOrder)) <
                   sortOrderOf(b.value(MenuCacheKeys::itemSortOrder));
        });
        result.append(normalizeCategoryItems(group, category));
    }
    return result;
}

// Each item is tried as stored variants, then two prices, then a name pair, then plain, and adds
// at most one entry. A pair stands where its "(Half)" item stood, so Full, Tea, Half gives Tea and
// then the pair.
MenuItemVariants::Items MenuItemVariants::normalizeCategoryItems(const Items& items,
                                                                 const QString& category) {
    // The pairs the walk below forms, so that a "(Full)" item standing before its "(Half)"
    // partner is left out as well.
    QSet<QString> formedLower;
    {
        QSet<QString> seen;
        for (const Map& item : items) {
            // These checks mirror the first two branches of the walk below. If they drifted apart,
            // a "(Full)" item could be dropped for a pair that is not formed.
            if (hasExplicitVariants(item) || hasBothPrices(item)) {
                continue;
            }
            const auto base = baseNameOf(text(item.value(MenuCacheKeys::name)), halfName());
            if (!base || seen.contains(*base) || !findPairedItem(items, *base)) {
                continue;
            }
            seen.insert(*base);
            // Lower-cased because the partner may be spelled differently: "Dal (Half)" must also
            // suppress "dal (FULL)".
            formedLower.insert(base->toLower());
        }
    }

    Items result;
    QSet<QString> paired;
    for (const Map& item : items) {
        if (hasExplicitVariants(item)) {
            result.append(fromExplicitVariants(item, category));
            continue;
        }
        if (hasBothPrices(item)) {
            result.append(fromHalfFullPrices(item, category));
            continue;
        }
        const QString name = text(item.value(MenuCacheKeys::name));
        if (const auto base = baseNameOf(name, halfName())) {
            if (paired.contains(*base)) {
                continue; // a second "(Half)" item of a pair already listed
            }
            // Without a partner the item falls through to the plain branch and keeps its full
            // name, suffix included.
            if (const auto partner = findPairedItem(items, *base)) {
                paired.insert(*base);
                result.append(buildVariantItem(category, *base, item, *partner,
                                               number(item.value(MenuCacheKeys::price)),
                                               number(partner->value(MenuCacheKeys::price))));
                continue;
            }
        }
        if (const auto base = baseNameOf(name, fullName());
            base && formedLower.contains(base->toLower())) {
            continue; // listed with its "(Half)" partner
        }
        // The copy keeps the other cached fields, but a cached quantity is reset so that the item
        // does not start out as picked.
        Map plain = item;
        plain.insert(MenuCacheKeys::category, category);
        plain.insert(kHasVariants, false);
        plain.insert(MenuCacheKeys::qty, 0);
        result.append(plain);
    }
    return result;
}

// Writing to a returned entry leaves the item unchanged. To set quantities, a caller must put a
// rebuilt list back under `variants`.
MenuItemVariants::Items MenuItemVariants::variantsOf(const Map& item) {
    Items entries;
    const Value variants = item.value(MenuCacheKeys::variants);
    if (!variants.isArray()) {
        return entries;
    }
    for (const Value& value : variants.toArray()) {
        entries.append(value.toMap());
    }
    return entries;
}

// A raw cached item without the flag counts as plain, even when it carries a `variants` list.
bool MenuItemVariants::hasVariants(const Map& item) {
    const Value value = item.value(kHasVariants);
    return value.isBool() && value.toBool();
}

QString MenuItemVariants::displayName(const Map& item) {
    if (item.contains(kDisplayName) && !item.value(kDisplayName).isNull()) {
        return text(item.value(kDisplayName));
    }
    return text(item.value(MenuCacheKeys::name));
}

QString MenuItemVariants::rupees(double amount) {
    // Going through an integer keeps large amounts readable, as QString::number on a double would
    // print 1000000 as "1e+06". For example, 79.5 gives "₹80" and -0.4 gives "₹0".
    const double rounded = std::round(amount);
    return QStringLiteral("₹") + QString::number(static_cast<qint64>(rounded == 0 ? 0 : rounded));
}

QString MenuItemVariants::priceLabel(const Map& item) {
    const Items entries = variantsOf(item);
    // A flagged item whose list is empty falls back to its own price instead of an empty label.
    if (hasVariants(item) && !entries.isEmpty()) {
        QStringList parts;
        for (const Map& entry : entries) {
            parts.append(rupees(priceOf(entry)));
        }
        return parts.join(QStringLiteral(" / "));
    }
    return rupees(priceOf(item));
}

// Text is accepted as well: "2.9" gives 2 and "two" gives 0. Infinite or NaN text is turned away
// before the cast, since converting it to an integer is undefined.
qint64 MenuItemVariants::quantityOf(const Map& line) {
    const Value value = line.value(MenuCacheKeys::qty);
    if (value.isNumber()) {
        return static_cast<qint64>(value.toDouble());
    }
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? static_cast<qint64>(parsed) : 0;
    }
    return 0;
}

double MenuItemVariants::priceOf(const Map& line) {
    return number(line.value(MenuCacheKeys::price));
}

qint64 MenuItemVariants::totalQty(const Map& item) {
    if (!hasVariants(item)) {
        return quantityOf(item);
    }
    qint64 sum = 0;
    for (const Map& entry : variantsOf(item)) {
        sum += quantityOf(entry);
    }
    return sum;
}

// With variants the item's own price and quantity are ignored: two at 110 and two at 200 give 620.
double MenuItemVariants::totalLinePrice(const Map& item) {
    if (!hasVariants(item)) {
        return static_cast<double>(quantityOf(item)) * priceOf(item);
    }
    double sum = 0;
    for (const Map& entry : variantsOf(item)) {
        sum += static_cast<double>(quantityOf(entry)) * priceOf(entry);
    }
    return sum;
}

MenuItemVariants::Lines MenuItemVariants::expandToCartLines(const Map& item) {
    Lines lines;
    if (!hasVariants(item)) {
        if (quantityOf(item) >= 1) {
            lines.append(OrderLine(item));
        }
        return lines;
    }
    // The remark is held once on the item, so it is repeated on the line of each picked portion.
    const bool hasRemark = hasText(item, OrderLineFields::remarks);
    for (const Map& entry : variantsOf(item)) {
        const qint64 qty = quantityOf(entry);
        if (qty < 1) {
            continue;
        }
        // Built from scratch, so the entry's label and other extras stay off the line. The
        // quantity written is the whole number computed above, and categoryId comes from the item
        // when the entry has none.
        Map line{{MenuCacheKeys::name, entry.value(MenuCacheKeys::name)},
                 {MenuCacheKeys::price, entry.value(MenuCacheKeys::price)},
                 {MenuCacheKeys::qty, qty},
                 {MenuCacheKeys::category, item.value(MenuCacheKeys::category)},
                 {MenuCacheKeys::categoryId, entry.contains(MenuCacheKeys::categoryId)
                                                 ? entry.value(MenuCacheKeys::categoryId)
                                                 : item.value(MenuCacheKeys::categoryId)}};
        if (entry.contains(MenuCacheKeys::itemId)) {
            line.insert(MenuCacheKeys::itemId, entry.value(MenuCacheKeys::itemId));
        }
        if (hasRemark) {
            line.insert(OrderLineFields::remarks, item.value(OrderLineFields::remarks));
        }
        lines.append(OrderLine(line));
    }
    return lines;
}

void MenuItemVariants::syncVariantQtyFromCart(Map& item, const Lines& lines) {
    // Returns a pointer into the caller's lines, which stay unchanged during the call; null means
    // the name is not in the cart.
    auto matching = [&](const Value& name) -> const Map* {
        for (const OrderLine& line : lines) {
            if (line.fields().value(MenuCacheKeys::name) == name) {
                return &line.fields();
            }
        }
        return nullptr;
    };
    if (hasVariants(item)) {
        Array entries;
        for (const Value& value : item.value(MenuCacheKeys::variants).toArray()) {
            Map entry = value.toMap();
            const Map* line = matching(entry.value(MenuCacheKeys::name));
            // An entry without a line goes back to 0, so syncing with an empty cart clears the
            // picks.
            entry.insert(MenuCacheKeys::qty, line ? quantityOf(*line) : 0);
            // Entries are visited in order and each remark found overwrites the last: "spicy" on
            // Half and "mild" on Full leave "mild". When no line has a remark, the item keeps the
            // one it had.
            if (line && hasText(*line, OrderLineFields::remarks)) {
                item.insert(OrderLineFields::remarks, line->value(OrderLineFields::remarks));
            }
            entries.append(entry);
        }
        item.insert(MenuCacheKeys::variants, entries);
        return;
    }
    const Map* line = matching(item.value(MenuCacheKeys::name));
    item.insert(MenuCacheKeys::qty, line ? quantityOf(*line) : 0);
    // A plain item's remark is rewritten every time, so it becomes empty once its line is gone or
    // has none.
    item.insert(OrderLineFields::remarks, line && line->contains(OrderLineFields::remarks) &&
                                                  !line->value(OrderLineFields::remarks).isNull()
                                              ? text(line->value(OrderLineFields::remarks))
                                              : QString());
}

// Price and remarks are not part of the key, so the same dish at 80 and at 90 in one category
// merges under the first line's price.
QString MenuItemVariants::mergeKey(const OrderLine& line) {
    auto part = [&](const QString& key) {
        const Value value = line.field(key);
        return value.isNull() ? QStringLiteral("null") : text(value);
    };
    return part(MenuCacheKeys::name) + QStringLiteral("_") + part(MenuCacheKeys::categoryId);
}

MenuItemVariants::Lines MenuItemVariants::mergeByKey(const Lines& lines) {
    Lines merged;
    // Holds indexes instead of pointers, because appending to the merged list may move its
    // elements.
    QHash<QString, qsizetype> positions;
    for (const OrderLine& line : lines) {
        const QString key = mergeKey(line);
        auto it = positions.constFind(key);
        if (it == positions.cend()) {
            positions.insert(key, merged.size());
            OrderLine copy = line;
            // Even a line that merges with nothing gets a whole-number quantity, so a missing one
            // is stored as 0.
            copy.setField(MenuCacheKeys::qty, quantityOf(line));
            merged.append(copy);
            continue;
        }
        OrderLine& first = merged[it.value()];
        first.setField(MenuCacheKeys::qty, quantityOf(first) + quantityOf(line));
    }
    return merged;
}

} // namespace velmora
