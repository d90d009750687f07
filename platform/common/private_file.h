#pragma once

#include <QString>

namespace velmora {

// Creates the file (and its folder) when it is missing, readable and writable by the owner
// only. Databases that hold account data are opened through this, so the new file and the
// journal files SQLite derives from it never become readable by other users. An existing
// file is left as it is. Returns false when the file could not be created.
bool ensurePrivateFile(const QString& path);

} // namespace velmora
