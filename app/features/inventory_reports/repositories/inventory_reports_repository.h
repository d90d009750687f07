#pragma once

#include "app/features/inventory_reports/models/inventory_computations.h"
#include "app/features/inventory_reports/models/inventory_records.h"
#include "app/records/bill.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The inventory's data layer: the catalogue of inventory items (the menu with the stored stock
// figures laid over it) and the one write, a stock-in. Holds no state.
class InventoryReportsRepository {
public:
    // What a stock-in records besides the item and the quantity.
    struct StockIn {
        QDateTime stockDate;
        QString unit;
        std::optional<double> costPerUnit;
        std::optional<double> purchasePrice;
        std::optional<double> minimumStock;
        QString supplier;
        QString invoiceNumber;
        QString reason;
    };

    // Every inventory item, sorted by name in lower case. The menu comes from the device's menu
    // cache, else from the database (whose failure reaches the caller); an unreadable stock
    // overlay leaves every item at its defaults.
    [[nodiscard]] QCoro::Task<QList<inventory::CatalogItem>> loadCatalog() const;
    // The catalogue's category names, once each, in plain character order.
    [[nodiscard]] QCoro::Task<QStringList> loadCategories() const;

    // Adds the quantity to the item's stored stock and records the movement, in one transaction
    // that reads the stored stock afresh (so stock-ins from two devices both count). Returns the
    // new stock. Throws "Quantity must be greater than 0." for a quantity that is not positive.
    [[nodiscard]] QCoro::Task<double> addStockIn(inventory::CatalogItem item, double quantity,
                                                 StockIn details) const;

    // The reports. Each reads afresh; a failed read of bills or movements reaches the caller.
    static constexpr int kBillPageSize = 200;
    static constexpr int kMovementPageSize = 50;

    // Every bill of the range, oldest first, read in pages of kBillPageSize.
    [[nodiscard]] QCoro::Task<QList<Bill>> loadBills(ExportDateRange range) const;
    // Every stored movement of the range, oldest first, read in pages of kMovementPageSize.
    [[nodiscard]] QCoro::Task<QList<inventory::MovementRecord>>
    loadMovementsInRange(ExportDateRange range) const;

    // One page of stored movements and derived sales (unless another type is asked for), newest
    // first, at most kMovementPageSize records before the filters. Both kinds are merged by time
    // and the cursor is the last record's place, so every record of the range is on one page.
    // A page may come back short, even empty, while hasMore is true. `sales`, the previous page's,
    // spares reading the range's bills again (without it they are read afresh).
    [[nodiscard]] QCoro::Task<inventory::PaginatedMovements>
    loadStockMovements(QString category, std::optional<inventory::MovementType> type,
                       ExportDateRange range, std::optional<QString> cursor,
                       std::shared_ptr<const QList<inventory::MovementRecord>> sales = {}) const;

    [[nodiscard]] QCoro::Task<QList<inventory::CurrentStockRow>>
    loadCurrentStock(ExportDateRange range, inventory::ReportFilter filter) const;
    [[nodiscard]] QCoro::Task<QList<inventory::MovementRecord>>
    loadStockInReport(ExportDateRange range, inventory::ReportFilter filter,
                      QString supplier) const;
    [[nodiscard]] QCoro::Task<QList<inventory::MovementRecord>>
    loadWastageReport(ExportDateRange range, inventory::ReportFilter filter) const;
    [[nodiscard]] QCoro::Task<QList<inventory::LowStockRow>>
    loadLowStockReport(inventory::ReportFilter filter) const;
    [[nodiscard]] QCoro::Task<QList<inventory::ValuationRow>>
    loadValuationReport(inventory::ReportFilter filter) const;
    [[nodiscard]] QCoro::Task<QList<inventory::ItemConsumptionRow>>
    loadItemConsumption(ExportDateRange range, inventory::ConsumptionSortOption sort,
                        inventory::ReportFilter filter) const;
    [[nodiscard]] QCoro::Task<inventory::DashboardData> loadDashboard(ExportDateRange range) const;

    // Lowers each stored item's stock by the sales, wastage and adjustments recorded after its
    // last stock-in, so that the figures are the stock now.
    [[nodiscard]] QCoro::Task<void>
    lowerBySalesSinceStockIn(QList<inventory::CatalogItem>& items) const;
};

} // namespace velmora
