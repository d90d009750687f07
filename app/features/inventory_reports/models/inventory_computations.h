#pragma once

#include "app/features/inventory_reports/models/inventory_records.h"
#include "app/records/bill.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The report arithmetic over what the repository read: the catalogue, stored movements and
// bills. Pure functions; the repository does the reading.
namespace velmora::inventory {

// What the rows of a report are narrowed to. An empty category or search lets every row pass;
// the category matches exactly, the search (trimmed) as a case-ignoring part of the name.
struct ReportFilter {
    QString category;
    QString search;
    std::optional<StockStatus> status;
};

struct PeriodTotals {
    double stockIn = 0;
    double used = 0;
    double wastage = 0;
    double adjustment = 0;
};

// Each bill line with a name and a quantity above 0 as a sale movement, matched to the
// catalogue item of the same trimmed, case-folded name (the last such item wins).
QList<MovementRecord> derivedSales(const QList<CatalogItem>& catalog, const QList<Bill>& bills);

// The stock now: each stored item's stock (as of its last stock-in) less what was sold and
// wasted after that time, plus signed adjustments after it. `movements` and `bills` must cover
// every time after the earliest stockUpdatedAt of the catalogue.
void lowerStockByLaterMovements(QList<CatalogItem>& catalog, const QList<MovementRecord>& movements,
                                const QList<Bill>& bills);

// Sums per menu item key (records without a key count for nothing).
QHash<QString, PeriodTotals> periodTotals(const QList<MovementRecord>& movements);

// One row per catalogue item: the totals of `movements` (those of the range) and the opening
// stock, the stock at the range's start, worked back from the stock now over the range's
// movements and those after it (`later`: every movement after the range's end, so that a past
// range opens with what it really had).
QList<CurrentStockRow> currentStockRows(const QList<CatalogItem>& catalog,
                                        const QList<MovementRecord>& movements,
                                        const ReportFilter& filter,
                                        const QList<MovementRecord>& later = {});
QList<LowStockRow> lowStockRows(const QList<CatalogItem>& catalog, const ReportFilter& filter);
QList<ValuationRow> valuationRows(const QList<CatalogItem>& catalog, const ReportFilter& filter);
QList<ItemConsumptionRow> consumptionRows(const QList<CatalogItem>& catalog,
                                          const QList<Bill>& bills, ConsumptionSortOption sort,
                                          const ReportFilter& filter);
// Wastage records that pass the filter; one without a cost gets the item's current cost.
QList<MovementRecord> wastageRows(const QList<CatalogItem>& catalog,
                                  const QList<MovementRecord>& wastage, const ReportFilter& filter);
// Stock-in and return records that pass the filter and, when given, the supplier (case
// ignored); the search also looks at the invoice number.
QList<MovementRecord> stockInRows(const QList<MovementRecord>& stockIns, const ReportFilter& filter,
                                  const QString& supplier);
DashboardData dashboard(const ExportDateRange& range, const QList<CatalogItem>& catalog,
                        const QList<MovementRecord>& movements, const QList<Bill>& bills);

} // namespace velmora::inventory
