/*
 * Converts menu item documents to records and back while keeping the fields it does not know.
 * Decoding passes the known fields through tolerant readers and puts the rest in `otherFields`;
 * encoding starts from those leftovers and writes the known fields over them. Optional members
 * keep "not stored" apart from a real value such as 0, so encoding does not add fields that were
 * absent. The pricing form is derived from the decoded fields on request.
 */
#include "app/records/menu_item.h"

#include "app/records/line_values.h"
#include "app/records/record_fields.h"

#include <cmath>

namespace velmora {

using docstore::Array;
using docstore::Map;
using docstore::Value;

namespace {

std::optional<docstore::Timestamp> timestampOf(const Value& value) {
    if (value.isTimestamp()) {
        return value.toTimestamp();
    }
    return std::nullopt;
}

// Removing matters as much as inserting: the map starts as a copy of `otherFields`, and a known
// key placed there must not be written when the record has no value for it.
void insertIf(Map& data, const QString& key, bool present, const Value& value) {
    if (present) {
        data.insert(key, value);
    } else {
        data.remove(key);
    }
}

} // namespace

// The switch has no default label, so compilers can warn when a new enumerator is not handled.
// Single leaves the switch and shares the final return.
QString menuPriceTypeName(MenuPriceType type) {
    switch (type) {
    case MenuPriceType::halfFull:
        return QStringLiteral("half_full");
    case MenuPriceType::variants:
        return QStringLiteral("variants");
    case MenuPriceType::single:
        break;
    }
    return QStringLiteral("single");
}

// Compares with the names written by menuPriceTypeName, so the spellings live in one place. The
// match is exact: "Single" gives none. A new pricing form must be added to this list or its stored
// name will not be recognised.
std::optional<MenuPriceType> menuPriceTypeFromName(const QString& name) {
    for (const MenuPriceType type :
         {MenuPriceType::single, MenuPriceType::halfFull, MenuPriceType::variants}) {
        if (name == menuPriceTypeName(type)) {
            return type;
        }
    }
    return std::nullopt;
}

QString menuStockModeName(MenuStockMode mode) {
    return mode == MenuStockMode::automatic ? QStringLiteral("auto") : QStringLiteral("manual");
}

MenuStockMode menuStockModeOf(const Value& value) {
    return record_fields::text(value).trimmed().toLower() == QLatin1String("auto")
               ? MenuStockMode::automatic
               : MenuStockMode::manual;
}

// The text "false" and the number 0 are not booleans, so both count as in stock.
bool menuInStockOf(const Value& value) {
    return !(value.isBool() && !value.toBool());
}

std::optional<double> menuPriceOf(const Value& value) {
    if (value.isNumber()) {
        return value.toDouble();
    }
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(number)) {
            return number;
        }
    }
    return std::nullopt;
}

// Unlike a price, a number held as text is not parsed: 2.9 gives 2, but "3" gives none.
std::optional<qint64> menuSortOrderOf(const Value& value) {
    return line_values::truncatedNumber(value);
}

MenuItemVariant MenuItemVariant::decode(const Map& fields) {
    MenuItemVariant variant;
    variant.label = record_fields::text(fields.value(MenuItemVariantFields::label));
    // A missing or unreadable price becomes 0 here, and encode then writes that 0. The item's own
    // prices stay empty in the same case.
    variant.price = menuPriceOf(fields.value(MenuItemVariantFields::price)).value_or(0);
    variant.name = record_fields::text(fields.value(MenuItemVariantFields::name));
    // Copying the whole map and taking out the known keys keeps whatever else the entry holds.
    variant.otherFields = fields;
    variant.otherFields.remove(MenuItemVariantFields::label);
    variant.otherFields.remove(MenuItemVariantFields::price);
    variant.otherFields.remove(MenuItemVariantFields::name);
    return variant;
}

Map MenuItemVariant::encode() const {
    Map fields = otherFields;
    fields.insert(MenuItemVariantFields::label, label);
    fields.insert(MenuItemVariantFields::price, price);
    fields.insert(MenuItemVariantFields::name, name);
    return fields;
}

MenuItem MenuItem::decode(const QString& id, const Map& data) {
    MenuItem item;
    item.id = id;
    item.name = record_fields::text(data.value(MenuItemFields::name));
    item.sortOrder = menuSortOrderOf(data.value(MenuItemFields::sortOrder));
    item.createdAt = timestampOf(data.value(MenuItemFields::createdAt));
    item.inStock = menuInStockOf(data.value(MenuItemFields::inStock));
    // Only text is looked up, and an unknown name leaves the type empty, which encode then leaves
    // out.
    if (const Value type = data.value(MenuItemFields::priceType); type.isString()) {
        item.priceType = menuPriceTypeFromName(type.toString());
    }
    item.price = menuPriceOf(data.value(MenuItemFields::price));
    item.halfPrice = menuPriceOf(data.value(MenuItemFields::halfPrice));
    item.fullPrice = menuPriceOf(data.value(MenuItemFields::fullPrice));
    for (const Value& entry : data.value(MenuItemFields::variants).toArray()) {
        if (entry.isMap()) {
            item.variants.append(MenuItemVariant::decode(entry.toMap()));
        }
    }
    item.includes = record_fields::text(data.value(MenuItemFields::includes));
    // menuStockModeOf would turn a missing value into manual, so null is checked first; an item
    // that never stored a mode keeps none and encode adds none.
    if (const Value mode = data.value(MenuItemFields::stockMode); !mode.isNull()) {
        item.stockMode = menuStockModeOf(mode);
    }
    item.nextStockTime = timestampOf(data.value(MenuItemFields::nextStockTime));
    item.restaurantId = record_fields::text(data.value(MenuItemFields::restaurantId));
    item.otherFields = data;
    // This list must match the fields read above. A key left out of it would also stay in
    // `otherFields`, where its old value would count in comparisons even after the member changed.
    for (const QString* key :
         {&MenuItemFields::name, &MenuItemFields::sortOrder, &MenuItemFields::createdAt,
          &MenuItemFields::inStock, &MenuItemFields::priceType, &MenuItemFields::price,
          &MenuItemFields::halfPrice, &MenuItemFields::fullPrice, &MenuItemFields::variants,
          &MenuItemFields::includes, &MenuItemFields::stockMode, &MenuItemFields::nextStockTime,
          &MenuItemFields::restaurantId}) {
        item.otherFields.remove(*key);
    }
    return item;
}

Map MenuItem::encode() const {
    // The leftovers go in first so that the record's own fields win if a key appears in both.
    Map data = otherFields;
    data.insert(MenuItemFields::name, name);
    // The 0 is only a filler: the argument is built even when there is no sort order, and insertIf
    // then ignores it. A stored order of 0 has a value and is written.
    insertIf(data, MenuItemFields::sortOrder, sortOrder.has_value(), Value(sortOrder.value_or(0)));
    // An empty optional must not be dereferenced, hence the choice of a null value that insertIf
    // ignores.
    insertIf(data, MenuItemFields::createdAt, createdAt.has_value(),
             createdAt ? Value(*createdAt) : Value());
    data.insert(MenuItemFields::inStock, inStock);
    insertIf(data, MenuItemFields::priceType, priceType.has_value(),
             priceType ? Value(menuPriceTypeName(*priceType)) : Value());
    insertIf(data, MenuItemFields::price, price.has_value(), Value(price.value_or(0)));
    insertIf(data, MenuItemFields::halfPrice, halfPrice.has_value(), Value(halfPrice.value_or(0)));
    insertIf(data, MenuItemFields::fullPrice, fullPrice.has_value(), Value(fullPrice.value_or(0)));
    Array entries;
    for (const MenuItemVariant& variant : variants) {
        entries.append(Value(variant.encode()));
    }
    // An empty list removes the key, so a stored empty `variants` is not written back.
    insertIf(data, MenuItemFields::variants, !entries.isEmpty(), Value(entries));
    insertIf(data, MenuItemFields::includes, !includes.isEmpty(), Value(includes));
    insertIf(data, MenuItemFields::stockMode, stockMode.has_value(),
             stockMode ? Value(menuStockModeName(*stockMode)) : Value());
    insertIf(data, MenuItemFields::nextStockTime, nextStockTime.has_value(),
             nextStockTime ? Value(*nextStockTime) : Value());
    insertIf(data, MenuItemFields::restaurantId, !restaurantId.isEmpty(), Value(restaurantId));
    return data;
}

// The order decides when fields disagree: an item stored as "single" that has variants is priced
// by variants, and one stored as "variants" with an empty list falls through to the later rules.
MenuPriceType MenuItem::pricing() const {
    if (!variants.isEmpty()) {
        return MenuPriceType::variants;
    }
    // The two prices are tested for presence, not for amount: half 0 with full 160 is still
    // half/full, while a half price alone is single.
    if (priceType == MenuPriceType::halfFull || (halfPrice && fullPrice)) {
        return MenuPriceType::halfFull;
    }
    return MenuPriceType::single;
}

} // namespace velmora
