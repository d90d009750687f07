/*
 * Keeps accounts, sessions, failed sign-in counts, queued messages and password-reset tokens in
 * one SQLite file over a single connection. The constructor sets up the connection and creates the
 * tables; the queries and updates then bind values to a prepared statement and run it, copying
 * rows into plain structs. Errors the connection reports reach callers as AuthError through the
 * handler passed to it. A single statement commits by itself, so steps that must succeed or fail
 * together belong inside one transaction() call.
 */
#include "platform/auth/auth_database.h"

#include "platform/common/private_file.h"

#include "platform/auth/auth_error.h"

#include "platform/docstore/sqlite_database.h"

#include <utility>

namespace velmora::auth {

namespace {

constexpr int kBusyTimeoutMs = 10000;

// IF NOT EXISTS makes this harmless on a file that already has the tables, but it also means that
// a column added here does not reach an existing table. E-mails are compared byte for byte, so
// callers must store and look up one agreed spelling. auth_attempts is keyed by e-mail without a
// reference to an account, so failures can be counted for an address nobody has registered.
// auth_outbox has no foreign key on uid either, so its messages outlive the account.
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
CREATE TABLE IF NOT EXISTS auth_outbox_attempts (
    id INTEGER PRIMARY KEY NOT NULL REFERENCES auth_outbox(id) ON DELETE CASCADE,
    attempts INTEGER NOT NULL,
    next_attempt_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_reset_tokens (
    token_digest TEXT PRIMARY KEY NOT NULL,
    uid TEXT NOT NULL REFERENCES auth_accounts(uid) ON DELETE CASCADE,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS auth_reset_tokens_uid ON auth_reset_tokens(uid);
)sql";

// The order matters: readAccount() picks the columns by position, so a change here must be made
// there too.
#define VELMORA_ACCOUNT_COLUMNS "uid, email, password_hash, disabled, created_at, updated_at"

using Statement = docstore::SqliteDatabase::Statement;

// The statement must stand on a row, that is, its last step() returned true. The indexes follow
// VELMORA_ACCOUNT_COLUMNS, counted from 0, while bind() parameters count from 1.
AuthDatabase::Account readAccount(const Statement& row) {
    AuthDatabase::Account account;
    account.uid = row.text(0);
    account.email = row.text(1);
    account.passwordHash = row.utf8(2);
    account.disabled = row.integer(3) != 0;
    account.createdAtMs = row.integer(4);
    account.updatedAtMs = row.integer(5);
    return account;
}

} // namespace

AuthDatabase::AuthDatabase(const QString& path)
    : m_path(path)
    , m_db(std::make_unique<docstore::SqliteDatabase>([](int, const QString& what) {
        // Throwing here means the methods below need no error checks of their own: a reported
        // failure leaves them at once.
        throw AuthError(AuthErrorCode::kInternalError,
                        QStringLiteral("The account database could not be used: %1").arg(what));
    })) {
    ensurePrivateFile(path); // password hashes and session hashes live here
    m_db->open(path);
    m_db->exec("PRAGMA journal_mode=WAL");
    m_db->exec("PRAGMA foreign_keys=ON");
    // Taking the write lock first lets two processes that start together create the tables one
    // after the other. During construction this virtual call runs the version of this class, not
    // an override.
    transaction([this] { m_db->exec(kSchema); });
}

AuthDatabase::~AuthDatabase() = default;

void AuthDatabase::transaction(const std::function<void()>& fn) {
    // Immediate mode takes the write lock before fn reads anything, so a value read inside fn
    // cannot be changed by another process before fn writes it back. When fn throws, commit() is
    // skipped and the guard's destructor ends the transaction. Note that deleteAccount() starts a
    // transaction of its own, and a plain SQLite BEGIN does not nest.
    docstore::SqliteDatabase::Transaction transaction(
        *m_db, docstore::SqliteDatabase::Transaction::Mode::immediate);
    fn();
    transaction.commit();
}

// Needs m_db, which the protected constructor leaves empty; a subclass built that way must
// override the methods that use this macro.
#define VELMORA_STMT(sql) m_db->prepare(sql)

// The UNIQUE constraint on email means there is at most one row, so a single step() is enough.
std::optional<AuthDatabase::Account> AuthDatabase::accountByEmail(const QString& email) {
    auto stmt =
        VELMORA_STMT("SELECT " VELMORA_ACCOUNT_COLUMNS " FROM auth_accounts WHERE email = ?1");
    stmt.bind(1, email);
    if (stmt.step()) {
        return readAccount(stmt);
    }
    return std::nullopt;
}

std::optional<AuthDatabase::Account> AuthDatabase::accountByUid(const QString& uid) {
    auto stmt =
        VELMORA_STMT("SELECT " VELMORA_ACCOUNT_COLUMNS " FROM auth_accounts WHERE uid = ?1");
    stmt.bind(1, uid);
    if (stmt.step()) {
        return readAccount(stmt);
    }
    return std::nullopt;
}

// Leaves the check for a taken e-mail or uid to the table's constraints instead of looking first.
// Two processes that insert the same e-mail at once therefore cannot both succeed: one gets true,
// the other false.
bool AuthDatabase::insertAccount(const Account& account) {
    auto stmt = VELMORA_STMT("INSERT INTO auth_accounts (uid, email, password_hash, disabled, "
                             "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    stmt.bind(1, account.uid)
        .bind(2, account.email)
        .bindUtf8(3, account.passwordHash)
        .bind(4, qint64(account.disabled ? 1 : 0))
        .bind(5, account.createdAtMs)
        .bind(6, account.updatedAtMs);
    return stmt.runAllowingConstraint();
}

// Touches neither sessions nor reset tokens; ending those takes deleteSessionsOf() and
// deleteResetTokensOf(), best in the same transaction(). An unknown uid matches no row and changes
// nothing.
void AuthDatabase::updatePasswordHash(const QString& uid, const QByteArray& hash, qint64 nowMs) {
    auto stmt =
        VELMORA_STMT("UPDATE auth_accounts SET password_hash = ?2, updated_at = ?3 WHERE uid = ?1");
    stmt.bind(1, uid).bindUtf8(2, hash).bind(3, nowMs);
    stmt.run();
}

// Changes the flag and updated_at; the account's sessions stay in their table.
void AuthDatabase::setDisabled(const QString& uid, bool disabled, qint64 nowMs) {
    auto stmt =
        VELMORA_STMT("UPDATE auth_accounts SET disabled = ?2, updated_at = ?3 WHERE uid = ?1");
    stmt.bind(1, uid).bind(2, qint64(disabled ? 1 : 0)).bind(3, nowMs);
    stmt.run();
}

// Removes the dependent rows before the account they refer to, all in one transaction, so a
// failure halfway leaves the account whole. Queued messages and the failure count of the e-mail
// stay.
void AuthDatabase::deleteAccount(const QString& uid) {
    transaction([&] {
        auto sessions = VELMORA_STMT("DELETE FROM auth_sessions WHERE uid = ?1");
        sessions.bind(1, uid);
        sessions.run();
        deleteResetTokensOf(uid);
        auto account = VELMORA_STMT("DELETE FROM auth_accounts WHERE uid = ?1");
        account.bind(1, uid);
        account.run();
    });
}

QList<AuthDatabase::Account> AuthDatabase::accounts() {
    // The uid settles the order of accounts created in the same millisecond, so repeated calls
    // list them alike.
    auto stmt = VELMORA_STMT("SELECT " VELMORA_ACCOUNT_COLUMNS
                             " FROM auth_accounts ORDER BY created_at, uid");
    QList<Account> result;
    while (stmt.step()) {
        result.append(readAccount(stmt));
    }
    return result;
}

// The uid must belong to an existing account, because the foreign key rejects any other. A
// conflict here is an error, not a false result as in insertAccount().
void AuthDatabase::insertSession(const Session& session) {
    auto stmt = VELMORA_STMT("INSERT INTO auth_sessions (token_digest, uid, created_at, "
                             "last_auth_at) VALUES (?1, ?2, ?3, ?4)");
    stmt.bindUtf8(1, session.digest)
        .bind(2, session.uid)
        .bind(3, session.createdAtMs)
        .bind(4, session.lastAuthAtMs);
    stmt.run();
}

// Returns the session whatever its age; the two times are there for the caller to judge by.
std::optional<AuthDatabase::Session> AuthDatabase::session(const QByteArray& digest) {
    auto stmt = VELMORA_STMT("SELECT token_digest, uid, created_at, last_auth_at FROM "
                             "auth_sessions WHERE token_digest = ?1");
    stmt.bindUtf8(1, digest);
    if (!stmt.step()) {
        return std::nullopt;
    }
    Session session;
    session.digest = stmt.utf8(0);
    session.uid = stmt.text(1);
    session.createdAtMs = stmt.integer(2);
    session.lastAuthAtMs = stmt.integer(3);
    return session;
}

void AuthDatabase::setSessionAuthTime(const QByteArray& digest, qint64 nowMs) {
    auto stmt = VELMORA_STMT("UPDATE auth_sessions SET last_auth_at = ?2 WHERE token_digest = ?1");
    stmt.bindUtf8(1, digest).bind(2, nowMs);
    stmt.run();
}

void AuthDatabase::deleteSession(const QByteArray& digest) {
    auto stmt = VELMORA_STMT("DELETE FROM auth_sessions WHERE token_digest = ?1");
    stmt.bindUtf8(1, digest);
    stmt.run();
}

// With sessions A and B and keepDigest B, the statement deletes A and leaves B.
void AuthDatabase::deleteSessionsOf(const QString& uid, const QByteArray& keepDigest) {
    auto stmt = VELMORA_STMT("DELETE FROM auth_sessions WHERE uid = ?1 AND token_digest <> ?2");
    stmt.bind(1, uid).bindUtf8(2, keepDigest);
    stmt.run();
}

AuthDatabase::Attempts AuthDatabase::attempts(const QString& email) {
    auto stmt = VELMORA_STMT("SELECT failures, first_failure_at, locked_until FROM auth_attempts "
                             "WHERE email = ?1");
    stmt.bind(1, email);
    // An e-mail without a row yields the zeros of a fresh Attempts, the same as after
    // clearAttempts().
    Attempts result;
    if (stmt.step()) {
        result.failures = static_cast<int>(stmt.integer(0));
        result.firstFailureAtMs = stmt.integer(1);
        result.lockedUntilMs = stmt.integer(2);
    }
    return result;
}

// Replaces the stored values and adds nothing up: with 2 failures stored, saving 3 gives 3, not 5.
// A caller that reads with attempts(), counts up and saves should do so inside transaction(), or
// two processes can lose a failure.
void AuthDatabase::saveAttempts(const QString& email, const Attempts& attempts) {
    auto stmt = VELMORA_STMT(
        "INSERT INTO auth_attempts (email, failures, first_failure_at, locked_until) "
        "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(email) DO UPDATE SET failures = excluded.failures, "
        "first_failure_at = excluded.first_failure_at, locked_until = excluded.locked_until");
    stmt.bind(1, email)
        .bind(2, qint64(attempts.failures))
        .bind(3, attempts.firstFailureAtMs)
        .bind(4, attempts.lockedUntilMs);
    stmt.run();
}

void AuthDatabase::clearAttempts(const QString& email) {
    auto stmt = VELMORA_STMT("DELETE FROM auth_attempts WHERE email = ?1");
    stmt.bind(1, email);
    stmt.run();
}

void AuthDatabase::insertOutbox(const QString& kind, const QString& recipient, const QString& uid,
                                qint64 nowMs) {
    // Leaving sent_at out makes it NULL, which marks the message as unsent. With no row in
    // auth_outbox_attempts yet, it is due at once.
    auto stmt = VELMORA_STMT(
        "INSERT INTO auth_outbox (kind, recipient, uid, created_at) VALUES (?1, ?2, ?3, ?4)");
    stmt.bind(1, kind).bind(2, recipient).bind(3, uid).bind(4, nowMs);
    stmt.run();
}

namespace {

// The attempts table has a row just for messages that have failed, so the LEFT JOIN keeps the
// others and COALESCE turns their missing values into 0. The trailing space separates the clause
// that each user appends.
#define VELMORA_OUTBOX_SELECT                                                                      \
    "SELECT o.id, o.kind, o.recipient, o.uid, o.created_at, o.sent_at, "                           \
    "COALESCE(a.attempts, 0), COALESCE(a.next_attempt_at, 0) FROM auth_outbox o "                  \
    "LEFT JOIN auth_outbox_attempts a ON a.id = o.id "

QList<AuthDatabase::OutboxMessage> readOutbox(Statement& stmt) {
    QList<AuthDatabase::OutboxMessage> result;
    while (stmt.step()) {
        AuthDatabase::OutboxMessage message;
        message.id = stmt.integer(0);
        message.kind = stmt.text(1);
        message.recipient = stmt.text(2);
        message.uid = stmt.text(3);
        message.createdAtMs = stmt.integer(4);
        // NULL has to stay apart from 0, or an unsent message would look as if it had been sent at
        // the epoch.
        if (!stmt.isNull(5)) {
            message.sentAtMs = stmt.integer(5);
        }
        message.attempts = static_cast<int>(stmt.integer(6));
        message.nextAttemptAtMs = stmt.integer(7);
        result.append(message);
    }
    return result;
}

} // namespace

QList<AuthDatabase::OutboxMessage> AuthDatabase::outbox() {
    auto stmt = VELMORA_STMT(VELMORA_OUTBOX_SELECT "ORDER BY o.id");
    return readOutbox(stmt);
}

QList<AuthDatabase::OutboxMessage> AuthDatabase::dueOutbox(qint64 nowMs) {
    // A message whose next attempt is at 5000 is skipped at 4999 and returned at 5000. COALESCE is
    // needed in the condition too: comparing NULL is never true, so messages that have not failed
    // yet would be left out.
    auto stmt = VELMORA_STMT(VELMORA_OUTBOX_SELECT
                             "WHERE o.sent_at IS NULL AND COALESCE(a.next_attempt_at, 0) <= ?1 "
                             "ORDER BY o.id");
    stmt.bind(1, nowMs);
    return readOutbox(stmt);
}

#undef VELMORA_OUTBOX_SELECT

// The row stays as a record; a set sent_at is what takes it out of dueOutbox().
void AuthDatabase::markOutboxSent(qint64 id, qint64 nowMs) {
    auto stmt = VELMORA_STMT("UPDATE auth_outbox SET sent_at = ?2 WHERE id = ?1");
    stmt.bind(1, id).bind(2, nowMs);
    stmt.run();
}

// The count is the new total, worked out by the caller, not an increment. sent_at remains NULL, so
// the message comes up again once nextAttemptAtMs is reached.
void AuthDatabase::markOutboxFailed(qint64 id, int attempts, qint64 nextAttemptAtMs) {
    auto stmt = VELMORA_STMT(
        "INSERT INTO auth_outbox_attempts (id, attempts, next_attempt_at) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(id) DO UPDATE SET attempts = excluded.attempts, "
        "next_attempt_at = excluded.next_attempt_at");
    stmt.bind(1, id).bind(2, qint64(attempts)).bind(3, nextAttemptAtMs);
    stmt.run();
}

void AuthDatabase::insertResetToken(const ResetToken& token) {
    auto stmt = VELMORA_STMT("INSERT INTO auth_reset_tokens (token_digest, uid, created_at, "
                             "expires_at) VALUES (?1, ?2, ?3, ?4)");
    stmt.bindUtf8(1, token.digest)
        .bind(2, token.uid)
        .bind(3, token.createdAtMs)
        .bind(4, token.expiresAtMs);
    stmt.run();
}

// Expired tokens are returned as well, so the caller must compare expiresAtMs itself and can tell
// an expired token from an unknown one.
std::optional<AuthDatabase::ResetToken> AuthDatabase::resetToken(const QByteArray& digest) {
    auto stmt = VELMORA_STMT("SELECT token_digest, uid, created_at, expires_at FROM "
                             "auth_reset_tokens WHERE token_digest = ?1");
    stmt.bindUtf8(1, digest);
    if (!stmt.step()) {
        return std::nullopt;
    }
    // The values are matched by position, so they must follow the field order of ResetToken.
    return ResetToken{stmt.utf8(0), stmt.text(1), stmt.integer(2), stmt.integer(3)};
}

void AuthDatabase::deleteResetTokensOf(const QString& uid) {
    auto stmt = VELMORA_STMT("DELETE FROM auth_reset_tokens WHERE uid = ?1");
    stmt.bind(1, uid);
    stmt.run();
}

#undef VELMORA_STMT
#undef VELMORA_ACCOUNT_COLUMNS

} // namespace velmora::auth
