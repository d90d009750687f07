#pragma once

#include "platform/printing/printer_backend.h"

#include <QSet>
#include <QStringList>

namespace velmora::printing::testing {

// Printers that exist only in memory. Each call is recorded as "direct:<name>", "file:<name>"
// or "dialog"; a printer prints when it is named in the matching set, the dialog answers
// dialogResult (and paints only for `printed`). Installs itself as PrinterBackend::instance()
// while it lives.
class FakePrinterBackend final : public PrinterBackend {
public:
    FakePrinterBackend();
    ~FakePrinterBackend() override;
    FakePrinterBackend(const FakePrinterBackend&) = delete;
    FakePrinterBackend& operator=(const FakePrinterBackend&) = delete;

    QList<PrinterEntry> printers;
    QSet<QString> directWorks;
    QSet<QString> fileWorks;
    DialogPrintResult dialogResult = DialogPrintResult::cancelled;

    QStringList calls;
    QStringList printedFiles;
    PrintPage lastPage;
    QString lastJobName;

    QList<PrinterEntry> installedPrinters() override { return printers; }
    QCoro::Task<bool> printPage(QString printerName, QString jobName, PrintPage page,
                                PagePainter paint) override;
    QCoro::Task<bool> printFile(QString printerName, QString filePath) override;
    QCoro::Task<DialogPrintResult> printWithDialog(QString jobName, PrintPage page,
                                                   PagePainter paint) override;
};

} // namespace velmora::printing::testing
