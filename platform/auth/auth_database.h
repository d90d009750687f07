#pragma once

#include "platform/docstore/sqlite_database.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::auth {

// The account tables inside the application's SQLite database file (the document store owns
// the file; these tables are ours and nothing else reads them). One connection per instance,
// WAL journal, a busy timeout so that several processes can share the file. Times are
// milliseconds since the epoch. Failures raise AuthError with the code internal-error.
class AuthDatabase {
public:
    struct Account {
        QString uid;
        QString email;
        QByteArray passwordHash;
        bool disabled = false;
        qint64 createdAtMs = 0;
        qint64 updatedAtMs = 0;
    };

    struct Session {
        QByteArray digest;
        QString uid;
        qint64 createdAtMs = 0;
        qint64 lastAuthAtMs = 0;
    };

    struct Attempts {
        int failures = 0;
        qint64 firstFailureAtMs = 0;
        qint64 lockedUntilMs = 0;
    };

    struct OutboxMessage {
        qint64 id = 0;
        QString kind;
        QString recipient;
        QString uid;
        qint64 createdAtMs = 0;
        std::optional<qint64> sentAtMs;
        int attempts = 0; // failed deliveries so far
        qint64 nextAttemptAtMs = 0;
    };

    // A password-reset token, kept only as its digest.
    struct ResetToken {
        QByteArray digest;
        QString uid;
        qint64 createdAtMs = 0;
        qint64 expiresAtMs = 0;
    };

    // Opens (creating when missing) the file and the account tables.
    explicit AuthDatabase(const QString& path);
    virtual ~AuthDatabase();
    AuthDatabase(const AuthDatabase&) = delete;
    AuthDatabase& operator=(const AuthDatabase&) = delete;

    const QString& path() const { return m_path; }

    // Runs fn inside BEGIN IMMEDIATE ... COMMIT (rolled back when fn throws).
    virtual void transaction(const std::function<void()>& fn);

    virtual std::optional<Account> accountByEmail(const QString& email);
    virtual std::optional<Account> accountByUid(const QString& uid);
    // False when the e-mail (or the uid) is taken.
    virtual bool insertAccount(const Account& account);
    virtual void updatePasswordHash(const QString& uid, const QByteArray& hash, qint64 nowMs);
    virtual void setDisabled(const QString& uid, bool disabled, qint64 nowMs);
    // Deletes the account with its sessions.
    virtual void deleteAccount(const QString& uid);
    virtual QList<Account> accounts();

    virtual void insertSession(const Session& session);
    virtual std::optional<Session> session(const QByteArray& digest);
    virtual void setSessionAuthTime(const QByteArray& digest, qint64 nowMs);
    virtual void deleteSession(const QByteArray& digest);
    // Deletes every session of the account except the one with keepDigest (when not empty).
    virtual void deleteSessionsOf(const QString& uid, const QByteArray& keepDigest = {});

    virtual Attempts attempts(const QString& email);
    virtual void saveAttempts(const QString& email, const Attempts& attempts);
    virtual void clearAttempts(const QString& email);

    virtual void insertOutbox(const QString& kind, const QString& recipient, const QString& uid,
                              qint64 nowMs);
    virtual QList<OutboxMessage> outbox();
    // Unsent messages whose next delivery attempt is due at nowMs, oldest first.
    virtual QList<OutboxMessage> dueOutbox(qint64 nowMs);
    virtual void markOutboxSent(qint64 id, qint64 nowMs);
    virtual void markOutboxFailed(qint64 id, int attempts, qint64 nextAttemptAtMs);

    virtual void insertResetToken(const ResetToken& token);
    virtual std::optional<ResetToken> resetToken(const QByteArray& digest);
    // Every reset token of the account (after its password changed, or one was used).
    virtual void deleteResetTokensOf(const QString& uid);

protected:
    // For account tables kept elsewhere (another database): a subclass overrides every
    // operation above.
    explicit AuthDatabase(QString description, std::nullptr_t)
        : m_path(std::move(description)) {}

private:
    QString m_path;
    std::unique_ptr<docstore::SqliteDatabase> m_db;
};

} // namespace velmora::auth
