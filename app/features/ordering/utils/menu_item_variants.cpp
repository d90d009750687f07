#include "app/features/ordering/utils/menu_item_variants.h"

#include "app/core/services/menu_cache_item.h"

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

const QString kCategory = QStringLiteral("category");
const QString kCategoryId = QStringLiteral("categoryId");
const QString kCategorySortOrder = QStringLiteral("categorySortOrder");
const QString kDisplayName = QStringLiteral("displayName");
const QString kFullPrice = QStringLiteral("fullPrice");
const QString kHalfPrice = QStringLiteral("halfPrice");
const QString kHasVariants = QStringLiteral("hasVariants");
const QString kInStock = QStringLiteral("inStock");
const QString kItemId = QStringLiteral("itemId");
const QString kItemSortOrder = QStringLiteral("itemSortOrder");
const QString kLabel = QStringLiteral("label");
const QString kName = QStringLiteral("name");
const QString kPrice = QStringLiteral("price");
const QString kQty = QStringLiteral("qty");
const QString kRemarks = QStringLiteral("remarks");
const QString kVariants = QStringLiteral("variants");

const QRegularExpression& halfName() {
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

std::optional<QString> baseNameOf(const QString& name, const QRegularExpression& pattern) {
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).trimmed();
}

qint64 sortOrderOf(const Value& value) {
    return value.isNumber() ? static_cast<qint64>(value.toDouble())
                            : MenuItemVariants::kMissingSortOrder;
}

bool hasText(const Map& map, const QString& key) {
    return map.contains(key) && !map.value(key).isNull() && !text(map.value(key)).isEmpty();
}

// One of the two portions of a Half/Full item.
Map variantLine(const QString& label, const QString& baseName, const Map& source, double price) {
    Map entry{{kLabel, label},
              {kName, baseName + QStringLiteral(" (") + label + QStringLiteral(")")},
              {kPrice, price},
              {kQty, 0}};
    if (source.contains(kItemId)) {
        entry.insert(kItemId, source.value(kItemId));
    }
    if (source.contains(kCategoryId)) {
        entry.insert(kCategoryId, source.value(kCategoryId));
    }
    return entry;
}

Map buildVariantItem(const QString& category, const QString& baseName, const Map& halfSource,
                     const Map& fullSource, double halfPrice, double fullPrice) {
    Map item;
    item.insert(kCategory, category);
    for (const QString& key : {kCategoryId, kItemId}) {
        if (halfSource.contains(key)) {
            item.insert(key, halfSource.value(key));
        } else if (fullSource.contains(key)) {
            item.insert(key, fullSource.value(key));
        }
    }
    for (const QString& key : {kCategorySortOrder, kItemSortOrder}) {
        if (halfSource.contains(key)) {
            item.insert(key, halfSource.value(key));
        }
    }
    item.insert(kDisplayName, baseName);
    item.insert(kName, baseName);
    item.insert(kHasVariants, true);
    item.insert(kHalfPrice, halfPrice);
    item.insert(kFullPrice, fullPrice);
    item.insert(kPrice, halfPrice);
    item.insert(kQty, 0);
    auto outOfStock = [](const Map& source) {
        return source.value(kInStock).isBool() && !source.value(kInStock).toBool();
    };
    const bool inStock = !outOfStock(halfSource) && !outOfStock(fullSource);
    item.insert(kInStock, inStock);
    item.insert(kVariants,
                Array{variantLine(QStringLiteral("Half"), baseName, halfSource, halfPrice),
                      variantLine(QStringLiteral("Full"), baseName, fullSource, fullPrice)});
    return item;
}

Map fromHalfFullPrices(const Map& source, const QString& category) {
    const QString name = text(source.value(kName));
    return buildVariantItem(category, name, source, source, number(source.value(kHalfPrice)),
                            number(source.value(kFullPrice)));
}

Map fromExplicitVariants(const Map& source, const QString& category) {
    const QString itemName = text(source.value(kName));
    Array variants;
    for (const Value& value : source.value(kVariants).toArray()) {
        Map entry = value.toMap();
        if (!hasText(entry, kName)) {
            entry.insert(kName, itemName + QStringLiteral(" (") + text(entry.value(kLabel)) +
                                    QStringLiteral(")"));
        }
        entry.insert(kQty, 0);
        for (const QString& key : {kCategoryId, kItemId}) {
            if (!entry.contains(key) && source.contains(key)) {
                entry.insert(key, source.value(key));
            }
        }
        variants.append(entry);
    }
    Map item = source;
    item.insert(kCategory, category);
    item.insert(kDisplayName, itemName);
    item.insert(kName, itemName);
    item.insert(kHasVariants, true);
    item.insert(kVariants, variants);
    const Map first = variants.isEmpty() ? Map() : variants.first().toMap();
    item.insert(kPrice, first.contains(kPrice) ? first.value(kPrice) : Value(0));
    item.insert(kQty, 0);
    return item;
}

// The first item of the category whose name, lower-cased, is "<base> (full)".
std::optional<Map> findPairedItem(const QList<Map>& items, const QString& baseName) {
    const QString wanted = (baseName + QStringLiteral(" (Full)")).toLower();
    for (const Map& candidate : items) {
        if (text(candidate.value(kName)).toLower() == wanted) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool hasExplicitVariants(const Map& item) {
    return item.value(kVariants).isArray() && !item.value(kVariants).toArray().isEmpty();
}

bool hasBothPrices(const Map& item) {
    return item.contains(kHalfPrice) && item.contains(kFullPrice);
}

} // namespace

MenuItemVariants::Items MenuItemVariants::normalizeMenuList(const Items& items) {
    QStringList order;
    QHash<QString, Items> groups;
    for (const Map& item : items) {
        const QString category = text(item.value(kCategory));
        if (!groups.contains(category)) {
            order.append(category);
        }
        groups[category].append(item);
    }
    auto categorySortOrder = [&](const QString& category) {
        for (const Map& item : groups.value(category)) {
            const Value value = item.value(kCategorySortOrder);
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
        std::stable_sort(group.begin(), group.end(), [](const Map& a, const Map& b) {
            return sortOrderOf(a.value(kItemSortOrder)) < sortOrderOf(b.value(kItemSortOrder));
        });
        result.append(normalizeCategoryItems(group, category));
    }
    return result;
}

MenuItemVariants::Items MenuItemVariants::normalizeCategoryItems(const Items& items,
                                                                 const QString& category) {
    // The pairs the walk below forms, so that a "(Full)" item standing before its "(Half)"
    // partner is left out as well.
    QSet<QString> formedLower;
    {
        QSet<QString> seen;
        for (const Map& item : items) {
            if (hasExplicitVariants(item) || hasBothPrices(item)) {
                continue;
            }
            const auto base = baseNameOf(text(item.value(kName)), halfName());
            if (!base || seen.contains(*base) || !findPairedItem(items, *base)) {
                continue;
            }
            seen.insert(*base);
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
        const QString name = text(item.value(kName));
        if (const auto base = baseNameOf(name, halfName())) {
            if (paired.contains(*base)) {
                continue; // a second "(Half)" item of a pair already listed
            }
            if (const auto partner = findPairedItem(items, *base)) {
                paired.insert(*base);
                result.append(buildVariantItem(category, *base, item, *partner,
                                               number(item.value(kPrice)),
                                               number(partner->value(kPrice))));
                continue;
            }
        }
        if (const auto base = baseNameOf(name, fullName());
            base && formedLower.contains(base->toLower())) {
            continue; // listed with its "(Half)" partner
        }
        Map plain = item;
        plain.insert(kCategory, category);
        plain.insert(kHasVariants, false);
        plain.insert(kQty, 0);
        result.append(plain);
    }
    return result;
}

MenuItemVariants::Items MenuItemVariants::variantsOf(const Map& item) {
    Items entries;
    const Value variants = item.value(kVariants);
    if (!variants.isArray()) {
        return entries;
    }
    for (const Value& value : variants.toArray()) {
        entries.append(value.toMap());
    }
    return entries;
}

bool MenuItemVariants::hasVariants(const Map& item) {
    const Value value = item.value(kHasVariants);
    return value.isBool() && value.toBool();
}

QString MenuItemVariants::displayName(const Map& item) {
    if (item.contains(kDisplayName) && !item.value(kDisplayName).isNull()) {
        return text(item.value(kDisplayName));
    }
    return text(item.value(kName));
}

QString MenuItemVariants::rupees(double amount) {
    const double rounded = std::round(amount);
    return QStringLiteral("₹") + QString::number(static_cast<qint64>(rounded == 0 ? 0 : rounded));
}

QString MenuItemVariants::priceLabel(const Map& item) {
    const Items entries = variantsOf(item);
    if (hasVariants(item) && !entries.isEmpty()) {
        QStringList parts;
        for (const Map& entry : entries) {
            parts.append(rupees(priceOf(entry)));
        }
        return parts.join(QStringLiteral(" / "));
    }
    return rupees(priceOf(item));
}

qint64 MenuItemVariants::quantityOf(const Map& line) {
    const Value value = line.value(kQty);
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
    return number(line.value(kPrice));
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
    const bool hasRemark = hasText(item, kRemarks);
    for (const Map& entry : variantsOf(item)) {
        const qint64 qty = quantityOf(entry);
        if (qty < 1) {
            continue;
        }
        Map line{{kName, entry.value(kName)},
                 {kPrice, entry.value(kPrice)},
                 {kQty, qty},
                 {kCategory, item.value(kCategory)},
                 {kCategoryId, entry.contains(kCategoryId) ? entry.value(kCategoryId)
                                                           : item.value(kCategoryId)}};
        if (entry.contains(kItemId)) {
            line.insert(kItemId, entry.value(kItemId));
        }
        if (hasRemark) {
            line.insert(kRemarks, item.value(kRemarks));
        }
        lines.append(OrderLine(line));
    }
    return lines;
}

void MenuItemVariants::syncVariantQtyFromCart(Map& item, const Lines& lines) {
    auto matching = [&](const Value& name) -> const Map* {
        for (const OrderLine& line : lines) {
            if (line.fields().value(kName) == name) {
                return &line.fields();
            }
        }
        return nullptr;
    };
    if (hasVariants(item)) {
        Array entries;
        for (const Value& value : item.value(kVariants).toArray()) {
            Map entry = value.toMap();
            const Map* line = matching(entry.value(kName));
            entry.insert(kQty, line ? quantityOf(*line) : 0);
            if (line && hasText(*line, kRemarks)) {
                item.insert(kRemarks, line->value(kRemarks));
            }
            entries.append(entry);
        }
        item.insert(kVariants, entries);
        return;
    }
    const Map* line = matching(item.value(kName));
    item.insert(kQty, line ? quantityOf(*line) : 0);
    item.insert(kRemarks, line && line->contains(kRemarks) && !line->value(kRemarks).isNull()
                              ? text(line->value(kRemarks))
                              : QString());
}

QString MenuItemVariants::mergeKey(const OrderLine& line) {
    auto part = [&](const QString& key) {
        const Value value = line.field(key);
        return value.isNull() ? QStringLiteral("null") : text(value);
    };
    return part(kName) + QStringLiteral("_") + part(kCategoryId);
}

MenuItemVariants::Lines MenuItemVariants::mergeByKey(const Lines& lines) {
    Lines merged;
    QHash<QString, qsizetype> positions;
    for (const OrderLine& line : lines) {
        const QString key = mergeKey(line);
        auto it = positions.constFind(key);
        if (it == positions.cend()) {
            positions.insert(key, merged.size());
            OrderLine copy = line;
            copy.setField(kQty, quantityOf(line));
            merged.append(copy);
            continue;
        }
        OrderLine& first = merged[it.value()];
        first.setField(kQty, quantityOf(first) + quantityOf(line));
    }
    return merged;
}

} // namespace velmora
