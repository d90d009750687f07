/*
 * Answers print calls from what the test has set, without touching a real printer. A call first
 * records itself, then consults the matching set or dialogResult, and a page print that succeeds
 * runs the painter on a throwaway image. Nothing here awaits, so a task is already complete when
 * it is returned.
 */
#include "platform/printing/testing/fake_printer_backend.h"

#include <QImage>
#include <QPainter>

namespace velmora::printing::testing {

namespace {

// Runs the page painter on an image so that a fault in it shows in tests of the fake as well.
void paintOnce(const PrintPage& page, const PagePainter& paint) {
    // QPainter cannot draw on an empty image, so each side is at least one pixel. One point
    // becomes one pixel here: 226.77 x 400 gives 227 x 400.
    QImage image(page.size.toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
}

} // namespace

FakePrinterBackend::FakePrinterBackend() {
    PrinterBackend::setInstance(this);
}

FakePrinterBackend::~FakePrinterBackend() {
    // This restores the system backend, not the one installed before, so two fakes must not
    // overlap.
    PrinterBackend::setInstance(nullptr);
}

QCoro::Task<bool> FakePrinterBackend::printPage(QString printerName, QString jobName,
                                                PrintPage page, PagePainter paint) {
    calls.append(QStringLiteral("direct:") + printerName);
    lastPage = page;
    lastJobName = jobName;
    if (!directWorks.contains(printerName)) {
        co_return false;
    }
    paintOnce(page, paint);
    co_return true;
}

QCoro::Task<bool> FakePrinterBackend::printFile(QString printerName, QString filePath) {
    calls.append(QStringLiteral("file:") + printerName);
    if (!fileWorks.contains(printerName)) {
        co_return false;
    }
    printedFiles.append(filePath);
    co_return true;
}

QCoro::Task<DialogPrintResult> FakePrinterBackend::printWithDialog(QString jobName, PrintPage page,
                                                                   PagePainter paint) {
    calls.append(QStringLiteral("dialog"));
    lastPage = page;
    lastJobName = jobName;
    if (dialogResult == DialogPrintResult::printed) {
        paintOnce(page, paint);
    }
    co_return dialogResult;
}

} // namespace velmora::printing::testing
