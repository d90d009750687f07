#pragma once

#include <QString>

namespace velmora {

// Creates the file (and its folder) when it is missing, readable and writable by the owner
// only. Databases that hold account data are opened through this, so the new file and the
// journal files SQLite derives from it never become readable by other users. An existing
// file is left as it is. Returns false when the file could not be created.
// Folders it creates on the way are private too (owner only).
bool ensurePrivateFile(const QString& path);

// Creates the folder and any missing parents, each new one accessible to the owner only
// (0700). Folders that exist are left as they are. Returns false when it could not be made.
bool ensurePrivateFolder(const QString& path);

} // namespace velmora
