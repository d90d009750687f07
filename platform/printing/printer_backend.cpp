/*
 * Prints through Qt's printer classes or, for existing files, through an external command. Callers
 * reach a backend by PrinterBackend::instance(), which yields an installed replacement or else the
 * system one. Painted pages share layoutOf() for the geometry and paintOn() for the drawing, with
 * or without a dialog. Failures are reported through the returned value, some with a debug log
 * line.
 */
#include "platform/printing/printer_backend.h"

#include "platform/common/debug_log.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>

#include <QCoro/QCoroProcess>

namespace velmora::printing {

namespace {

// Not owned: whoever installs a backend must keep it alive until it is replaced. Null selects the
// system backend.
PrinterBackend* g_installed = nullptr;

QPageLayout layoutOf(const PrintPage& page) {
    // ExactMatch keeps the given size in points instead of snapping to a nearby standard paper
    // size.
    const QPageSize size(page.size, QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(
        size, QPageLayout::Portrait,
        QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
        QPageLayout::Point);
}

// Paints on a printer that is set up; true when the painter began and ended on it.
bool paintOn(QPrinter& printer, const PagePainter& paint) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    paint(painter);
    // end() is part of the result because a job can still fail while it is being finished.
    return painter.end();
}

} // namespace

PrinterBackend& PrinterBackend::instance() {
    static SystemPrinterBackend system;
    return g_installed ? *g_installed : system;
}

void PrinterBackend::setInstance(PrinterBackend* backend) {
    g_installed = backend;
}

QList<PrinterEntry> SystemPrinterBackend::installedPrinters() {
    QList<PrinterEntry> result;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        result.append({info.printerName(), info.isDefault()});
    }
    return result;
}

QCoro::Task<bool> SystemPrinterBackend::printPage(QString printerName, QString jobName,
                                                  PrintPage page, PagePainter paint) {
    // An unknown name would silently print on the default printer instead.
    if (printerName.isEmpty() || QPrinterInfo::printerInfo(printerName).isNull()) {
        co_return false;
    }
    QPrinter printer(QPrinterInfo::printerInfo(printerName), QPrinter::HighResolution);
    printer.setDocName(jobName);
    // Puts the painter's origin at the corner inside the margins rather than at the paper's edge.
    printer.setFullPage(false);
    if (!printer.setPageLayout(layoutOf(page))) {
        debugLog(QStringLiteral("[PrinterBackend] %1 refused the page size; using its own.")
                     .arg(printerName));
    }
    if (!printer.isValid()) {
        co_return false;
    }
    co_return paintOn(printer, paint);
}

// The strings are taken by value so that the coroutine owns them; references could dangle once it
// suspends at a co_await.
QCoro::Task<bool> SystemPrinterBackend::printFile(QString printerName, QString filePath) {
    if (printerName.isEmpty() || !QFileInfo(filePath).isFile()) {
        co_return false;
    }
    // No shell: the printer name and the path are single arguments, and "--" ends the options
    // so that neither can be read as one.
    QProcess process;
    process.setProgram(m_lp);
    process.setArguments({QStringLiteral("-d"), printerName, QStringLiteral("--"), filePath});
    auto running = qCoro(process);
    const bool started = co_await running.start();
    if (!started) {
        co_return false;
    }
    // Waits up to 30 seconds without blocking the event loop. The process state, not the wait's
    // result, then tells whether it is still running.
    co_await running.waitForFinished(30000);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // Gives the killed process up to a second to end before the QProcess is destroyed.
        process.waitForFinished(1000);
        co_return false;
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        debugLog(QStringLiteral("[PrinterBackend] lp failed: %1")
                     .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
        co_return false;
    }
    // From "request id is Office-42 (1 file(s))" this captures "Office-42". Output without such an
    // id counts as failure even when the exit code is 0.
    static const QRegularExpression requestId(QStringLiteral("request id is (\\S+)"));
    const QRegularExpressionMatch match = requestId.match(out);
    if (!match.hasMatch()) {
        co_return false;
    }
    // Set only on success, so after a failed job it still holds the previous id.
    m_lastRequestId = match.captured(1);
    co_return true;
}

QCoro::Task<DialogPrintResult>
SystemPrinterBackend::printWithDialog(QString jobName, PrintPage page, PagePainter paint) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    // Set before the dialog opens so that it starts from this layout; painting then uses the same
    // printer object with whatever the user chose.
    printer.setPageLayout(layoutOf(page));
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted) {
        co_return DialogPrintResult::cancelled;
    }
    if (!paintOn(printer, paint)) {
        debugLog(
            QStringLiteral("[PrinterBackend] %1 did not take the job.").arg(printer.printerName()));
        co_return DialogPrintResult::failed;
    }
    co_return DialogPrintResult::printed;
}

} // namespace velmora::printing
