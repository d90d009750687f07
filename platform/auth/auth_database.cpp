#include "platform/auth/auth_database.h"

#include "platform/common/private_file.h"

#include "platform/auth/auth_error.h"

#include <QFile>

#include <sqlite3.h>

#include <utility>

namespace velmora::auth {

namespace {

constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS auth_accounts (
    uid TEXT PRIMARY KEY NOT NULL,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    disabled INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_sessions (
    token_digest TEXT PRIMARY KEY NOT NULL,
    uid TEXT NOT NULL REFERENCES auth_accounts(uid) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    last_auth_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS auth_sessions_uid ON auth_sessions(uid);
CREATE TABLE IF NOT EXISTS auth_attempts (
    email TEXT PRIMARY KEY NOT NULL,
    failures INTEGER NOT NULL,
    first_failure_at INTEGER NOT NULL,
    locked_until INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_outbox (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    recipient TEXT NOT NULL,
    uid TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    sent_at INTEGER
);
)sql";

// One prepared statement; values are always bound, never spliced into the SQL text.
class Statement {
public:
    Statement(sqlite3* db, const char* sql, const std::function<void(const QString&)>& fail)
        : m_db(db)
        , m_fail(fail) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            m_fail(QString::fromUtf8(sqlite3_errmsg(db)));
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        check(sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, const QByteArray& value) {
        check(sqlite3_bind_text(m_stmt, index, value.constData(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, qint64 value) {
        check(sqlite3_bind_int64(m_stmt, index, value));
        return *this;
    }

    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        m_fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }

    // Runs a statement that returns no rows; false on a constraint violation.
    bool execAllowingConstraint() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE) {
            return true;
        }
        if ((rc & 0xff) == SQLITE_CONSTRAINT) {
            return false;
        }
        m_fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }

    void exec() { step(); }

    QString text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    QByteArray bytes(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? QByteArray(data, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) {
            m_fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::function<void(const QString&)> m_fail;
};

constexpr const char* kAccountColumns =
    "uid, email, password_hash, disabled, created_at, updated_at";

AuthDatabase::Account readAccount(const Statement& row) {
    AuthDatabase::Account account;
    account.uid = row.text(0);
    account.email = row.text(1);
    account.passwordHash = row.bytes(2);
    account.disabled = row.integer(3) != 0;
    account.createdAtMs = row.integer(4);
    account.updatedAtMs = row.integer(5);
    return account;
}

} // namespace

AuthDatabase::AuthDatabase(const QString& path)
    : m_path(path) {
    ensurePrivateFile(path); // password hashes and session hashes live here
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw AuthError(
            AuthErrorCode::kInternalError,
            QStringLiteral("Cannot open the account database %1: %2").arg(path, reason));
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    try {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA foreign_keys=ON");
        transaction([this] { exec(kSchema); });
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

AuthDatabase::~AuthDatabase() {
    sqlite3_close(m_db);
}

void AuthDatabase::fail(const QString& what) const {
    throw AuthError(AuthErrorCode::kInternalError,
                    QStringLiteral("The account database could not be used: %1").arg(what));
}

void AuthDatabase::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        fail(reason);
    }
}

void AuthDatabase::transaction(const std::function<void()>& fn) {
    exec("BEGIN IMMEDIATE");
    try {
        fn();
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

#define VELMORA_STMT(sql) Statement(m_db, sql, [this](const QString& e) { fail(e); })

std::optional<AuthDatabase::Account> AuthDatabase::accountByEmail(const QString& email) {
    const QByteArray sql =
        QByteArray("SELECT ") + kAccountColumns + " FROM auth_accounts WHERE email = ?1";
    auto stmt = VELMORA_STMT(sql.constData());
    stmt.bind(1, email);
    if (stmt.step()) {
        return readAccount(stmt);
    }
    return std::nullopt;
}

std::optional<AuthDatabase::Account> AuthDatabase::accountByUid(const QString& uid) {
    const QByteArray sql =
        QByteArray("SELECT ") + kAccountColumns + " FROM auth_accounts WHERE uid = ?1";
    auto stmt = VELMORA_STMT(sql.constData());
    stmt.bind(1, uid);
    if (stmt.step()) {
        return readAccount(stmt);
    }
    return std::nullopt;
}

bool AuthDatabase::insertAccount(const Account& account) {
    auto stmt = VELMORA_STMT("INSERT INTO auth_accounts (uid, email, password_hash, disabled, "
                             "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    stmt.bind(1, account.uid)
        .bind(2, account.email)
        .bind(3, account.passwordHash)
        .bind(4, qint64(account.disabled ? 1 : 0))
        .bind(5, account.createdAtMs)
        .bind(6, account.updatedAtMs);
    return stmt.execAllowingConstraint();
}

void AuthDatabase::updatePasswordHash(const QString& uid, const QByteArray& hash, qint64 nowMs) {
    auto stmt =
        VELMORA_STMT("UPDATE auth_accounts SET password_hash = ?2, updated_at = ?3 WHERE uid = ?1");
    stmt.bind(1, uid).bind(2, hash).bind(3, nowMs);
    stmt.exec();
}

void AuthDatabase::setDisabled(const QString& uid, bool disabled, qint64 nowMs) {
    auto stmt =
        VELMORA_STMT("UPDATE auth_accounts SET disabled = ?2, updated_at = ?3 WHERE uid = ?1");
    stmt.bind(1, uid).bind(2, qint64(disabled ? 1 : 0)).bind(3, nowMs);
    stmt.exec();
}

QList<AuthDatabase::Account> AuthDatabase::accounts() {
    const QByteArray sql =
        QByteArray("SELECT ") + kAccountColumns + " FROM auth_accounts ORDER BY created_at, uid";
    auto stmt = VELMORA_STMT(sql.constData());
    QList<Account> result;
    while (stmt.step()) {
        result.append(readAccount(stmt));
    }
    return result;
}

void AuthDatabase::insertSession(const Session& session) {
    auto stmt = VELMORA_STMT("INSERT INTO auth_sessions (token_digest, uid, created_at, "
                             "last_auth_at) VALUES (?1, ?2, ?3, ?4)");
    stmt.bind(1, session.digest)
        .bind(2, session.uid)
        .bind(3, session.createdAtMs)
        .bind(4, session.lastAuthAtMs);
    stmt.exec();
}

std::optional<AuthDatabase::Session> AuthDatabase::session(const QByteArray& digest) {
    auto stmt = VELMORA_STMT("SELECT token_digest, uid, created_at, last_auth_at FROM "
                             "auth_sessions WHERE token_digest = ?1");
    stmt.bind(1, digest);
    if (!stmt.step()) {
        return std::nullopt;
    }
    Session session;
    session.digest = stmt.bytes(0);
    session.uid = stmt.text(1);
    session.createdAtMs = stmt.integer(2);
    session.lastAuthAtMs = stmt.integer(3);
    return session;
}

void AuthDatabase::setSessionAuthTime(const QByteArray& digest, qint64 nowMs) {
    auto stmt = VELMORA_STMT("UPDATE auth_sessions SET last_auth_at = ?2 WHERE token_digest = ?1");
    stmt.bind(1, digest).bind(2, nowMs);
    stmt.exec();
}

void AuthDatabase::deleteSession(const QByteArray& digest) {
    auto stmt = VELMORA_STMT("DELETE FROM auth_sessions WHERE token_digest = ?1");
    stmt.bind(1, digest);
    stmt.exec();
}

void AuthDatabase::deleteSessionsOf(const QString& uid, const QByteArray& keepDigest) {
    auto stmt = VELMORA_STMT("DELETE FROM auth_sessions WHERE uid = ?1 AND token_digest <> ?2");
    stmt.bind(1, uid).bind(2, keepDigest);
    stmt.exec();
}

AuthDatabase::Attempts AuthDatabase::attempts(const QString& email) {
    auto stmt = VELMORA_STMT("SELECT failures, first_failure_at, locked_until FROM auth_attempts "
                             "WHERE email = ?1");
    stmt.bind(1, email);
    Attempts result;
    if (stmt.step()) {
        result.failures = static_cast<int>(stmt.integer(0));
        result.firstFailureAtMs = stmt.integer(1);
        result.lockedUntilMs = stmt.integer(2);
    }
    return result;
}

void AuthDatabase::saveAttempts(const QString& email, const Attempts& attempts) {
    auto stmt = VELMORA_STMT(
        "INSERT INTO auth_attempts (email, failures, first_failure_at, locked_until) "
        "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(email) DO UPDATE SET failures = excluded.failures, "
        "first_failure_at = excluded.first_failure_at, locked_until = excluded.locked_until");
    stmt.bind(1, email)
        .bind(2, qint64(attempts.failures))
        .bind(3, attempts.firstFailureAtMs)
        .bind(4, attempts.lockedUntilMs);
    stmt.exec();
}

void AuthDatabase::clearAttempts(const QString& email) {
    auto stmt = VELMORA_STMT("DELETE FROM auth_attempts WHERE email = ?1");
    stmt.bind(1, email);
    stmt.exec();
}

void AuthDatabase::insertOutbox(const QString& kind, const QString& recipient, const QString& uid,
                                qint64 nowMs) {
    auto stmt = VELMORA_STMT(
        "INSERT INTO auth_outbox (kind, recipient, uid, created_at) VALUES (?1, ?2, ?3, ?4)");
    stmt.bind(1, kind).bind(2, recipient).bind(3, uid).bind(4, nowMs);
    stmt.exec();
}

QList<AuthDatabase::OutboxMessage> AuthDatabase::outbox() {
    auto stmt = VELMORA_STMT(
        "SELECT id, kind, recipient, uid, created_at, sent_at FROM auth_outbox ORDER BY id");
    QList<OutboxMessage> result;
    while (stmt.step()) {
        OutboxMessage message;
        message.id = stmt.integer(0);
        message.kind = stmt.text(1);
        message.recipient = stmt.text(2);
        message.uid = stmt.text(3);
        message.createdAtMs = stmt.integer(4);
        if (!stmt.isNull(5)) {
            message.sentAtMs = stmt.integer(5);
        }
        result.append(message);
    }
    return result;
}

#undef VELMORA_STMT

} // namespace velmora::auth
