#pragma once

#include "platform/common/app_error.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The date range every report and export works on, the names of their files, and the way a
// finished file reaches the user: a save dialog, the bytes written to the chosen place, then the
// saved file shown in the file manager. Runs on the UI thread.
namespace velmora {

// One inclusive range of local date-times. A reversed range is not corrected; it matches nothing.
struct ExportDateRange {
    QDateTime from;
    QDateTime to;

    // "dd-MM-yyyy to dd-MM-yyyy" (the time of day is not shown).
    QString label() const;
    // "yyyyMMdd_yyyyMMdd", the file-name suffix of an export over the range.
    QString suffix() const;
};

// `to` missing: the end of `today` (23:59:59.999 local time); `from` stays as passed.
ExportDateRange buildExportDateRange(const QDateTime& from, const std::optional<QDateTime>& to,
                                     const QDate& today);
// The same with today from the device clock.
ExportDateRange buildExportDateRange(const QDateTime& from,
                                     const std::optional<QDateTime>& to = std::nullopt);

// The failure of an export; its message is shown to the user unchanged.
class ExportException : public AppError {
public:
    using AppError::AppError;
};

// The date-time text of an export cell: "05 May 2024, 07:30 PM"; empty for a missing time.
QString exportDateTimeText(const QDateTime& time);

// Every < > : " / \ | ? * replaced by "_"; nothing else changes.
QString safeExportFileName(const QString& name);

// The kind of file a save dialog offers.
struct ExportFileType {
    QString label;
    QString mediaType;
    QString extension;
};
const ExportFileType& excelFileType();
const ExportFileType& csvFileType();

// Asks where to save: the suggested (already safe) name and the one accepted type; the chosen
// path, or nothing when the user cancels.
using ExportSaveDialog =
    std::function<std::optional<QString>(const QString& suggestedName, const ExportFileType& type)>;
// Shows a saved file to the user; false when neither the file manager nor the folder opened.
using ExportReveal = std::function<bool(const QString& path)>;

// What delivering a file needs from the desktop. Empty members use the defaults: the dialog
// installed with setDefaultExportSaveDialog, and revealInFileManager.
struct ExportDesktop {
    ExportSaveDialog saveDialog;
    ExportReveal reveal;
};

// The dialog the application uses (installed by the shell; widgets live outside this layer).
void setDefaultExportSaveDialog(ExportSaveDialog dialog);

// Writes the bytes to the path through a QSaveFile (created or replaced, flushed to the disk
// before it returns). Throws ExportException naming the path and the system's reason.
void writeExportFile(const QString& path, const QByteArray& bytes);

// The two save operations: the name made safe, the dialog, the write. Nothing when cancelled.
std::optional<QString> saveExportExcelWithDialog(const QByteArray& bytes,
                                                 const QString& suggestedName,
                                                 const ExportDesktop& desktop = {});
std::optional<QString> saveExportCsvWithDialog(const QByteArray& bytes,
                                               const QString& suggestedName,
                                               const ExportDesktop& desktop = {});

// Shows the file selected in the file manager (org.freedesktop.FileManager1.ShowItems on the
// session bus), else opens its folder with xdg-open. False when neither worked.
bool revealInFileManager(const QString& path);

// A delivered export: where it was saved, and the warning to show when the saved file could not
// be shown in the file manager (empty when it was).
struct ExportDelivery {
    QString path;
    QString warning;
};

// Saves workbook bytes (ExportException "Could not generate Excel file." when there are none,
// "Export cancelled." when the dialog is cancelled) and shows the saved file.
ExportDelivery deliverWorkbook(const QByteArray& bytes, const QString& fileName,
                               const QString& shareSubject, const ExportDesktop& desktop = {});
// The same for CSV bytes.
ExportDelivery deliverCsv(const QByteArray& bytes, const QString& fileName,
                          const QString& shareSubject, const ExportDesktop& desktop = {});

} // namespace velmora
