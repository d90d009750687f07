/*
 * Builds accounts services that share one open SQLite database. The factory prepares the tables
 * and opens the database once, then gives each service its own session store and a way to obtain a
 * forwarding view of that database. The views carry no account data of their own, so a change made
 * through one service is visible to the others at once.
 */
#include "server/account_backend.h"

#include "platform/auth/auth_database.h"
#include "platform/auth/local_auth.h"

namespace velmora::server {

namespace {

// One instance's view of the server's single accounts connection: every connection's
// accounts service works through it, so the server holds one SQLite connection however many
// devices are connected.
class SharedAuthDatabase final : public auth::AuthDatabase {
public:
    // The base class is initialized before m_db, so db->path() is read before db is moved from.
    // The pointer is dereferenced here and must not be null.
    explicit SharedAuthDatabase(std::shared_ptr<AuthDatabase> db)
        : AuthDatabase(db->path(), nullptr)
        , m_db(std::move(db)) {}

    // The statements that fn runs through this view reach the same m_db, and so take part in the
    // transaction opened there. A virtual method added to AuthDatabase needs a forward here too,
    // or the base version would run on this object instead.
    void transaction(const std::function<void()>& fn) override { m_db->transaction(fn); }
    std::optional<Account> accountByEmail(const QString& email) override {
        return m_db->accountByEmail(email);
    }
    std::optional<Account> accountByUid(const QString& uid) override {
        return m_db->accountByUid(uid);
    }
    bool insertAccount(const Account& account) override { return m_db->insertAccount(account); }
    void updatePasswordHash(const QString& uid, const QByteArray& hash, qint64 nowMs) override {
        m_db->updatePasswordHash(uid, hash, nowMs);
    }
    void setDisabled(const QString& uid, bool disabled, qint64 nowMs) override {
        m_db->setDisabled(uid, disabled, nowMs);
    }
    void deleteAccount(const QString& uid) override { m_db->deleteAccount(uid); }
    QList<Account> accounts() override { return m_db->accounts(); }
    void insertSession(const Session& session) override { m_db->insertSession(session); }
    std::optional<Session> session(const QByteArray& digest) override {
        return m_db->session(digest);
    }
    void setSessionAuthTime(const QByteArray& digest, qint64 nowMs) override {
        m_db->setSessionAuthTime(digest, nowMs);
    }
    void deleteSession(const QByteArray& digest) override { m_db->deleteSession(digest); }
    void deleteSessionsOf(const QString& uid, const QByteArray& keepDigest) override {
        m_db->deleteSessionsOf(uid, keepDigest);
    }
    Attempts attempts(const QString& email) override { return m_db->attempts(email); }
    void saveAttempts(const QString& email, const Attempts& attempts) override {
        m_db->saveAttempts(email, attempts);
    }
    void clearAttempts(const QString& email) override { m_db->clearAttempts(email); }
    void insertOutbox(const QString& kind, const QString& recipient, const QString& uid,
                      qint64 nowMs) override {
        m_db->insertOutbox(kind, recipient, uid, nowMs);
    }
    QList<OutboxMessage> outbox() override { return m_db->outbox(); }
    QList<OutboxMessage> dueOutbox(qint64 nowMs) override { return m_db->dueOutbox(nowMs); }
    void markOutboxSent(qint64 id, qint64 nowMs) override { m_db->markOutboxSent(id, nowMs); }
    void markOutboxFailed(qint64 id, int attempts, qint64 nextAttemptAtMs) override {
        m_db->markOutboxFailed(id, attempts, nextAttemptAtMs);
    }
    void insertResetToken(const ResetToken& token) override { m_db->insertResetToken(token); }
    std::optional<ResetToken> resetToken(const QByteArray& digest) override {
        return m_db->resetToken(digest);
    }
    void deleteResetTokensOf(const QString& uid) override { m_db->deleteResetTokensOf(uid); }

private:
    // Shared ownership keeps the database open until the factory and the last view are gone.
    std::shared_ptr<AuthDatabase> m_db;
};

} // namespace

AccountFactory sqliteAccounts(const QString& databasePath) {
    // Runs once when the factory is made, before the shared database is opened, and not again for
    // each service.
    auth::LocalAuth::initializeDatabase(databasePath);
    auto shared = std::make_shared<auth::AuthDatabase>(databasePath);
    // Captures by value, because the factory is called long after this function has returned.
    return [databasePath, shared](std::shared_ptr<auth::SessionStore> session) {
        auth::LocalAuthOptions options;
        options.databasePath = databasePath;
        options.sessionStore = std::move(session);
        // A service wants to own its database object, so it gets a fresh view; destroying the view
        // leaves the shared database open for the others.
        options.openDatabase = [shared] { return std::make_unique<SharedAuthDatabase>(shared); };
        return std::make_unique<auth::LocalAuth>(std::move(options));
    };
}

} // namespace velmora::server
