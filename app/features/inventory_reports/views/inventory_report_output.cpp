/*
 * Passes the report pages' data on to the services that write workbooks and print PDFs, so the
 * pages need not know those services. Each export function takes its data by value and calls one
 * service function with the shared desktop object; printing copies no state from here and turns a
 * refused job into an exception. Failures travel out through the returned task and surface where
 * the page awaits it.
 */
#include "app/features/inventory_reports/views/inventory_report_output.h"

#include "app/features/inventory_reports/services/inventory_export_service.h"
#include "app/features/inventory_reports/services/inventory_report_pdf_service.h"
#include "platform/common/app_error.h"

namespace velmora::inventory {

namespace {

// One object for the whole process, created on first use. Being local to the function, it is ready
// even if another static initialiser calls the setter.
ExportDesktop& desktop() {
    static ExportDesktop slot;
    return slot;
}

} // namespace

// Replaces the object for later exports from any report page, not just for one page.
void setReportExportDesktop(ExportDesktop exportDesktop) {
    desktop() = std::move(exportDesktop);
}

QCoro::Task<void> printInventoryReport(PrintedReport report) {
    // The page's report and the service's report are separate types, so fields are moved over one
    // by one. A field added to PrintedReport reaches the print only if it is added here too.
    InventoryReportPdfService::Report printed;
    printed.headers = std::move(report.headers);
    printed.range = std::move(report.range);
    printed.title = std::move(report.title);
    printed.rows = std::move(report.rows);
    printed.filters = std::move(report.filters);
    printed.summaryLines = std::move(report.summaryLines);
    // A cancelled dialog is the user's choice: nothing to report. A job the print system did not
    // take is a failure the screen shows.
    const printing::DialogPrintResult result =
        co_await InventoryReportPdfService::printReport(std::move(printed));
    if (result == printing::DialogPrintResult::failed) {
        throw AppError(QStringLiteral("The printer did not accept the report."));
    }
}

// The body has no co_await, so the export runs to its end on the calling thread once started; the
// task form lets the pages await it like their other work. The same holds for the export functions
// below.
QCoro::Task<ExportDelivery> exportCurrentStockWorkbook(QString category, ExportDateRange range,
                                                       QList<CurrentStockRow> rows, QString search,
                                                       std::optional<StockStatus> status) {
    // desktop() is read at the moment of the call, so a setter call made earlier takes effect
    // here.
    co_return InventoryExportService::exportCurrentStock(category, range, rows, search, status,
                                                         desktop());
}

QCoro::Task<ExportDelivery> exportStockMovementsWorkbook(FilterLines filters, ExportDateRange range,
                                                         QList<MovementRecord> records) {
    co_return InventoryExportService::exportStockMovements(filters, range, records, desktop());
}

QCoro::Task<ExportDelivery> exportStockInWorkbook(FilterLines filters, ExportDateRange range,
                                                  QList<MovementRecord> records) {
    co_return InventoryExportService::exportStockIn(filters, range, records, desktop());
}

QCoro::Task<ExportDelivery> exportWastageWorkbook(FilterLines filters, ExportDateRange range,
                                                  QList<MovementRecord> records) {
    co_return InventoryExportService::exportWastage(filters, range, records, desktop());
}

QCoro::Task<ExportDelivery> exportItemConsumptionWorkbook(FilterLines filters,
                                                          ExportDateRange range,
                                                          QList<ItemConsumptionRow> rows) {
    co_return InventoryExportService::exportItemConsumption(filters, range, rows, desktop());
}

// The dashboard export has no filter lines, as its page hides search and categories.
QCoro::Task<ExportDelivery> exportDashboardWorkbook(DashboardData data) {
    co_return InventoryExportService::exportDashboard(data, desktop());
}

// The total is handed in by the caller instead of being summed from the rows here.
QCoro::Task<ExportDelivery> exportValuationWorkbook(FilterLines filters, QList<ValuationRow> rows,
                                                    double totalValue) {
    co_return InventoryExportService::exportValuation(filters, rows, totalValue, desktop());
}

QCoro::Task<ExportDelivery> exportLowStockWorkbook(FilterLines filters, QList<LowStockRow> rows) {
    co_return InventoryExportService::exportLowStock(filters, rows, desktop());
}

} // namespace velmora::inventory
