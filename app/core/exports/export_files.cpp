/*
 * Saves export bytes to a file chosen by the user and then shows that file in the file manager,
 * with helpers for date ranges and file names. The deliver functions run in a fixed order: ask for
 * a path, write, reveal. Cancelling or a failed write ends in an ExportException, whereas a failed
 * reveal only adds a warning, because the file is already saved. Hooks in ExportDesktop take
 * precedence over the default dialog and the built-in reveal.
 */
#include "app/core/exports/export_files.h"

#include "platform/common/clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>

#include <utility>

namespace velmora {

namespace {

// Limits how long the blocking D-Bus call can hold up the calling thread.
constexpr int kFileManagerTimeoutMs = 5000;

// Empty until setDefaultExportSaveDialog is called. A function-local static is built on first use,
// so it does not depend on static initialisation order.
ExportSaveDialog& defaultSaveDialog() {
    static ExportSaveDialog dialog;
    return dialog;
}

// Pads day and month to two digits: 5 March 2024 gives 05-03-2024.
QString dayText(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year());
}

// Returns nullopt when the user cancels, with nothing written. A failed write throws instead.
std::optional<QString> saveWithDialog(const QByteArray& bytes, const QString& suggestedName,
                                      const ExportFileType& type, const ExportDesktop& desktop) {
    const ExportSaveDialog& dialog = desktop.saveDialog ? desktop.saveDialog : defaultSaveDialog();
    if (!dialog) {
        throw ExportException(QStringLiteral("Saving files is not available here."));
    }
    // Only the suggestion is cleaned. The returned path is used exactly as chosen, since its
    // separators must survive.
    const std::optional<QString> path = dialog(safeExportFileName(suggestedName), type);
    if (!path || path->isEmpty()) {
        return std::nullopt;
    }
    writeExportFile(*path, bytes);
    return path;
}

ExportDelivery share(const QString& path, const QString& shareSubject,
                     const ExportDesktop& desktop) {
    const bool shown = desktop.reveal ? desktop.reveal(path) : revealInFileManager(path);
    ExportDelivery delivery{path, {}};
    if (!shown) {
        // A blank subject falls back to neutral wording, so the warning still reads as a sentence.
        const QString what =
            shareSubject.trimmed().isEmpty() ? QStringLiteral("The file") : shareSubject.trimmed();
        delivery.warning = QStringLiteral("%1 was saved to %2, but it could not be shown in the "
                                          "file manager.")
                               .arg(what, path);
    }
    return delivery;
}

} // namespace

QString ExportDateRange::label() const {
    return dayText(from.date()) + QStringLiteral(" to ") + dayText(to.date());
}

QString ExportDateRange::suffix() const {
    // A fixed locale keeps the digits the same whatever the system language. 1 to 31 March 2024
    // gives 20240301_20240331.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(from, QStringLiteral("yyyyMMdd")) + u'_' +
           english.toString(to, QStringLiteral("yyyyMMdd"));
}

// Takes today as a parameter, so the result does not depend on the clock. A given end is kept as
// it is, without being compared with the start.
ExportDateRange buildExportDateRange(const QDateTime& from, const std::optional<QDateTime>& to,
                                     const QDate& today) {
    if (to) {
        return ExportDateRange{from, *to};
    }
    // An open range ends at the last millisecond of today in local time, so that today's entries
    // are included.
    return ExportDateRange{from, QDateTime(today, QTime(23, 59, 59, 999))};
}

ExportDateRange buildExportDateRange(const QDateTime& from, const std::optional<QDateTime>& to) {
    // Converted to local time before the date is taken, because near midnight the UTC date can be
    // a different day.
    return buildExportDateRange(from, to, Clock::instance().now().toLocalTime().date());
}

// An invalid time gives an empty text. 14:05 local time on 5 March 2024 gives "05 Mar 2024, 02:05
// PM".
QString exportDateTimeText(const QDateTime& time) {
    if (!time.isValid()) {
        return {};
    }
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(time.toLocalTime(), QStringLiteral("dd MMM yyyy, hh:mm AP"));
}

// Replaces characters one for one, so the length stays the same: "Sales 01/03" becomes "Sales
// 01_03".
QString safeExportFileName(const QString& name) {
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    QString safe = name;
    for (QChar& c : safe) {
        if (forbidden.contains(c)) {
            c = u'_';
        }
    }
    return safe;
}

const ExportFileType& excelFileType() {
    static const ExportFileType type{
        QStringLiteral("Excel"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
        QStringLiteral("xlsx")};
    return type;
}

const ExportFileType& csvFileType() {
    static const ExportFileType type{QStringLiteral("CSV"), QStringLiteral("text/csv"),
                                     QStringLiteral("csv")};
    return type;
}

void setDefaultExportSaveDialog(ExportSaveDialog dialog) {
    defaultSaveDialog() = std::move(dialog);
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure leaves
// an existing file at that path untouched.
void writeExportFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const auto fail = [&] {
        // The reason is read before cancelling, so that it describes the original failure.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw ExportException(QStringLiteral("Could not save %1: %2").arg(path, reason));
    };
    if (!file.open(QIODevice::WriteOnly)) {
        fail();
    }
    // Covers both an error, reported as -1, and a short write.
    if (file.write(bytes) != bytes.size()) {
        fail();
    }
    if (!file.commit()) {
        throw ExportException(
            QStringLiteral("Could not save %1: %2").arg(path, file.errorString()));
    }
}

std::optional<QString> saveExportExcelWithDialog(const QByteArray& bytes,
                                                 const QString& suggestedName,
                                                 const ExportDesktop& desktop) {
    return saveWithDialog(bytes, suggestedName, excelFileType(), desktop);
}

std::optional<QString> saveExportCsvWithDialog(const QByteArray& bytes,
                                               const QString& suggestedName,
                                               const ExportDesktop& desktop) {
    return saveWithDialog(bytes, suggestedName, csvFileType(), desktop);
}

// True means that the request was accepted or the opener was started, not that a window is
// visible.
bool revealInFileManager(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems expects a list of URIs and a start-up id, left empty here. Encoding turns a
        // space in the file name into %20.
        call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    // Reached when there is no session bus, or the call times out or returns an error. This opens
    // the containing folder without selecting the file.
    const QString folder = QFileInfo(path).absolutePath();
    return QProcess::startDetached(QStringLiteral("xdg-open"),
                                   {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
}

ExportDelivery deliverWorkbook(const QByteArray& bytes, const QString& fileName,
                               const QString& shareSubject, const ExportDesktop& desktop) {
    // An xlsx file is a zip archive and so cannot be empty: no bytes means that generation failed.
    // Checked first, so the user is not asked for a path in vain.
    if (bytes.isEmpty()) {
        throw ExportException(QStringLiteral("Could not generate Excel file."));
    }
    const std::optional<QString> path = saveExportExcelWithDialog(bytes, fileName, desktop);
    if (!path) {
        throw ExportException(QStringLiteral("Export cancelled."));
    }
    return share(*path, shareSubject, desktop);
}

// Unlike deliverWorkbook, this accepts empty bytes and then saves an empty file.
ExportDelivery deliverCsv(const QByteArray& bytes, const QString& fileName,
                          const QString& shareSubject, const ExportDesktop& desktop) {
    const std::optional<QString> path = saveExportCsvWithDialog(bytes, fileName, desktop);
    if (!path) {
        throw ExportException(QStringLiteral("Export cancelled."));
    }
    return share(*path, shareSubject, desktop);
}

} // namespace velmora
