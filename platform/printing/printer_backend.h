#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QPainter;

namespace velmora::printing {

// An installed printer as the system lists it.
struct PrinterEntry {
    QString name;
    bool isDefault = false;

    friend bool operator==(const PrinterEntry&, const PrinterEntry&) = default;
};

// A page in PDF points (1/72 inch) with its margins.
struct PrintPage {
    QSizeF size;
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;
};

// Draws a document page. The painter's origin is the top-left corner of the printable area
// (inside the margins), in the device's own units (its resolution tells how many make a point).
using PagePainter = std::function<void(QPainter& painter)>;

// What came of a print through the dialog: the job went to the print system, the user closed
// the dialog without printing, or the user chose to print and the job was not taken.
enum class DialogPrintResult { printed, cancelled, failed };

// The system's printers: list them, print a page on one, print a saved file on one by name, or
// let the user choose in the print dialog. The direct calls answer true only when a job was
// actually handed to the print system; anything else (no such printer, refused job) is false,
// never an exception. The dialog tells a cancelled dialog from a refused job.
class PrinterBackend {
public:
    virtual ~PrinterBackend() = default;

    virtual QList<PrinterEntry> installedPrinters() = 0;
    // Paints the page straight onto the named printer, with the printer's own settings and a
    // custom paper of the page's size.
    virtual QCoro::Task<bool> printPage(QString printerName, QString jobName, PrintPage page,
                                        PagePainter paint) = 0;
    // Hands a saved file to the named printer through the print system's command.
    virtual QCoro::Task<bool> printFile(QString printerName, QString filePath) = 0;
    // Opens the print dialog for the page; `printed` when the user accepted and the job was
    // spooled.
    virtual QCoro::Task<DialogPrintResult> printWithDialog(QString jobName, PrintPage page,
                                                           PagePainter paint) = 0;

    // The process-wide backend: CUPS through Qt PrintSupport unless one was installed.
    static PrinterBackend& instance();
    // Installs a backend (not owned); nullptr restores the system one.
    static void setInstance(PrinterBackend* backend);
};

// The system's printers through Qt PrintSupport (CUPS here) and the `lp` command.
class SystemPrinterBackend final : public PrinterBackend {
public:
    QList<PrinterEntry> installedPrinters() override;
    QCoro::Task<bool> printPage(QString printerName, QString jobName, PrintPage page,
                                PagePainter paint) override;
    QCoro::Task<bool> printFile(QString printerName, QString filePath) override;
    QCoro::Task<DialogPrintResult> printWithDialog(QString jobName, PrintPage page,
                                                   PagePainter paint) override;

    // The command that prints a file on a named printer; `lp` unless changed (tests).
    void setLpCommand(QString program) { m_lp = std::move(program); }
    // The request id that the last successful printFile was given ("" before).
    const QString& lastRequestId() const { return m_lastRequestId; }

private:
    QString m_lp = QStringLiteral("lp");
    QString m_lastRequestId;
};

} // namespace velmora::printing
