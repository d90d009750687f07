/*
 * Keeps accounts, sessions, failure counts per email, outgoing messages and reset tokens in
 * PostgreSQL. postgresAuthOptions() opens the connection and creates the tables, then returns
 * options whose openDatabase wraps that same connection in a new PostgresAuthDatabase at each
 * call. Its data methods bind their arguments, run one statement and map result columns to fields
 * by position. As the connection is shared, so is its transaction: statements made through one of
 * these databases fall inside a transaction begun through another. PgConnection takes no lock, so
 * its users have to take turns.
 */
#include "server/postgres_accounts.h"

#include "platform/auth/auth_database.h"
#include "platform/auth/auth_error.h"
#include "server/pg_connection.h"

namespace velmora::server {

using auth::AuthDatabase;
using P = PgConnection;

namespace {

// Runs at every postgresAuthOptions() call, so each statement has to tolerate objects that exist;
// editing a column here does not change a table already created. Numbers and flags are BIGINT
// because Result::integer() reads anything but 8 bytes as 0. Tables come before those that
// reference them. auth_outbox.uid and auth_attempts.email have no foreign key, so their rows do
// not depend on an account.
constexpr const char* kAccountSchema = R"sql(
CREATE TABLE IF NOT EXISTS auth_accounts (
    uid TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_hash BYTEA NOT NULL,
    disabled BIGINT NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_sessions (
    token_digest BYTEA PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES auth_accounts(uid) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    last_auth_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS auth_sessions_uid ON auth_sessions (uid);
CREATE TABLE IF NOT EXISTS auth_attempts (
    email TEXT PRIMARY KEY,
    failures BIGINT NOT NULL,
    first_failure_at BIGINT NOT NULL,
    locked_until BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_outbox (
    id BIGSERIAL PRIMARY KEY,
    kind TEXT NOT NULL,
    recipient TEXT NOT NULL,
    uid TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    sent_at BIGINT
);
CREATE TABLE IF NOT EXISTS auth_outbox_attempts (
    id BIGINT PRIMARY KEY REFERENCES auth_outbox(id) ON DELETE CASCADE,
    attempts BIGINT NOT NULL,
    next_attempt_at BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_reset_tokens (
    token_digest BYTEA PRIMARY KEY,
    uid TEXT NOT NULL REFERENCES auth_accounts(uid) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS auth_reset_tokens_uid ON auth_reset_tokens (uid);
)sql";

// The order is a contract with readAccount(), which reads columns 0 to 5 by position.
constexpr const char* kAccountColumns =
    "uid, email, password_hash, disabled, created_at, updated_at";

AuthDatabase::Account readAccount(const P::Result& r, int row) {
    AuthDatabase::Account a;
    a.uid = r.text(row, 0);
    a.email = r.text(row, 1);
    a.passwordHash = r.bytes(row, 2);
    a.disabled = r.integer(row, 3) != 0;
    a.createdAtMs = r.integer(row, 4);
    a.updatedAtMs = r.integer(row, 5);
    return a;
}

// The result is a temporary: callers take its constData() in the same expression as exec(), which
// keeps the text alive until the statement has run. rest holds SQL with placeholders; values are
// bound separately.
QByteArray select(const char* rest) {
    return QByteArray("SELECT ") + kAccountColumns + " FROM auth_accounts " + rest;
}

// The LEFT JOIN keeps messages without a row in auth_outbox_attempts, and COALESCE gives them 0
// attempts and a next attempt at 0, that is, due at once.
QByteArray outboxSelect(const char* rest) {
    return QByteArray("SELECT o.id, o.kind, o.recipient, o.uid, o.created_at, o.sent_at, "
                      "COALESCE(a.attempts, 0), COALESCE(a.next_attempt_at, 0) FROM auth_outbox "
                      "o LEFT JOIN auth_outbox_attempts a ON a.id = o.id ") +
           rest;
}

QList<AuthDatabase::OutboxMessage> readOutbox(const P::Result& r) {
    QList<AuthDatabase::OutboxMessage> out;
    for (int i = 0; i < r.rows(); ++i) {
        AuthDatabase::OutboxMessage m;
        m.id = r.integer(i, 0);
        m.kind = r.text(i, 1);
        m.recipient = r.text(i, 2);
        m.uid = r.text(i, 3);
        m.createdAtMs = r.integer(i, 4);
        // integer() would turn NULL into 0, so sentAtMs is set only when there is a time;
        // otherwise it keeps its initial state.
        if (!r.isNull(i, 5)) {
            m.sentAtMs = r.integer(i, 5);
        }
        m.attempts = static_cast<int>(r.integer(i, 6));
        m.nextAttemptAtMs = r.integer(i, 7);
        out.append(m);
    }
    return out;
}

// The account tables of LocalAuth, in PostgreSQL.
class PostgresAuthDatabase final : public AuthDatabase {
public:
    explicit PostgresAuthDatabase(std::shared_ptr<PgConnection> db)
        : AuthDatabase(QStringLiteral("PostgreSQL"), nullptr)
        , m_db(std::move(db)) {}

    void transaction(const std::function<void()>& fn) override { m_db->transaction(fn); }

    std::optional<Account> accountByEmail(const QString& email) override {
        const P::Result r = m_db->exec(select("WHERE email = $1").constData(), {P::text(email)});
        return r.rows() ? std::optional(readAccount(r, 0)) : std::nullopt;
    }

    std::optional<Account> accountByUid(const QString& uid) override {
        const P::Result r = m_db->exec(select("WHERE uid = $1").constData(), {P::text(uid)});
        return r.rows() ? std::optional(readAccount(r, 0)) : std::nullopt;
    }

    bool insertAccount(const Account& a) override {
        // ON CONFLICT without a target covers both the uid key and the unique email. A clash
        // inserts 0 rows and returns false instead of raising an error, which would abort a
        // surrounding transaction.
        const P::Result r = m_db->exec(
            "INSERT INTO auth_accounts (uid, email, password_hash, disabled, created_at, "
            "updated_at) VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
            {P::text(a.uid), P::text(a.email), P::bytes(a.passwordHash),
             P::integer(a.disabled ? 1 : 0), P::integer(a.createdAtMs), P::integer(a.updatedAtMs)});
        return r.affectedRows() == 1;
    }

    // An unknown uid matches no row and passes silently. Sessions and reset tokens are left alone;
    // ending them takes separate calls.
    void updatePasswordHash(const QString& uid, const QByteArray& hash, qint64 nowMs) override {
        m_db->exec("UPDATE auth_accounts SET password_hash = $2, updated_at = $3 WHERE uid = $1",
                   {P::text(uid), P::bytes(hash), P::integer(nowMs)});
    }

    void setDisabled(const QString& uid, bool disabled, qint64 nowMs) override {
        m_db->exec("UPDATE auth_accounts SET disabled = $2, updated_at = $3 WHERE uid = $1",
                   {P::text(uid), P::integer(disabled ? 1 : 0), P::integer(nowMs)});
    }

    // Reset tokens cascade too. Outbox messages and the attempts row for the email stay.
    void deleteAccount(const QString& uid) override {
        // The sessions go with the account (ON DELETE CASCADE).
        m_db->exec("DELETE FROM auth_accounts WHERE uid = $1", {P::text(uid)});
    }

    QList<Account> accounts() override {
        const P::Result r = m_db->exec(select("ORDER BY created_at, uid").constData());
        QList<Account> out;
        for (int i = 0; i < r.rows(); ++i) {
            out.append(readAccount(r, i));
        }
        return out;
    }

    // Needs an existing account: the foreign key rejects an unknown uid and the primary key a
    // repeated digest, and both reach the caller as AuthError.
    void insertSession(const Session& s) override {
        m_db->exec("INSERT INTO auth_sessions (token_digest, uid, created_at, last_auth_at) "
                   "VALUES ($1, $2, $3, $4)",
                   {P::bytes(s.digest), P::text(s.uid), P::integer(s.createdAtMs),
                    P::integer(s.lastAuthAtMs)});
    }

    std::optional<Session> session(const QByteArray& digest) override {
        const P::Result r = m_db->exec("SELECT token_digest, uid, created_at, last_auth_at FROM "
                                       "auth_sessions WHERE token_digest = $1",
                                       {P::bytes(digest)});
        if (!r.rows()) {
            return std::nullopt;
        }
        return Session{r.bytes(0, 0), r.text(0, 1), r.integer(0, 2), r.integer(0, 3)};
    }

    void setSessionAuthTime(const QByteArray& digest, qint64 nowMs) override {
        m_db->exec("UPDATE auth_sessions SET last_auth_at = $2 WHERE token_digest = $1",
                   {P::bytes(digest), P::integer(nowMs)});
    }

    void deleteSession(const QByteArray& digest) override {
        m_db->exec("DELETE FROM auth_sessions WHERE token_digest = $1", {P::bytes(digest)});
    }

    // An empty keepDigest is bound as an empty bytea, which differs from every non-empty digest,
    // so all such sessions of the uid go. As NULL it would make <> yield NULL and delete nothing.
    void deleteSessionsOf(const QString& uid, const QByteArray& keepDigest) override {
        m_db->exec("DELETE FROM auth_sessions WHERE uid = $1 AND token_digest <> $2",
                   {P::text(uid), P::bytes(keepDigest)});
    }

    Attempts attempts(const QString& email) override {
        const P::Result r = m_db->exec(
            "SELECT failures, first_failure_at, locked_until FROM auth_attempts WHERE email = $1",
            {P::text(email)});
        Attempts a;
        if (r.rows()) {
            a.failures = static_cast<int>(r.integer(0, 0));
            a.firstFailureAtMs = r.integer(0, 1);
            a.lockedUntilMs = r.integer(0, 2);
        }
        return a;
    }

    // Writes the totals it is given and does not add to the row: with 3 failures stored, saving 4
    // leaves 4. The caller has to work out the new values, starting from attempts().
    void saveAttempts(const QString& email, const Attempts& a) override {
        m_db->exec("INSERT INTO auth_attempts (email, failures, first_failure_at, locked_until) "
                   "VALUES ($1, $2, $3, $4) ON CONFLICT (email) DO UPDATE SET failures = "
                   "excluded.failures, first_failure_at = excluded.first_failure_at, "
                   "locked_until = excluded.locked_until",
                   {P::text(email), P::integer(a.failures), P::integer(a.firstFailureAtMs),
                    P::integer(a.lockedUntilMs)});
    }

    void clearAttempts(const QString& email) override {
        m_db->exec("DELETE FROM auth_attempts WHERE email = $1", {P::text(email)});
    }

    // sent_at stays NULL and no attempts row is made, so dueOutbox() can return the message
    // straight away.
    void insertOutbox(const QString& kind, const QString& recipient, const QString& uid,
                      qint64 nowMs) override {
        m_db->exec("INSERT INTO auth_outbox (kind, recipient, uid, created_at) VALUES ($1, $2, "
                   "$3, $4)",
                   {P::text(kind), P::text(recipient), P::text(uid), P::integer(nowMs)});
    }

    QList<OutboxMessage> outbox() override {
        return readOutbox(m_db->exec(outboxSelect("ORDER BY o.id").constData()));
    }

    // A message put off until 5000 is left out at 4999 and returned at 5000. Sorting by id keeps
    // the order in which the ids were handed out.
    QList<OutboxMessage> dueOutbox(qint64 nowMs) override {
        return readOutbox(m_db->exec(
            outboxSelect("WHERE o.sent_at IS NULL AND COALESCE(a.next_attempt_at, 0) <= $1 "
                         "ORDER BY o.id")
                .constData(),
            {P::integer(nowMs)}));
    }

    // Takes the message out of dueOutbox(), while outbox() still lists it.
    void markOutboxSent(qint64 id, qint64 nowMs) override {
        m_db->exec("UPDATE auth_outbox SET sent_at = $2 WHERE id = $1",
                   {P::integer(id), P::integer(nowMs)});
    }

    // The first failure inserts the row and later ones overwrite it; attempts is the total so far,
    // not a step. The foreign key needs id to exist in auth_outbox.
    void markOutboxFailed(qint64 id, int attempts, qint64 nextAttemptAtMs) override {
        m_db->exec("INSERT INTO auth_outbox_attempts (id, attempts, next_attempt_at) VALUES ($1, "
                   "$2, $3) ON CONFLICT (id) DO UPDATE SET attempts = excluded.attempts, "
                   "next_attempt_at = excluded.next_attempt_at",
                   {P::integer(id), P::integer(attempts), P::integer(nextAttemptAtMs)});
    }

    void insertResetToken(const ResetToken& t) override {
        m_db->exec("INSERT INTO auth_reset_tokens (token_digest, uid, created_at, expires_at) "
                   "VALUES ($1, $2, $3, $4)",
                   {P::bytes(t.digest), P::text(t.uid), P::integer(t.createdAtMs),
                    P::integer(t.expiresAtMs)});
    }

    // Expiry is not judged here: a token past expiresAtMs is returned like any other, and
    // comparing the time is left to the caller.
    std::optional<ResetToken> resetToken(const QByteArray& digest) override {
        const P::Result r = m_db->exec("SELECT token_digest, uid, created_at, expires_at FROM "
                                       "auth_reset_tokens WHERE token_digest = $1",
                                       {P::bytes(digest)});
        if (!r.rows()) {
            return std::nullopt;
        }
        return ResetToken{r.bytes(0, 0), r.text(0, 1), r.integer(0, 2), r.integer(0, 3)};
    }

    void deleteResetTokensOf(const QString& uid) override {
        m_db->exec("DELETE FROM auth_reset_tokens WHERE uid = $1", {P::text(uid)});
    }

private:
    std::shared_ptr<PgConnection> m_db;
};

} // namespace

auth::LocalAuthOptions postgresAuthOptions(const QString& connectionString) {
    auto db = std::make_shared<PgConnection>(
        connectionString, [](const QString& message, const QString&) {
            // The SQLSTATE is dropped and every failure gets the same error code, so only the
            // message tells a constraint violation from a lost connection.
            throw auth::AuthError(
                QString::fromLatin1(auth::AuthErrorCode::kInternalError),
                QStringLiteral("The account database could not be used: %1").arg(message));
        });
    // Connection and schema errors surface as AuthError in this function, before any options are
    // returned.
    db->execScript(kAccountSchema);
    auth::LocalAuthOptions options;
    options.openDatabase = [db] { return std::make_unique<PostgresAuthDatabase>(db); };
    return options;
}

} // namespace velmora::server
