/*
 * Turns inventory report rows that the caller has already gathered into spreadsheet workbooks and
 * hands them on for delivery. Each export method builds a workbook, then passes it to deliver,
 * which encodes the sheet and sends it off with its file name and share subject. The builders
 * start from one of two shared preambles, one for reports over a date range and one for reports
 * named after a day, then append a header row, the data rows and, where costs or values are
 * summed, a totals row. Rows are only ever appended, so call order is sheet order. No state is
 * kept between calls.
 */
#include "app/features/inventory_reports/services/inventory_export_service.h"

#include "platform/common/clock.h"

#include <QLocale>

#include <cmath>

namespace velmora {

using inventory::ReportFilterLines;

namespace {

// Both preamble helpers append this, so the suffix is set in one place; the prefixes passed by the
// builders must not carry an extension.
const QString kExtension = QStringLiteral(".xlsx");

// An open or invalid end comes out as empty text while the separator stays, so a range with only a
// start reads "01 Mar 2024 - " and one with neither end reads " - ".
QString rangeText(const ExportDateRange& range) {
    return InventoryExportService::dateText(range.from) + QStringLiteral(" - ") +
           InventoryExportService::dateText(range.to);
}

// The fixed locale keeps the digits the same whatever the device language, and the year-first
// order makes file names sort by date: 5 March 2024 gives "20240305".
QString todayPart(const QDate& today) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(today, QStringLiteral("yyyyMMdd"));
}

// The conversion to local time must come before the date is taken, or the day can be off by one
// near midnight: 23:30 UTC is already the next day on a device two hours ahead. Going through
// Clock keeps this in step with the application's own time source.
QDate deviceToday() {
    return Clock::instance().now().toLocalTime().date();
}

// A workbook over a range: the title, "Date Range", the filters and a blank row.
InventoryExportService::Workbook dated(const QString& sheet, const QString& title,
                                       const QString& prefix, const ExportDateRange& range,
                                       const ReportFilterLines& filters) {
    // The braces fill the members by position: sheet, file name, share subject. The last two are
    // both strings, so swapping them would still compile.
    InventoryExportService::Workbook book{ExportWorkbook(sheet),
                                          prefix + range.suffix() + kExtension,
                                          QStringLiteral("Inventory Report ") + range.label()};
    book.sheet.appendRow({title});
    book.sheet.appendRow({QStringLiteral("Date Range"), rangeText(range)});
    // Filters are printed in the order given, one label and value per row; an empty list simply
    // adds none.
    for (const auto& [label, value] : filters) {
        book.sheet.appendRow({label, value});
    }
    // Added even without filters, so the table header lands on row 4 plus the number of filters:
    // with two filters, row 6.
    book.sheet.appendEmptyRow();
    return book;
}

// A workbook without a range, named after the day.
InventoryExportService::Workbook undated(const QString& sheet, const QString& title,
                                         const QString& prefix, const QDate& today,
                                         const ReportFilterLines& filters) {
    // Same positional order as in the ranged variant, but the share subject has no period after it
    // because there is no range to name.
    InventoryExportService::Workbook book{ExportWorkbook(sheet),
                                          prefix + todayPart(today) + kExtension,
                                          QStringLiteral("Inventory Report")};
    book.sheet.appendRow({title});
    for (const auto& [label, value] : filters) {
        book.sheet.appendRow({label, value});
    }
    // With no date row above it, the header follows on row 3 plus the number of filters.
    book.sheet.appendEmptyRow();
    return book;
}

// A row of texts and `blanks` empty texts around one sum, as the totals rows are laid out.
ExportRow totalsRow(const QString& label, int blanksBefore, double total, int blanksAfter) {
    // The label takes one cell and the sum another, so blanksBefore + blanksAfter + 2 must equal
    // the header's column count, and the sum sits in column blanksBefore + 2. Changing a report's
    // columns means changing the counts passed here too.
    ExportRow row{label};
    for (int i = 0; i < blanksBefore; ++i) {
        row.append(QString());
    }
    row.append(total);
    for (int i = 0; i < blanksAfter; ++i) {
        row.append(QString());
    }
    return row;
}

// The sign of the quantity is dropped so that outgoing movements cost a positive amount: -3 at
// 2.50 gives 7.50. A record without a purchase price counts as 0 and leaves the totals unchanged.
double costOf(const inventory::MovementRecord& record) {
    return record.purchasePrice ? std::abs(record.quantity) * *record.purchasePrice : 0.0;
}

} // namespace

// Gives local calendar days such as "05 Mar 2024", with English month names on any device. A
// missing or invalid time gives empty text, which lets callers pass optional timestamps straight
// through.
QString InventoryExportService::dateText(const std::optional<QDateTime>& time) {
    if (!time || !time->isValid()) {
        return {};
    }
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time->toLocalTime(), QStringLiteral("dd MMM yyyy"));
}

// The category, search and status arguments only describe the report in the preamble; rows are
// written as received, so the caller must have applied the same filters to them.
InventoryExportService::Workbook
InventoryExportService::currentStockWorkbook(const QString& category, const ExportDateRange& range,
                                             const QList<inventory::CurrentStockRow>& rows,
                                             const QString& search,
                                             std::optional<inventory::StockStatus> status) {
    // Unset filters are left out rather than printed with an empty value. The order of these
    // checks is the order on the sheet: search, category, status.
    ReportFilterLines filters;
    if (!search.isEmpty()) {
        filters.append({QStringLiteral("Search"), search});
    }
    if (!category.isEmpty()) {
        filters.append({QStringLiteral("Category"), category});
    }
    if (status) {
        filters.append({QStringLiteral("Status"), inventory::stockStatusLabel(*status)});
    }
    Workbook book = dated(QStringLiteral("Current Stock"), QStringLiteral("Current Stock Report"),
                          QStringLiteral("current_stock_"), range, filters);
    // The cells of each data row below match these headings by position only, so a column has to
    // be added, moved or removed in both lists together.
    book.sheet.appendHeaderRow({"Item Name", "Category", "Opening Stock", "Stock In", "Used",
                                "Wastage", "Adjustment", "Current Stock", "Minimum Stock",
                                "Status"});
    for (const inventory::CurrentStockRow& row : rows) {
        book.sheet.appendRow({row.itemName, row.categoryName, row.opening, row.stockIn, row.used,
                              row.wastage, row.adjustment, row.current, row.minimum,
                              inventory::stockStatusLabel(row.status)});
    }
    return book;
}

// Lists movements in the order received, with quantities keeping their stored sign and no totals
// row.
InventoryExportService::Workbook
InventoryExportService::stockMovementWorkbook(const ReportFilterLines& filters,
                                              const ExportDateRange& range,
                                              const QList<inventory::MovementRecord>& records) {
    Workbook book = dated(QStringLiteral("Stock Movement"), QStringLiteral("Stock Movement Report"),
                          QStringLiteral("stock_movement_"), range, filters);
    book.sheet.appendHeaderRow({"Date & Time", "Item", "Category", "Movement Type", "Quantity",
                                "Previous Stock", "Current Stock", "Reason", "Added By"});
    for (const inventory::MovementRecord& record : records) {
        // This report shows the time as well as the day, hence a different formatter from
        // dateText. It takes a plain QDateTime, so a missing timestamp is passed as an invalid
        // one.
        book.sheet.appendRow({exportDateTimeText(record.createdAt.value_or(QDateTime())),
                              record.itemName, record.categoryName,
                              inventory::movementTypeLabel(record.movementType), record.quantity,
                              record.previousStock, record.currentStock,
                              record.reason.value_or(QString()), record.addedBy});
    }
    return book;
}

// Cost is worked out per record and summed in the same pass, so the total equals the sum of the
// cost column.
InventoryExportService::Workbook
InventoryExportService::stockInWorkbook(const ReportFilterLines& filters,
                                        const ExportDateRange& range,
                                        const QList<inventory::MovementRecord>& records) {
    Workbook book = dated(QStringLiteral("Stock In"), QStringLiteral("Stock In Report"),
                          QStringLiteral("stock_in_"), range, filters);
    book.sheet.appendHeaderRow({"Date", "Item", "Category", "Supplier", "Quantity", "Unit",
                                "Purchase Price", "Total Cost", "Invoice/Reference", "Added By"});
    double total = 0;
    for (const inventory::MovementRecord& record : records) {
        const double cost = costOf(record);
        total += cost;
        // The quantity is written as stored while the cost uses its absolute value. A missing
        // price shows as 0 in both the price and cost columns, so it looks the same as a price of
        // zero.
        book.sheet.appendRow({dateText(record.createdAt), record.itemName, record.categoryName,
                              record.supplier.value_or(QString()), record.quantity,
                              record.unit.value_or(QString()), record.purchasePrice.value_or(0.0),
                              cost, record.invoiceNumber.value_or(QString()), record.addedBy});
    }
    book.sheet.appendEmptyRow();
    // Label, 6 blanks, sum, 2 blanks make the 10 columns and put the sum in column 8, under "Total
    // Cost". With no records the row is still written, with a total of 0.
    book.sheet.appendRow(totalsRow(QStringLiteral("TOTAL COST"), 6, total, 2));
    return book;
}

InventoryExportService::Workbook
InventoryExportService::wastageWorkbook(const ReportFilterLines& filters,
                                        const ExportDateRange& range,
                                        const QList<inventory::MovementRecord>& records) {
    Workbook book = dated(QStringLiteral("Wastage"), QStringLiteral("Wastage Report"),
                          QStringLiteral("wastage_"), range, filters);
    book.sheet.appendHeaderRow(
        {"Date", "Item", "Category", "Quantity", "Unit", "Reason", "Cost", "Added By"});
    double total = 0;
    for (const inventory::MovementRecord& record : records) {
        const double cost = costOf(record);
        total += cost;
        // A coded wastage reason wins over the free text; the text is used only when no code is
        // set, and the cell is empty when neither is.
        const QString reason = record.wastageReason
                                   ? inventory::wastageReasonLabel(*record.wastageReason)
                                   : record.reason.value_or(QString());
        book.sheet.appendRow({dateText(record.createdAt), record.itemName, record.categoryName,
                              record.quantity, record.unit.value_or(QString()), reason, cost,
                              record.addedBy});
    }
    book.sheet.appendEmptyRow();
    // Label, 5 blanks, sum, 1 blank fill the 8 columns, with the sum in column 7 under "Cost".
    book.sheet.appendRow(totalsRow(QStringLiteral("TOTAL WASTAGE COST"), 5, total, 1));
    return book;
}

// Revenue, cost and profit are copied from the row; profit is not recomputed here, so the three
// agree only as far as the caller's figures do.
InventoryExportService::Workbook
InventoryExportService::itemConsumptionWorkbook(const ReportFilterLines& filters,
                                                const ExportDateRange& range,
                                                const QList<inventory::ItemConsumptionRow>& rows) {
    Workbook book =
        dated(QStringLiteral("Item Consumption"), QStringLiteral("Item Consumption Report"),
              QStringLiteral("item_consumption_"), range, filters);
    book.sheet.appendHeaderRow({"Item Name", "Category", "Quantity Sold/Consumed", "Revenue",
                                "Estimated Cost", "Gross Profit"});
    for (const inventory::ItemConsumptionRow& row : rows) {
        book.sheet.appendRow({row.itemName, row.categoryName, row.quantity, row.revenue,
                              row.estimatedCost, row.grossProfit});
    }
    return book;
}

// Writes one metric per row instead of one record per row. The period comes from the data itself
// and the filter list is empty, so the header follows on row 4.
InventoryExportService::Workbook
InventoryExportService::dashboardWorkbook(const inventory::DashboardData& data) {
    Workbook book = dated(QStringLiteral("Dashboard"), QStringLiteral("Inventory Dashboard"),
                          QStringLiteral("inventory_dashboard_"), data.range, {});
    book.sheet.appendHeaderRow({"Metric", "Value"});
    // The counts are converted to qint64 so that they go in as whole numbers, unlike the values
    // and quantities passed on unchanged further down.
    book.sheet.appendRow({QStringLiteral("Total Items"), qint64(data.totalItems)});
    book.sheet.appendRow({QStringLiteral("Low Stock Items"), qint64(data.lowStockCount)});
    book.sheet.appendRow({QStringLiteral("Out of Stock Items"), qint64(data.outOfStockCount)});
    book.sheet.appendRow({QStringLiteral("Total Inventory Value"), data.inventoryValue});
    book.sheet.appendRow({QStringLiteral("Stock In (period)"), data.stockIn});
    book.sheet.appendRow({QStringLiteral("Stock Out (period)"), data.stockOut});
    book.sheet.appendRow({QStringLiteral("Wastage Qty (period)"), data.wastageQuantity});
    book.sheet.appendRow({QStringLiteral("Wastage Cost (period)"), data.wastageCost});
    return book;
}

// The day is a parameter rather than read from the clock, so the same input gives the same file
// name. The grand total is also supplied by the caller and is not checked against the rows.
InventoryExportService::Workbook
InventoryExportService::valuationWorkbook(const ReportFilterLines& filters,
                                          const QList<inventory::ValuationRow>& rows,
                                          double totalValue, const QDate& today) {
    Workbook book = undated(QStringLiteral("Valuation"), QStringLiteral("Inventory Valuation"),
                            QStringLiteral("inventory_valuation_"), today, filters);
    book.sheet.appendHeaderRow(
        {"Item", "Current Quantity", "Unit", "Cost Per Unit", "Total Value"});
    for (const inventory::ValuationRow& row : rows) {
        book.sheet.appendRow(
            {row.itemName, row.quantity, row.unit, row.costPerUnit, row.totalValue});
    }
    book.sheet.appendEmptyRow();
    // Label, 3 blanks and the sum fill the 5 columns; the sum is last, under "Total Value", so
    // nothing follows it.
    book.sheet.appendRow(totalsRow(QStringLiteral("TOTAL INVENTORY VALUE"), 3, totalValue, 0));
    return book;
}

// Reorder quantities and statuses are taken from the rows as computed earlier; no stock level is
// compared with its minimum here.
InventoryExportService::Workbook
InventoryExportService::lowStockWorkbook(const ReportFilterLines& filters,
                                         const QList<inventory::LowStockRow>& rows,
                                         const QDate& today) {
    Workbook book = undated(QStringLiteral("Low Stock"), QStringLiteral("Low Stock Report"),
                            QStringLiteral("low_stock_"), today, filters);
    book.sheet.appendHeaderRow({"Item Name", "Category", "Current Stock", "Minimum Stock", "Unit",
                                "Reorder Qty", "Status"});
    for (const inventory::LowStockRow& row : rows) {
        book.sheet.appendRow({row.itemName, row.categoryName, row.currentStock, row.minimumStock,
                              row.unit, row.reorderQty, inventory::stockStatusLabel(row.status)});
    }
    return book;
}

// The shared last step of the export methods. The sheet is encoded in full before deliverWorkbook
// is called, and its result goes back to the caller unchanged.
ExportDelivery InventoryExportService::deliver(const Workbook& workbook,
                                               const ExportDesktop& desktop) {
    return deliverWorkbook(workbook.sheet.encode(), workbook.fileName, workbook.shareSubject,
                           desktop);
}

ExportDelivery InventoryExportService::exportCurrentStock(
    const QString& category, const ExportDateRange& range,
    const QList<inventory::CurrentStockRow>& rows, const QString& search,
    std::optional<inventory::StockStatus> status, const ExportDesktop& desktop) {
    return deliver(currentStockWorkbook(category, range, rows, search, status), desktop);
}

ExportDelivery InventoryExportService::exportStockMovements(
    const ReportFilterLines& filters, const ExportDateRange& range,
    const QList<inventory::MovementRecord>& records, const ExportDesktop& desktop) {
    return deliver(stockMovementWorkbook(filters, range, records), desktop);
}

ExportDelivery InventoryExportService::exportStockIn(
    const ReportFilterLines& filters, const ExportDateRange& range,
    const QList<inventory::MovementRecord>& records, const ExportDesktop& desktop) {
    return deliver(stockInWorkbook(filters, range, records), desktop);
}

ExportDelivery InventoryExportService::exportWastage(
    const ReportFilterLines& filters, const ExportDateRange& range,
    const QList<inventory::MovementRecord>& records, const ExportDesktop& desktop) {
    return deliver(wastageWorkbook(filters, range, records), desktop);
}

ExportDelivery InventoryExportService::exportItemConsumption(
    const ReportFilterLines& filters, const ExportDateRange& range,
    const QList<inventory::ItemConsumptionRow>& rows, const ExportDesktop& desktop) {
    return deliver(itemConsumptionWorkbook(filters, range, rows), desktop);
}

ExportDelivery InventoryExportService::exportDashboard(const inventory::DashboardData& data,
                                                       const ExportDesktop& desktop) {
    return deliver(dashboardWorkbook(data), desktop);
}

// Reads the device's day at the moment of export, so a file exported after local midnight carries
// the new date.
ExportDelivery InventoryExportService::exportValuation(const ReportFilterLines& filters,
                                                       const QList<inventory::ValuationRow>& rows,
                                                       double totalValue,
                                                       const ExportDesktop& desktop) {
    return deliver(valuationWorkbook(filters, rows, totalValue, deviceToday()), desktop);
}

ExportDelivery InventoryExportService::exportLowStock(const ReportFilterLines& filters,
                                                      const QList<inventory::LowStockRow>& rows,
                                                      const ExportDesktop& desktop) {
    return deliver(lowStockWorkbook(filters, rows, deviceToday()), desktop);
}

} // namespace velmora
