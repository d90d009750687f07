#include "server/postgres_lock.h"

#include "platform/common/app_error.h"
#include "server/pg_connection.h"

namespace velmora::server {

using P = PgConnection;

namespace {

// The advisory lock's key: one per database (advisory locks are scoped to the database).
constexpr qint64 kLockKey = 0x56454C4D4F5241; // "VELMORA"
// A bigint key shows in pg_locks as classid (its high half), objid (its low half) and
// objsubid 1.
constexpr qint64 kLockClassId = kLockKey >> 32;
constexpr qint64 kLockObjectId = kLockKey & 0xFFFFFFFF;

constexpr const char* kHeldBy = R"sql(
SELECT a.pid::int8, coalesce(a.application_name, ''), coalesce(host(a.client_addr), '')
FROM pg_locks l LEFT JOIN pg_stat_activity a ON a.pid = l.pid
WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1
  AND l.classid = $1::oid AND l.objid = $2::oid
  AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())
  AND l.pid <> pg_backend_pid()
)sql";

// Who holds the lock, in full (a session's application_name keeps only 63 bytes): one row,
// written by the holder while it holds the lock.
constexpr const char* kHolderSchema = R"sql(
CREATE TABLE IF NOT EXISTS velmora_lock_holder (
    backend_pid BIGINT PRIMARY KEY,
    description TEXT NOT NULL
);
DELETE FROM velmora_lock_holder WHERE backend_pid <> pg_backend_pid();
)sql";

constexpr const char* kHeldHere = R"sql(
SELECT count(*)::int8 FROM pg_locks
WHERE locktype = 'advisory' AND granted AND objsubid = 1
  AND classid = $1::oid AND objid = $2::oid AND pid = pg_backend_pid()
)sql";

P::ErrorHandler lockErrors() {
    return [](const QString& message, const QString&) {
        throw AppError(
            QStringLiteral("The PostgreSQL database could not be locked: %1").arg(message));
    };
}

QList<P::Param> lockId() {
    return {P::integer(kLockClassId), P::integer(kLockObjectId)};
}

} // namespace

PostgresLock::PostgresLock(std::unique_ptr<PgConnection> connection)
    : m_connection(std::move(connection)) {}

PostgresLock::~PostgresLock() = default; // the lock ends with the session

std::unique_ptr<PostgresLock> PostgresLock::acquire(const QString& connectionString,
                                                    const QString& holder) {
    auto connection = std::make_unique<PgConnection>(connectionString, lockErrors());
    const P::Result database = connection->exec("SELECT current_database()");
    const QString name = database.rows() ? database.text(0, 0) : QString();
    const P::Result taken = connection->exec(
        "SELECT CASE WHEN pg_try_advisory_lock($1::int8) THEN 1::int8 ELSE 0::int8 END",
        {P::integer(kLockKey)});
    if (taken.rows() == 0 || taken.integer(0, 0) != 1) {
        const P::Result by = connection->exec(kHeldBy, lockId());
        QString current = QStringLiteral("another session");
        if (by.rows() > 0) {
            const QString application = by.text(0, 1);
            const QString address = by.text(0, 2);
            current = application.isEmpty() ? QStringLiteral("a session") : application;
            try {
                const P::Result described = connection->exec(
                    "SELECT description FROM velmora_lock_holder WHERE backend_pid = $1",
                    {P::integer(by.integer(0, 0))});
                if (described.rows() > 0) {
                    current = described.text(0, 0);
                }
            } catch (const AppError&) {
                // A holder that keeps no description: its session's name stands.
            }
            current +=
                QStringLiteral(" (PostgreSQL session %1%2)")
                    .arg(by.integer(0, 0))
                    .arg(address.isEmpty() ? QString() : QStringLiteral(" from %1").arg(address));
        }
        throw PostgresLockHeld(QStringLiteral("The PostgreSQL database %1 is in use by %2. Stop it "
                                              "first: a database has one writer at a time.")
                                   .arg(name, current));
    }
    connection->execScript(kHolderSchema);
    std::unique_ptr<PostgresLock> lock(new PostgresLock(std::move(connection)));
    lock->describe(holder);
    return lock;
}

void PostgresLock::describe(const QString& holder) {
    // PostgreSQL keeps the first 63 bytes of a session's name; the table keeps it all.
    m_connection->exec("SELECT set_config('application_name', $1, false)", {P::text(holder)});
    m_connection->exec("INSERT INTO velmora_lock_holder (backend_pid, description) VALUES "
                       "(pg_backend_pid(), $1) ON CONFLICT (backend_pid) DO UPDATE SET "
                       "description = excluded.description",
                       {P::text(holder)});
}

bool PostgresLock::held() {
    try {
        const P::Result r = m_connection->exec(kHeldHere, lockId());
        return r.rows() > 0 && r.integer(0, 0) > 0;
    } catch (const AppError&) {
        return false;
    }
}

} // namespace velmora::server
