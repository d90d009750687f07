/*
 * Runs the save-file dialog for one export type and completes a name typed without the extension.
 * A missing Documents folder is replaced by the home folder.
 */
#include "app/core/widgets/export_save_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace velmora {

std::optional<QString> showExportSaveDialog(const QString& suggestedName,
                                            const ExportFileType& type) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    const QString filter = QStringLiteral("%1 (*.%2)").arg(type.label, type.extension);
    QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(),
                                                QStringLiteral("Save %1 file").arg(type.label),
                                                QDir(folder).filePath(suggestedName), filter);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const QString extension = u'.' + type.extension;
    // The case is ignored, so for an extension of csv the name a.CSV stays as it is, while a.txt
    // becomes a.txt.csv.
    if (!path.endsWith(extension, Qt::CaseInsensitive)) {
        path += extension;
    }
    return path;
}

} // namespace velmora
