#pragma once

#include "app/core/exports/export_files.h"
#include "platform/docstore/value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

// The records of the quantity stock kept beside the menu: stored items and movements, the rows
// the reports are made of, and the enumerations with the labels screens and files show.
namespace velmora::inventory {

// "<categoryId>|<itemId>", the key of one inventory item everywhere in the reports.
QString menuItemKey(const QString& categoryId, const QString& itemId);
// The document id of an item's inventory_items document: the key with "|" written "__".
QString inventoryItemDocId(const QString& menuItemKey);

// A stored number as a decimal; any other value parsed from its text; 0 when that fails.
double asDouble(const docstore::Value& value);

enum class MovementType { stockIn, sale, wastage, adjustment, returnItem };
QString movementTypeLabel(MovementType type);
// The stored text read as a type; none for an empty or unknown text.
std::optional<MovementType> movementTypeFromStored(const QString& text);
// The text a stock-in writes for the type.
QString movementTypeStored(MovementType type);

enum class WastageReason { expired, damaged, overproduction, spillage, kitchenMistake, other };
QString wastageReasonLabel(WastageReason reason);
// None for an empty text, `other` for any text that names no reason.
std::optional<WastageReason> wastageReasonFromStored(const QString& text);

enum class StockStatus { inStock, lowStock, outOfStock };
QString stockStatusLabel(StockStatus status);
StockStatus stockStatusFor(double currentStock, double minimumStock);

enum class ConsumptionSortOption {
    highestConsumption,
    lowestConsumption,
    highestRevenue,
    highestProfit
};
QString consumptionSortLabel(ConsumptionSortOption option);

struct CatalogItem {
    QString menuItemKey;
    QString categoryId;
    QString categoryName;
    QString itemId;
    QString itemName;
    QString unit;
    double costPerUnit = 0;
    double currentStock = 0;
    double minimumStock = 0;
    // When the stored stock was last written (its last stock-in); none without a stored item.
    std::optional<QDateTime> stockUpdatedAt;
};

struct MovementRecord {
    QString id;
    QString menuItemKey;
    QString itemName;
    QString categoryName;
    MovementType movementType = MovementType::adjustment;
    double quantity = 0;
    double previousStock = 0;
    double currentStock = 0;
    std::optional<QString> reason;
    std::optional<QString> supplier;
    std::optional<double> purchasePrice;
    std::optional<QString> unit;
    std::optional<QString> invoiceNumber;
    QString addedBy;
    std::optional<QDateTime> createdAt;
    std::optional<WastageReason> wastageReason;

    // One stored movement document; never fails on missing or odd fields.
    static MovementRecord fromDoc(const QString& id, const docstore::Map& data);
    // |quantity| × purchase price; 0 without a price.
    double totalCost() const;
};

struct CurrentStockRow {
    QString itemName;
    QString categoryName;
    double opening = 0;
    double stockIn = 0;
    double used = 0;
    double wastage = 0;
    double adjustment = 0;
    double current = 0;
    double minimum = 0;
    StockStatus status = StockStatus::inStock;
};

struct LowStockRow {
    QString itemName;
    QString categoryName;
    double currentStock = 0;
    double minimumStock = 0;
    QString unit;
    double reorderQty = 0;
    StockStatus status = StockStatus::inStock;
};

struct ValuationRow {
    QString itemName;
    double quantity = 0;
    QString unit;
    double costPerUnit = 0;
    double totalValue = 0;
};

struct ItemConsumptionRow {
    QString itemName;
    QString categoryName;
    double quantity = 0;
    double revenue = 0;
    double estimatedCost = 0;
    double grossProfit = 0;
};

// A page of movements; `cursor` (the place of its last record) is handed back to fetch the
// next page.
struct PaginatedMovements {
    QList<MovementRecord> records;
    bool hasMore = false;
    std::optional<QString> cursor;
    // The derived sales of the whole range, newest first, read with the first page; handed back
    // with the cursor, the next pages take theirs from it instead of reading the bills again.
    std::shared_ptr<const QList<MovementRecord>> sales;
};

struct DashboardData {
    ExportDateRange range;
    int totalItems = 0;
    int lowStockCount = 0;
    int outOfStockCount = 0;
    double inventoryValue = 0;
    double stockIn = 0;
    double stockOut = 0;
    double wastageQuantity = 0;
    double wastageCost = 0;
    QList<ItemConsumptionRow> topConsumed;
    // Category name and value, in the order categories first occur in the catalogue.
    QList<std::pair<QString, double>> valueByCategory;
};

} // namespace velmora::inventory
