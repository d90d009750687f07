#pragma once

#include <QString>

#include <memory>

namespace velmora {

// The advisory lock of a database's one writer: held by velmora-server while it serves the
// database, and by velmora-admin while it changes it, on the file `<database>.lock` beside it.
// The holder writes who it is into the file, so that whoever is refused can be told.
// The lock goes with the process (a killed server leaves nothing to clean up). Within one
// process every acquire of the same database shares one lock.
class DatabaseLock {
public:
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Takes the lock for `holder` (e.g. "velmora-server, process 12"). Throws AppError naming
    // the current holder when another process has it.
    static std::shared_ptr<DatabaseLock> acquire(const QString& databasePath,
                                                 const QString& holder);

    // Replaces the holder's description (e.g. once the server knows its address).
    void describe(const QString& holder);

    static QString lockFilePath(const QString& databasePath);

private:
    DatabaseLock(int fd, QString path);
    int m_fd = -1;
    QString m_path;
};

} // namespace velmora
