#pragma once

#include "app/core/exports/export_files.h"
#include "app/features/inventory_reports/services/inventory_export_service.h"
#include "platform/printing/printer_backend.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// The printable form of an inventory report: a table on landscape A4 pages under the
// restaurant's header, as a PDF or through the print dialog. Runs on the UI thread.
class InventoryReportPdfService {
public:
    // What one report prints; the rows are already formatted by the page.
    struct Report {
        QStringList headers;
        std::optional<ExportDateRange> range;
        QString title;
        QList<QStringList> rows;
        inventory::ReportFilterLines filters;
        QStringList summaryLines;
    };

    // The PDF's bytes. The restaurant's name and logo come from the registered print profile
    // (its logo fetched first); "Velmora" without one. Throws AppError "Unable to load asset:
    // assets/fonts/NotoSans-Regular.ttf" when the report font is missing.
    [[nodiscard]] static QCoro::Task<QByteArray> buildReportPdf(Report report);

    // The same pages through the print dialog: printed (the job was handed to the print system),
    // cancelled (the dialog was closed without printing) or failed (the job was not taken).
    // Throws when the font is missing.
    [[nodiscard]] static QCoro::Task<printing::DialogPrintResult> printReport(Report report);
};

} // namespace velmora
