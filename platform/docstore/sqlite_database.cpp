/*
 * Wraps one SQLite connection with a cache of prepared statements, scoped transactions and errors
 * reported as StoreError. prepare() lends a cached statement through a Statement object, which
 * binds, steps and reads columns, then hands it back reset when destroyed. Failed calls go through
 * fail(), which informs the error callback and throws. Call open() first, and let no Statement or
 * Transaction outlive the connection. The WAL hook belongs to the connection, so it has to be set
 * after open() and again after a reopen.
 */
#include "platform/docstore/sqlite_database.h"

#include "platform/common/check.h"
#include "platform/docstore/store_error.h"

#include <QFile>

#include <sqlite3.h>

namespace velmora::docstore {

namespace {
// How long SQLite keeps retrying a lock held by another connection before it gives up with
// SQLITE_BUSY, which fail() reports as unavailable.
constexpr int kBusyTimeoutMs = 10000;
// SQLite's own automatic checkpoint threshold (frames in the write-ahead log).
constexpr int kAutoCheckpointFrames = 1000;
} // namespace

// ---- Statement ----

SqliteDatabase::Statement::Statement(SqliteDatabase& db, sqlite3_stmt* stmt, bool* inUse)
    : m_db(db)
    , m_stmt(stmt)
    , m_inUse(inUse) {
    // A second holder would reset the first one's rows under it.
    VELMORA_CHECK(!*m_inUse,
                  throw StoreError(StoreErrorCode::internal,
                                   QStringLiteral("A cached statement is already in use.")));
    *m_inUse = true;
}

// Reset ends the statement's run, so it no longer holds a read open. Its result is ignored because
// it only repeats an error that the last step already returned. Reset keeps bound values, so they
// are cleared separately, or the next borrower could run with old ones.
SqliteDatabase::Statement::~Statement() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    *m_inUse = false;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // method returns. Parameter indexes start at 1, while column indexes start at 0.
    const int rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        m_db.fail(rc, QStringLiteral("bind a value"));
    }
    return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, qint64 number) {
    const int rc = sqlite3_bind_int64(m_stmt, index, number);
    if (rc != SQLITE_OK) {
        m_db.fail(rc, QStringLiteral("bind a value"));
    }
    return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bindBlob(int index, const QByteArray& blob) {
    const int rc = sqlite3_bind_blob(m_stmt, index, blob.constData(), static_cast<int>(blob.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        m_db.fail(rc, QStringLiteral("bind a value"));
    }
    return *this;
}

// Binds bytes that are already UTF-8 as text. bindBlob() would store the same bytes as a blob, and
// SQLite never treats a blob as equal to a text value.
SqliteDatabase::Statement& SqliteDatabase::Statement::bindUtf8(int index, const QByteArray& utf8) {
    const int rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        m_db.fail(rc, QStringLiteral("bind a value"));
    }
    return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bindNull(int index) {
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK) {
        m_db.fail(rc, QStringLiteral("bind a value"));
    }
    return *this;
}

// True means a row is ready to read, false that the statement has finished. Stop at the first
// false, since another step would start the statement over. No return follows fail() because it
// always throws.
bool SqliteDatabase::Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    m_db.fail(rc, QStringLiteral("run a statement"));
}

void SqliteDatabase::Statement::run() {
    while (step()) {
    }
}

// Returns false on a constraint violation, such as a duplicate key, without calling the error
// callback. Other errors still throw.
bool SqliteDatabase::Statement::runAllowingConstraint() {
    for (;;) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE) {
            return true;
        }
        if (rc == SQLITE_ROW) {
            continue;
        }
        // Extended result codes are on, so the low byte has to be taken first:
        // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
        if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
            return false;
        }
        m_db.fail(rc, QStringLiteral("run a statement"));
    }
}

// Call this before text() or utf8() on the same column, because the reported type is undefined
// once SQLite has converted the value.
bool SqliteDatabase::Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

// NULL reads as 0, so use isNull() where the two differ.
qint64 SqliteDatabase::Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteDatabase::Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // The length is asked for after the text, since fetching the text may convert the value and
    // change its byte count.
    const int n = sqlite3_column_bytes(m_stmt, column);
    return QString::fromUtf8(p, n);
}

QByteArray SqliteDatabase::Statement::utf8(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int n = sqlite3_column_bytes(m_stmt, column);
    return p ? QByteArray(p, n) : QByteArray();
}

QByteArray SqliteDatabase::Statement::blob(int column) const {
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come back
    // as a null QByteArray.
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    const int n = sqlite3_column_bytes(m_stmt, column);
    return QByteArray(p, n);
}

// ---- Transaction ----

SqliteDatabase::Transaction::Transaction(SqliteDatabase& db, Mode mode)
    : m_db(db) {
    // Immediate mode takes the write lock here, so any wait happens before work is done. Plain
    // BEGIN takes locks at first use, and a later move from reading to writing can fail as busy.
    m_db.exec(mode == Mode::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteDatabase::Transaction::~Transaction() {
    if (m_open) {
        // Unwinding (or left without commit): the error on its way is the one to report.
        sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteDatabase::Transaction::commit() {
    VELMORA_CHECK(m_open, return );
    // If COMMIT throws, m_open is still true and the destructor rolls back.
    m_db.exec("COMMIT");
    m_open = false;
}

// ---- SqliteDatabase ----

SqliteDatabase::~SqliteDatabase() {
    close();
}

void SqliteDatabase::open(const QString& path) {
    close();
    // Set before anything can fail, as fail() quotes it.
    m_path = path;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle. Its message must be read before the handle is
        // closed.
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        if (m_db) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        if (m_onError) {
            m_onError(rc, QStringLiteral("Cannot open %1: %2").arg(path, message));
        }
        throw StoreError(StoreErrorCode::unavailable,
                         QStringLiteral("The document database \"%1\" could not be opened: %2")
                             .arg(path, message));
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

void SqliteDatabase::close() {
    // Statements are finalized before the connection closes, since sqlite3_close_v2 would
    // otherwise keep it alive until the last one is gone. Clearing the map and the handle makes a
    // repeated close() do nothing.
    for (Cached* c : std::as_const(m_statements)) {
        VELMORA_CHECK(!c->inUse, );
        sqlite3_finalize(c->stmt);
        delete c;
    }
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteDatabase::setWalCommitHook(std::function<void()> afterCommit) {
    m_afterWalCommit = std::move(afterCommit);
    // Replaces the automatic checkpoint, which walHook() runs in its place.
    sqlite3_wal_hook(m_db, &SqliteDatabase::walHook, this);
}

// SQLite calls this after each commit in WAL mode, with the number of frames now in the log: 999
// skips the checkpoint, 1000 runs it. The callback must not throw, as it is called from C code. An
// error returned here would surface from a commit that has already taken effect.
int SqliteDatabase::walHook(void* self, sqlite3* db, const char* name, int frames) {
    auto* database = static_cast<SqliteDatabase*>(self);
    if (database->m_afterWalCommit) {
        database->m_afterWalCommit();
    }
    if (frames >= kAutoCheckpointFrames) {
        sqlite3_wal_checkpoint(db, name); // passive, as the automatic one: failures do not count
    }
    return SQLITE_OK;
}

void SqliteDatabase::exec(const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        sqlite3_free(error);
        fail(rc, QStringLiteral("run \"%1\"").arg(QString::fromUtf8(sql).left(40)));
    }
}

SqliteDatabase::Statement SqliteDatabase::prepare(const char* sql) {
    auto it = m_statements.constFind(sql);
    if (it != m_statements.cend()) {
        return Statement(*this, it.value()->stmt, &it.value()->inUse);
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        fail(rc, QStringLiteral("prepare a statement"));
    }
    // Allocated on its own so that the address of inUse, held by the Statement, stays put when the
    // map grows.
    auto* cached = new Cached{stmt, false};
    m_statements.insert(sql, cached);
    return Statement(*this, cached->stmt, &cached->inUse);
}

// Reads the first column of the first row. No row and NULL both give 0.
qint64 SqliteDatabase::queryInteger(const char* sql) {
    Statement s = prepare(sql);
    return s.step() ? s.integer(0) : 0;
}

// Always throws. The text in what follows "failed to", so it must be a verb phrase.
void SqliteDatabase::fail(int rc, const QString& what) const {
    const int primary = rc & 0xFF;
    const QString detail =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (m_onError) {
        m_onError(rc, QStringLiteral("%1: %2").arg(what, detail));
    }
    StoreErrorCode code = StoreErrorCode::internal;
    // Sorting uses the primary code, while the callback gets the full one: SQLITE_BUSY_SNAPSHOT is
    // 517, and 517 & 0xFF is 5, SQLITE_BUSY, hence unavailable.
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        code = StoreErrorCode::unavailable;
        break;
    case SQLITE_NOTADB:
        code = StoreErrorCode::failedPrecondition;
        break;
    default:
        break;
    }
    throw StoreError(
        code,
        QStringLiteral("The document database \"%1\" failed to %2: %3").arg(m_path, what, detail));
}

} // namespace velmora::docstore
