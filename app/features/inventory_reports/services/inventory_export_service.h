#pragma once

#include "app/core/exports/export_files.h"
#include "app/core/exports/export_workbook.h"
#include "app/features/inventory_reports/models/inventory_records.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace velmora {

namespace inventory {

// The filters of a report page, label and value, in the order the page shows them; each one
// becomes a row at the top of its workbook and a line in its PDF.
using ReportFilterLines = QList<std::pair<QString, QString>>;

} // namespace inventory

// The spreadsheet workbooks of the eight inventory reports: one sheet each with the title,
// the date range and filter rows, a header row, the report's rows and, for three of them, a
// totals row. Cells are text and numbers only. Each export builds the workbook, lets the user
// choose where to save it (the proposed name is a fixed prefix, the range's or today's date and
// ".xlsx") and then shows the saved file (app/core/exports). Runs on the UI thread.
class InventoryExportService {
public:
    // A workbook ready to deliver.
    struct Workbook {
        ExportWorkbook sheet;
        QString fileName;
        // "Inventory Report <range label>", or "Inventory Report" without a range.
        QString shareSubject;
    };

    // The workbooks themselves. `today` names the two files without a range.
    static Workbook currentStockWorkbook(const QString& category, const ExportDateRange& range,
                                         const QList<inventory::CurrentStockRow>& rows,
                                         const QString& search,
                                         std::optional<inventory::StockStatus> status);
    static Workbook stockMovementWorkbook(const inventory::ReportFilterLines& filters,
                                          const ExportDateRange& range,
                                          const QList<inventory::MovementRecord>& records);
    static Workbook stockInWorkbook(const inventory::ReportFilterLines& filters,
                                    const ExportDateRange& range,
                                    const QList<inventory::MovementRecord>& records);
    // The records as loadWastageReport gives them (a missing price already from the catalogue).
    static Workbook wastageWorkbook(const inventory::ReportFilterLines& filters,
                                    const ExportDateRange& range,
                                    const QList<inventory::MovementRecord>& records);
    static Workbook itemConsumptionWorkbook(const inventory::ReportFilterLines& filters,
                                            const ExportDateRange& range,
                                            const QList<inventory::ItemConsumptionRow>& rows);
    static Workbook dashboardWorkbook(const inventory::DashboardData& data);
    static Workbook valuationWorkbook(const inventory::ReportFilterLines& filters,
                                      const QList<inventory::ValuationRow>& rows, double totalValue,
                                      const QDate& today);
    static Workbook lowStockWorkbook(const inventory::ReportFilterLines& filters,
                                     const QList<inventory::LowStockRow>& rows, const QDate& today);

    // Encodes and delivers: ExportException "Could not generate Excel file." when encoding
    // fails, "Export cancelled." when the dialog is cancelled, "Could not save <path>: <reason>"
    // when writing fails. The result holds the saved path, and a warning naming it when the file
    // manager could not show it (the file is saved all the same).
    static ExportDelivery deliver(const Workbook& workbook, const ExportDesktop& desktop = {});

    // Build and deliver in one step, as the report pages' "Export Excel" does. The two reports
    // without a range name their file after the device clock's day.
    static ExportDelivery exportCurrentStock(const QString& category, const ExportDateRange& range,
                                             const QList<inventory::CurrentStockRow>& rows,
                                             const QString& search,
                                             std::optional<inventory::StockStatus> status,
                                             const ExportDesktop& desktop = {});
    static ExportDelivery exportStockMovements(const inventory::ReportFilterLines& filters,
                                               const ExportDateRange& range,
                                               const QList<inventory::MovementRecord>& records,
                                               const ExportDesktop& desktop = {});
    static ExportDelivery exportStockIn(const inventory::ReportFilterLines& filters,
                                        const ExportDateRange& range,
                                        const QList<inventory::MovementRecord>& records,
                                        const ExportDesktop& desktop = {});
    static ExportDelivery exportWastage(const inventory::ReportFilterLines& filters,
                                        const ExportDateRange& range,
                                        const QList<inventory::MovementRecord>& records,
                                        const ExportDesktop& desktop = {});
    static ExportDelivery exportItemConsumption(const inventory::ReportFilterLines& filters,
                                                const ExportDateRange& range,
                                                const QList<inventory::ItemConsumptionRow>& rows,
                                                const ExportDesktop& desktop = {});
    static ExportDelivery exportDashboard(const inventory::DashboardData& data,
                                          const ExportDesktop& desktop = {});
    static ExportDelivery exportValuation(const inventory::ReportFilterLines& filters,
                                          const QList<inventory::ValuationRow>& rows,
                                          double totalValue, const ExportDesktop& desktop = {});
    static ExportDelivery exportLowStock(const inventory::ReportFilterLines& filters,
                                         const QList<inventory::LowStockRow>& rows,
                                         const ExportDesktop& desktop = {});

    // Date cells: "dd MMM yyyy" (English month names, local time); empty for no date.
    static QString dateText(const std::optional<QDateTime>& time);
};

} // namespace velmora
