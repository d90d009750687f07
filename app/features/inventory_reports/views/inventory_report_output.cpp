#include "app/features/inventory_reports/views/inventory_report_output.h"

#include "platform/common/app_error.h"

namespace velmora::inventory {

namespace {

[[noreturn]] void workbooksUnavailable() {
    throw ExportException(QStringLiteral("Workbook export is not available in this version."));
}

} // namespace

QCoro::Task<void> printInventoryReport(PrintedReport /*report*/) {
    throw AppError(QStringLiteral("Printing reports is not available in this version."));
    co_return;
}

QCoro::Task<ExportDelivery> exportCurrentStockWorkbook(QString, ExportDateRange,
                                                       QList<CurrentStockRow>, QString,
                                                       std::optional<StockStatus>) {
    workbooksUnavailable();
    co_return {};
}

QCoro::Task<ExportDelivery> exportStockMovementsWorkbook(FilterLines, ExportDateRange,
                                                         QList<MovementRecord>) {
    workbooksUnavailable();
    co_return {};
}

QCoro::Task<ExportDelivery> exportStockInWorkbook(FilterLines, ExportDateRange,
                                                  QList<MovementRecord>) {
    workbooksUnavailable();
    co_return {};
}

QCoro::Task<ExportDelivery> exportWastageWorkbook(FilterLines, ExportDateRange,
                                                  QList<MovementRecord>) {
    workbooksUnavailable();
    co_return {};
}

QCoro::Task<ExportDelivery> exportItemConsumptionWorkbook(FilterLines, ExportDateRange,
                                                          QList<ItemConsumptionRow>) {
    workbooksUnavailable();
    co_return {};
}

QCoro::Task<ExportDelivery> exportDashboardWorkbook(DashboardData) {
    workbooksUnavailable();
    co_return {};
}

QCoro::Task<ExportDelivery> exportValuationWorkbook(FilterLines, QList<ValuationRow>, double) {
    workbooksUnavailable();
    co_return {};
}

QCoro::Task<ExportDelivery> exportLowStockWorkbook(FilterLines, QList<LowStockRow>) {
    workbooksUnavailable();
    co_return {};
}

} // namespace velmora::inventory
