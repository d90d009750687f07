#pragma once

#include <QString>

#include <memory>

namespace velmora {

// The advisory lock of a database's one writer: held by velmora-server while it serves the
// database, and by velmora-admin while it changes it. The lock is taken on the database file
// itself, so every name of the file (a symbolic or hard link) meets the same lock, and nothing
// beside it can be removed to get around it. The holder writes who it is into
// `<database>.lock` beside the file (its resolved name), so that whoever is refused can be
// told; without that description the refusal names the holding process.
// The lock goes with the process (a killed server leaves nothing to clean up). Within one
// process every acquire of the same database file shares one lock.
class DatabaseLock {
public:
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    // Takes the lock for `holder` (e.g. "velmora-server, process 12"), creating the database
    // file (private to its owner) when it is missing. Throws AppError naming the current
    // holder when another process has it.
    static std::shared_ptr<DatabaseLock> acquire(const QString& databasePath,
                                                 const QString& holder);

    // Replaces the holder's description (e.g. once the server knows its address).
    void describe(const QString& holder);

    // Where the holder of the database's lock describes itself.
    static QString lockFilePath(const QString& databasePath);

private:
    DatabaseLock(int databaseFd, int descriptionFd, QString key);
    int m_databaseFd = -1;    // holds the lock; never read or written
    int m_descriptionFd = -1; // the description file (-1 when it could not be made)
    QString m_key;
};

} // namespace velmora
