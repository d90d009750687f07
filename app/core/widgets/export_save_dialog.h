#pragma once

#include "app/core/exports/export_files.h"

#include <QString>

#include <optional>

namespace velmora {

// The desktop's save-file dialog for an export: the suggested name in the user's Documents
// folder (else the home folder) and one file type; the chosen path with the type's extension,
// or nothing when cancelled.
std::optional<QString> showExportSaveDialog(const QString& suggestedName,
                                            const ExportFileType& type);

} // namespace velmora
