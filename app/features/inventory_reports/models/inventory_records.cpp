/*
 * Translates between stored documents and the typed records and enums of the inventory, and
 * supplies their display labels. MovementRecord::fromDoc reads fields through the tolerant helpers
 * at the top, so a missing or unreadable value becomes a default instead of an error. Two tables
 * pair the movement types and wastage reasons with their names, serving both the labels and the
 * reading of stored text. stockStatusFor is the one rule for when stock is low or out.
 */
#include "app/features/inventory_reports/models/inventory_records.h"

#include "app/records/record_fields.h"

#include <array>
#include <cmath>

namespace velmora::inventory {

namespace {

// Brings a display text near its stored form: "Stock In" becomes "stock_in". Other characters,
// such as the slash in "Sale/Consumption", stay.
QString storedKey(const QString& text) {
    QString t = text.toLower();
    t.replace(u' ', u'_');
    return t;
}

// Accepts a number or a text holding one, so " 12.5 " gives 12.5. Text that does not parse, or
// parses to infinity or NaN, gives nothing, which lets callers tell a missing price from a price
// of 0.
std::optional<double> parsedDecimal(const docstore::Value& value) {
    if (value.isNumber()) {
        return value.toDouble();
    }
    const std::optional<QString> text = record_fields::optionalText(value);
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const double parsed = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed)) {
        return std::nullopt;
    }
    return parsed;
}

// Returns a reference to avoid copying the value; it points into the map, which must outlive it,
// or to a static empty value when the field is absent.
const docstore::Value& field(const docstore::Map& data, const char* name) {
    static const docstore::Value missing;
    const auto it = data.constFind(QString::fromLatin1(name));
    return it == data.constEnd() ? missing : *it;
}

struct MovementTypeName {
    MovementType type;
    const char* identifier;
    const char* label;
};

// movementTypeLabel uses the enum's numeric value as an index into this table, so the entries must
// follow the enum's order, and a new type needs an entry at its own place.
constexpr std::array<MovementTypeName, 5> kMovementTypes{{
    {MovementType::stockIn, "stockIn", "Stock In"},
    {MovementType::sale, "sale", "Sale/Consumption"},
    {MovementType::wastage, "wastage", "Wastage"},
    {MovementType::adjustment, "adjustment", "Manual Adjustment"},
    {MovementType::returnItem, "returnItem", "Return"},
}};

struct WastageName {
    WastageReason reason;
    const char* identifier;
    const char* label;
};

// Indexed by the enum's value in wastageReasonLabel, so the order matters here as well.
constexpr std::array<WastageName, 6> kWastageReasons{{
    {WastageReason::expired, "expired", "Expired"},
    {WastageReason::damaged, "damaged", "Damaged"},
    {WastageReason::overproduction, "overproduction", "Overproduction"},
    {WastageReason::spillage, "spillage", "Spillage"},
    {WastageReason::kitchenMistake, "kitchenMistake", "Kitchen Mistake"},
    {WastageReason::other, "other", "Other"},
}};

// Spellings that the table's identifiers do not cover, including the "stock_in" and "return" that
// movementTypeStored produces. It expects text already passed through storedKey.
std::optional<MovementType> movementAlias(const QString& t) {
    if (t == u"stock_in" || t == u"stockin") {
        return MovementType::stockIn;
    }
    if (t == u"consumption" || t == u"sale_consumption") {
        return MovementType::sale;
    }
    if (t == u"manual_adjustment") {
        return MovementType::adjustment;
    }
    if (t == u"return") {
        return MovementType::returnItem;
    }
    return std::nullopt;
}

} // namespace

// Joins category and item id, so items with the same id in two categories get different keys.
QString menuItemKey(const QString& categoryId, const QString& itemId) {
    return categoryId + u'|' + itemId;
}

// Replaces each bar in the key with two underscores: "c|tea" becomes "c__tea".
QString inventoryItemDocId(const QString& key) {
    QString id = key;
    id.replace(u'|', QStringLiteral("__"));
    return id;
}

// Reads a missing or unreadable number as 0; use parsedDecimal where that difference matters.
double asDouble(const docstore::Value& value) {
    return parsedDecimal(value).value_or(0.0);
}

QString movementTypeLabel(MovementType type) {
    return QString::fromLatin1(kMovementTypes.at(static_cast<std::size_t>(type)).label);
}

// A text may match by identifier, by label ignoring case, or by alias: "Sale/Consumption" matches
// through its label, "stock_in" through its alias. An empty alias equals no type, so it cannot
// cause a match. Text that fits nothing gives no type, and the caller decides what that means.
std::optional<MovementType> movementTypeFromStored(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QString t = storedKey(text);
    const QString lower = text.toLower();
    const std::optional<MovementType> alias = movementAlias(t);
    for (const MovementTypeName& name : kMovementTypes) {
        if (t == QLatin1String(name.identifier) ||
            lower == QString::fromLatin1(name.label).toLower() || alias == name.type) {
            return name.type;
        }
    }
    return std::nullopt;
}

// The text written here must stay readable by movementTypeFromStored, so a change to one of these
// strings needs a matching table name or alias.
QString movementTypeStored(MovementType type) {
    switch (type) {
    case MovementType::stockIn:
        return QStringLiteral("stock_in");
    case MovementType::sale:
        return QStringLiteral("sale");
    case MovementType::wastage:
        return QStringLiteral("wastage");
    case MovementType::adjustment:
        return QStringLiteral("adjustment");
    case MovementType::returnItem:
        return QStringLiteral("return");
    }
    return {};
}

QString wastageReasonLabel(WastageReason reason) {
    return QString::fromLatin1(kWastageReasons.at(static_cast<std::size_t>(reason)).label);
}

// Empty text means that no reason was given and stays empty, while text that matches nothing is
// kept as the reason "other".
std::optional<WastageReason> wastageReasonFromStored(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QString t = storedKey(text);
    const QString lower = text.toLower();
    for (const WastageName& name : kWastageReasons) {
        if (t == QLatin1String(name.identifier) ||
            lower == QString::fromLatin1(name.label).toLower()) {
            return name.reason;
        }
    }
    return WastageReason::other;
}

QString stockStatusLabel(StockStatus status) {
    switch (status) {
    case StockStatus::inStock:
        return QStringLiteral("In Stock");
    case StockStatus::lowStock:
        return QStringLiteral("Low Stock");
    case StockStatus::outOfStock:
        return QStringLiteral("Out of Stock");
    }
    return {};
}

// Out of stock is tested first, so a stock of 0 with a minimum of 0 is out rather than low.
// Exactly the minimum counts as low: 10 of 10 is low, 11 is in stock. With a minimum of 0, an item
// goes straight from in stock to out.
StockStatus stockStatusFor(double currentStock, double minimumStock) {
    if (currentStock <= 0) {
        return StockStatus::outOfStock;
    }
    if (currentStock <= minimumStock) {
        return StockStatus::lowStock;
    }
    return StockStatus::inStock;
}

QString consumptionSortLabel(ConsumptionSortOption option) {
    switch (option) {
    case ConsumptionSortOption::highestConsumption:
        return QStringLiteral("Highest Consumption");
    case ConsumptionSortOption::lowestConsumption:
        return QStringLiteral("Lowest Consumption");
    case ConsumptionSortOption::highestRevenue:
        return QStringLiteral("Highest Revenue");
    case ConsumptionSortOption::highestProfit:
        return QStringLiteral("Highest Profit");
    }
    return {};
}

MovementRecord MovementRecord::fromDoc(const QString& id, const docstore::Map& data) {
    using record_fields::optionalText;
    using record_fields::text;
    MovementRecord record;
    record.id = id;
    record.menuItemKey = text(field(data, "menuItemKey"));
    record.itemName = text(field(data, "itemName"));
    record.categoryName = text(field(data, "categoryName"));
    // An unrecognised type is read as an adjustment, whose quantity keeps its sign in the totals.
    record.movementType = movementTypeFromStored(text(field(data, "movementType")))
                              .value_or(MovementType::adjustment);
    record.quantity = asDouble(field(data, "quantity"));
    record.previousStock = asDouble(field(data, "previousStock"));
    record.currentStock = asDouble(field(data, "currentStock"));
    record.reason = optionalText(field(data, "reason"));
    record.supplier = optionalText(field(data, "supplier"));
    // Stays empty when absent, unlike the quantities above, which become 0.
    record.purchasePrice = parsedDecimal(field(data, "purchasePrice"));
    record.unit = optionalText(field(data, "unit"));
    record.invoiceNumber = optionalText(field(data, "invoiceNumber"));
    record.addedBy = text(field(data, "addedBy"), QStringLiteral("Unknown"));
    const docstore::Value& createdAt = field(data, "createdAt");
    // A value of another kind leaves the record undated, and lowerStockByLaterMovements then skips
    // it. The time is turned to local time for display; comparisons by epoch milliseconds are not
    // affected.
    if (createdAt.isTimestamp()) {
        record.createdAt = createdAt.toDateTime().toLocalTime();
    }
    record.wastageReason = wastageReasonFromStored(text(field(data, "wastageReason")));
    return record;
}

// Ignores the sign of the quantity, so -3 at a price of 20 costs 60. Without a price the cost is
// 0, which wastageRows and dashboard take as the cue to use the catalogue cost.
double MovementRecord::totalCost() const {
    return purchasePrice ? std::abs(quantity) * *purchasePrice : 0.0;
}

} // namespace velmora::inventory
