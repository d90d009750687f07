#pragma once

#include "platform/auth/auth_database.h"
#include "platform/auth/auth_service.h"
#include "platform/auth/session_store.h"

#include <QDateTime>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora::auth {

// Repeated failed sign-ins for one e-mail address (whether or not it has an account) lock it
// for a while: maxFailures failures within window lock it for lockout.
struct ThrottlePolicy {
    int maxFailures = 5;
    std::chrono::milliseconds window = std::chrono::minutes(15);
    std::chrono::milliseconds lockout = std::chrono::minutes(15);
};

struct LocalAuthOptions {
    // The application's SQLite database file (shared with the document store).
    QString databasePath;
    // Where the signed-in session of this OS user is kept between runs; null keeps it in
    // memory only (nothing survives the process).
    std::shared_ptr<SessionStore> sessionStore;
    ThrottlePolicy throttle;
    // How long after a sign-in or reauthenticate() a password may be changed.
    std::chrono::milliseconds recentLoginWindow = std::chrono::minutes(5);
    // Where the account tables are when not in databasePath (e.g. a server's PostgreSQL);
    // called once per instance.
    std::function<std::unique_ptr<AuthDatabase>()> openDatabase;
    // How long a password-reset link can be used.
    std::chrono::milliseconds resetTokenLifetime = std::chrono::hours(1);
};

struct AccountInfo {
    QString uid;
    QString email;
    bool disabled = false;
    QDateTime createdAt;
};

using OutboxMessage = AuthDatabase::OutboxMessage;

// Accounts kept in our own tables (auth_accounts, auth_sessions, auth_attempts, auth_outbox)
// of the application's SQLite file, through a connection of our own. Several processes may use
// the same file at once. Passwords are kept only as Argon2id hashes and session tokens only as
// BLAKE2b digests; the token itself goes to the SessionStore.
//
// A persisted session is checked against the database when the instance is created: a session
// that was ended, or an account that was disabled, starts signed out.
//
// Password-reset requests are queued in auth_outbox with the recipient and account; whoever
// delivers the queue (velmora-server's mailer) asks for a reset token when it writes the mail.
// Reset tokens are kept only as digests, expire after resetTokenLifetime and end with the first
// use or any password change of the account.
class LocalAuth final : public AuthService {
    Q_OBJECT

public:
    // Opens the database (creating the file and the account tables when missing) and restores
    // the persisted session. Fails with an AuthError (internal-error) when the file cannot be
    // used.
    explicit LocalAuth(LocalAuthOptions options, QObject* parent = nullptr);
    ~LocalAuth() override;

    // Options for the program's default instance: the session persisted in
    // FileSessionStore::defaultPath(databasePath).
    static LocalAuthOptions defaultOptions(const QString& databasePath);

    // Creates the account tables in the file when missing.
    static void initializeDatabase(const QString& databasePath);

    const LocalAuthOptions& options() const { return m_options; }

    std::optional<User> currentUser() const override { return m_current; }
    QCoro::Task<User> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<void> signOut() override;
    QCoro::Task<User> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<void> reauthenticate(QString email, QString password) override;
    QCoro::Task<void> updatePassword(QString newPassword) override;
    QCoro::Task<void> sendPasswordResetEmail(QString email) override;
    QCoro::Task<void> confirmPasswordReset(QString code, QString newPassword) override;
    QCoro::Task<void> deleteCurrentUser() override;
    std::unique_ptr<AuthService> secondaryInstance(const QString& name) override;

    // Operator operations (the operator's command line); they need no signed-in user.
    std::optional<AccountInfo> findAccount(const QString& email);
    QList<AccountInfo> accounts();
    // Sets a new password (same rules as for users), ends every session of the account and
    // lifts a sign-in lock. Fails with user-not-found for an unknown address.
    QCoro::Task<void> setPassword(QString email, QString newPassword);
    // A disabled account cannot sign in and its sessions end at once.
    void disableAccount(const QString& email);
    void enableAccount(const QString& email);
    // Queued messages, oldest first.
    QList<OutboxMessage> outbox();
    // Unsent messages whose next attempt is due now, and what became of an attempt.
    QList<OutboxMessage> dueOutbox();
    void markOutboxSent(qint64 id);
    void markOutboxFailed(qint64 id, int attempts, qint64 nextAttemptAtMs);

    // A new single-use reset token for the account (the token itself is not kept); nullopt
    // when the account is gone or disabled.
    std::optional<QByteArray> issuePasswordResetToken(const QString& uid);
    // Sets a new password (same rules as sign-up) with a token from issuePasswordResetToken,
    // ends every session of the account and every other reset token. Fails with
    // invalid-action-code for an unknown, used or superseded token and expired-action-code
    // for one past its lifetime.
    // Gives the account's uid.
    QCoro::Task<QString> redeemPasswordReset(QByteArray token, QString newPassword);

private:
    QCoro::Task<AuthDatabase::Account> verifyCredentials(QString normalizedEmail, QString password);
    void recordFailure(const QString& normalizedEmail);
    User requireCurrentUser() const;
    AuthDatabase::Session requireLiveSession();
    void startSession(const AuthDatabase::Account& account);
    void endLocalSession();
    void setCurrent(std::optional<User> user);
    AuthDatabase::Account requireAccount(const QString& email);
    void setDisabled(const QString& email, bool disabled);

    LocalAuthOptions m_options;
    QString m_name;
    std::unique_ptr<AuthDatabase> m_db;
    std::optional<User> m_current;
    QByteArray m_sessionDigest;
};

} // namespace velmora::auth
