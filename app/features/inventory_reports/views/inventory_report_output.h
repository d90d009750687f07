#pragma once

#include "app/core/exports/export_files.h"
#include "app/features/inventory_reports/models/inventory_records.h"
#include "app/features/inventory_reports/views/inventory_report_page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Where the report screens' workbooks and prints go: one call per report.
namespace velmora::inventory {

// Builds the report PDF and opens the print dialog. A cancelled dialog ends quietly; a job the
// print system did not take throws, with the text the screen shows.
QCoro::Task<void> printInventoryReport(PrintedReport report);

// The save dialog and file manager the workbooks use (empty members: the application's own).
void setReportExportDesktop(ExportDesktop desktop);

QCoro::Task<ExportDelivery> exportCurrentStockWorkbook(QString category, ExportDateRange range,
                                                       QList<CurrentStockRow> rows, QString search,
                                                       std::optional<StockStatus> status);
QCoro::Task<ExportDelivery> exportStockMovementsWorkbook(FilterLines filters, ExportDateRange range,
                                                         QList<MovementRecord> records);
QCoro::Task<ExportDelivery> exportStockInWorkbook(FilterLines filters, ExportDateRange range,
                                                  QList<MovementRecord> records);
QCoro::Task<ExportDelivery> exportWastageWorkbook(FilterLines filters, ExportDateRange range,
                                                  QList<MovementRecord> records);
QCoro::Task<ExportDelivery> exportItemConsumptionWorkbook(FilterLines filters,
                                                          ExportDateRange range,
                                                          QList<ItemConsumptionRow> rows);
QCoro::Task<ExportDelivery> exportDashboardWorkbook(DashboardData data);
QCoro::Task<ExportDelivery> exportValuationWorkbook(FilterLines filters, QList<ValuationRow> rows,
                                                    double totalValue);
QCoro::Task<ExportDelivery> exportLowStockWorkbook(FilterLines filters, QList<LowStockRow> rows);

} // namespace velmora::inventory
