#pragma once

#include "platform/common/app_error.h"

#include <QString>

#include <memory>

namespace velmora::server {

class PgConnection;

// The refusal when another session holds the lock; its message names that session.
class PostgresLockHeld : public AppError {
public:
    using AppError::AppError;
};

// The one writer's lock on a PostgreSQL database: a session-level advisory lock, held on a
// connection of its own by velmora-server for as long as it serves the database and by
// velmora-admin while it changes it. The holder describes itself in the table
// velmora_lock_holder (and as its session's application_name), so whoever is refused can be
// told who holds the database.
class PostgresLock {
public:
    ~PostgresLock();
    PostgresLock(const PostgresLock&) = delete;
    PostgresLock& operator=(const PostgresLock&) = delete;

    // Takes the lock for `holder` (e.g. "velmora-server (process 12)"). Throws PostgresLockHeld
    // naming the current holder when another session has it, AppError when the database
    // cannot be reached.
    static std::unique_ptr<PostgresLock> acquire(const QString& connectionString,
                                                 const QString& holder);

    // Replaces the holder's description (e.g. once the server knows its address).
    void describe(const QString& holder);
    // Whether the lock is still held: false once its connection was lost (the session, and
    // with it the lock, ends with the connection).
    bool held();

private:
    explicit PostgresLock(std::unique_ptr<PgConnection> connection);
    std::unique_ptr<PgConnection> m_connection;
};

} // namespace velmora::server
