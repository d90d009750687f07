/*
 * Implements e-mail and password accounts over an AuthDatabase, keeping one signed-in user per
 * instance in m_current and the digest of its session in m_sessionDigest. Sign-in and sign-up end
 * in startSession, which writes the session row, hands the raw token to the session store and
 * announces the user. Signing out is endLocalSession followed by setCurrent(std::nullopt). Hashing
 * is awaited on the thread pool, so state read before a co_await may be stale after it;
 * reauthenticate, updatePassword and redeemPasswordReset check again for that reason.
 */
#include "platform/auth/local_auth.h"

#include "platform/auth/credential_rules.h"
#include "platform/auth/password_hash.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <utility>

namespace velmora::auth {

namespace {

constexpr auto kTag = "LocalAuth";
constexpr int kUidLength = 28;
constexpr auto kPasswordResetKind = "password-reset";

qint64 nowMs() {
    return Clock::instance().nowMs();
}

// Slow hashes run on the thread pool so the GUI thread stays responsive. The future is kept in
// a named variable: g++ 12 destroys temporaries of a co_await expression twice.
QCoro::Task<QByteArray> hashOffThread(QString password) {
    QFuture<std::optional<QByteArray>> future =
        QtConcurrent::run([password = std::move(password)]() -> std::optional<QByteArray> {
            // Whatever the hashing code throws becomes an empty optional on the worker and one
            // internal-error after the await, so callers have a single failure to handle.
            try {
                return crypto::hashPassword(password);
            } catch (...) {
                return std::nullopt;
            }
        });
    const std::optional<QByteArray> hash = co_await future;
    if (!hash) {
        throw AuthError(AuthErrorCode::kInternalError,
                        QStringLiteral("The password could not be protected."));
    }
    co_return *hash;
}

// Copies the fields meant for display; the password hash stays behind.
AccountInfo toInfo(const AuthDatabase::Account& account) {
    return AccountInfo{account.uid, account.email, account.disabled,
                       QDateTime::fromMSecsSinceEpoch(account.createdAtMs)};
}

} // namespace

// m_options is declared before m_db, so it is already filled when the database is opened from it;
// swapping the two members would break that. A saved token counts only if its digest leads to a
// session row whose account exists and is enabled. Otherwise the row, if there is one, and the
// saved token are both removed, so the next start finds nothing to restore.
LocalAuth::LocalAuth(LocalAuthOptions options, QObject* parent)
    : AuthService(parent)
    , m_options(std::move(options))
    , m_db(m_options.openDatabase ? m_options.openDatabase()
                                  : std::make_unique<AuthDatabase>(m_options.databasePath)) {
    if (!m_options.sessionStore) {
        return;
    }
    const auto token = m_options.sessionStore->load();
    if (!token) {
        return;
    }
    const QByteArray digest = crypto::tokenDigest(*token);
    const auto session = m_db->session(digest);
    const auto account = session ? m_db->accountByUid(session->uid) : std::nullopt;
    if (account && !account->disabled) {
        // Assigned directly instead of through setCurrent, so restoring a session emits no
        // authStateChanged.
        m_sessionDigest = digest;
        m_current = User{account->uid, account->email};
        return;
    }
    if (session) {
        m_db->deleteSession(digest);
    }
    m_options.sessionStore->clear();
    debugLog(QString::fromLatin1(kTag),
             QStringLiteral("The saved session is no longer valid; starting signed out."));
}

LocalAuth::~LocalAuth() = default;

LocalAuthOptions LocalAuth::defaultOptions(const QString& databasePath) {
    LocalAuthOptions options;
    options.databasePath = databasePath;
    options.sessionStore =
        std::make_shared<FileSessionStore>(FileSessionStore::defaultPath(databasePath));
    return options;
}

// Constructing the AuthDatabase does the work, so the object is dropped at once.
void LocalAuth::initializeDatabase(const QString& databasePath) {
    AuthDatabase database(databasePath);
}

// The new credentials are verified before the old session is touched, so a failed attempt leaves
// the current user signed in. An empty password is refused before verification and does not count
// towards a lock.
QCoro::Task<User> LocalAuth::signInWithEmailAndPassword(QString email, QString password) {
    const QString normalized = requireValidEmail(email);
    if (password.isEmpty()) {
        throw AuthError::fromCode(AuthErrorCode::kMissingPassword);
    }
    const AuthDatabase::Account account =
        co_await verifyCredentials(normalized, std::move(password));
    // This drops the old session but not m_current, which startSession replaces. Observers
    // therefore see one change from the old user to the new one, and none if both compare equal.
    if (m_current) {
        endLocalSession();
    }
    startSession(account);
    // A copy: g++ 12 moves from the operand of co_return even when it is not a local.
    User user = *m_current;
    co_return user;
}

QCoro::Task<void> LocalAuth::signOut() {
    if (m_current) {
        endLocalSession();
        setCurrent(std::nullopt);
    }
    co_return;
}

QCoro::Task<void> LocalAuth::deleteCurrentUser() {
    const User user = requireCurrentUser();
    // The account goes first: if this throws, the user is still signed in and the session is
    // intact.
    m_db->deleteAccount(user.uid);
    debugLog(QString::fromLatin1(kTag), QStringLiteral("Deleted account %1.").arg(user.uid));
    endLocalSession();
    setCurrent(std::nullopt);
    co_return;
}

QCoro::Task<User> LocalAuth::createUserWithEmailAndPassword(QString email, QString password) {
    const QString normalized = requireValidEmail(email);
    requireAcceptablePassword(password);
    // An early answer that spares the slow hash. It does not settle the matter, because another
    // process can take the address during the await; the insert loop below covers that.
    if (m_db->accountByEmail(normalized)) {
        throw AuthError::fromCode(AuthErrorCode::kEmailAlreadyInUse);
    }
    const QByteArray hash = co_await hashOffThread(std::move(password));
    AuthDatabase::Account account;
    account.email = normalized;
    account.passwordHash = hash;
    account.createdAtMs = account.updatedAtMs = nowMs();
    bool inserted = false;
    // A refused insert is read in two ways. If the address has an account by now, someone else
    // registered it first; otherwise the uid is taken to clash and the next round draws a new one.
    // After three refusals the caller gets internal-error.
    for (int attempt = 0; attempt < 3 && !inserted; ++attempt) {
        account.uid = crypto::randomId(kUidLength);
        inserted = m_db->insertAccount(account);
        if (!inserted && m_db->accountByEmail(normalized)) {
            throw AuthError::fromCode(AuthErrorCode::kEmailAlreadyInUse);
        }
    }
    if (!inserted) {
        throw AuthError::fromCode(AuthErrorCode::kInternalError);
    }
    debugLog(QString::fromLatin1(kTag), QStringLiteral("Created account %1.").arg(account.uid));
    if (m_current) {
        endLocalSession();
    }
    startSession(account);
    // A copy: g++ 12 moves from the operand of co_return even when it is not a local.
    User user = *m_current;
    co_return user;
}

QCoro::Task<void> LocalAuth::reauthenticate(QString email, QString password) {
    const User user = requireCurrentUser();
    const QString normalized = requireValidEmail(email);
    if (password.isEmpty()) {
        throw AuthError::fromCode(AuthErrorCode::kMissingPassword);
    }
    if (normalized != user.email) {
        throw AuthError::fromCode(AuthErrorCode::kUserMismatch);
    }
    // A session that was ended elsewhere signs this instance out here, before the slow password
    // check.
    requireLiveSession();
    const AuthDatabase::Account account =
        co_await verifyCredentials(normalized, std::move(password));
    // The user may have signed out or changed during the await. Without this test the new time
    // would be written to somebody else's session.
    if (!m_current || m_current->uid != account.uid) {
        throw AuthError::fromCode(AuthErrorCode::kUserMismatch);
    }
    m_db->setSessionAuthTime(m_sessionDigest, nowMs());
}

QCoro::Task<void> LocalAuth::updatePassword(QString newPassword) {
    const User user = requireCurrentUser();
    requireAcceptablePassword(newPassword);
    const AuthDatabase::Session session = requireLiveSession();
    // The limit itself still passes: with the default of five minutes, a sign-in 300000 ms ago is
    // recent enough and one 300001 ms ago needs reauthenticate() first.
    if (nowMs() - session.lastAuthAtMs > m_options.recentLoginWindow.count()) {
        throw AuthError::fromCode(AuthErrorCode::kRequiresRecentLogin);
    }
    const QByteArray hash = co_await hashOffThread(std::move(newPassword));
    if (!m_current || m_current->uid != user.uid) {
        throw AuthError::fromCode(AuthErrorCode::kNoCurrentUser);
    }
    // Read after the await, because the same user may have signed in again meanwhile and have a
    // new digest. This is the one session that outlives the change.
    const QByteArray keep = m_sessionDigest;
    // Done as one transaction, so the new hash is not stored while the account's old sessions and
    // reset tokens stay usable.
    m_db->transaction([&] {
        m_db->updatePasswordHash(user.uid, hash, nowMs());
        m_db->deleteSessionsOf(user.uid, keep);
        m_db->deleteResetTokensOf(user.uid);
        m_db->clearAttempts(user.email);
    });
    debugLog(QString::fromLatin1(kTag), QStringLiteral("Password changed for %1.").arg(user.uid));
}

QCoro::Task<void> LocalAuth::sendPasswordResetEmail(QString email) {
    const QString normalized = requireValidEmail(email);
    const auto account = m_db->accountByEmail(normalized);
    if (account && !account->disabled) {
        m_db->insertOutbox(QString::fromLatin1(kPasswordResetKind), normalized, account->uid,
                           nowMs());
    }
    // The same answer either way: the caller cannot tell whether the address has an account.
    debugLog(QString::fromLatin1(kTag), QStringLiteral("Password reset requested."));
    co_return;
}

// Everything but the session store is copied, so the new instance uses the same accounts, starts
// signed out, and leaves the saved session alone when it signs in or out. If openDatabase is set,
// the new instance calls it once more.
std::unique_ptr<AuthService> LocalAuth::secondaryInstance(const QString& name) {
    LocalAuthOptions options = m_options;
    options.sessionStore = nullptr;
    auto instance = std::make_unique<LocalAuth>(std::move(options));
    instance->setObjectName(name);
    return instance;
}

std::optional<AccountInfo> LocalAuth::findAccount(const QString& email) {
    // The address is normalised but not validated, so a malformed one gives nullopt like an
    // unknown one and no invalid-email error.
    const auto account = m_db->accountByEmail(normalizeEmail(email));
    if (!account) {
        return std::nullopt;
    }
    return toInfo(*account);
}

QList<AccountInfo> LocalAuth::accounts() {
    QList<AccountInfo> result;
    for (const auto& account : m_db->accounts()) {
        result.append(toInfo(account));
    }
    return result;
}

// The account is looked up before hashing, so an unknown address fails without that cost, and
// later steps go by uid. Unlike updatePassword this spares no session: if this very instance is
// signed in to the account, it signs out as well.
QCoro::Task<void> LocalAuth::setPassword(QString email, QString newPassword) {
    const QString normalized = requireValidEmail(email);
    requireAcceptablePassword(newPassword);
    const QString uid = requireAccount(normalized).uid;
    const QByteArray hash = co_await hashOffThread(std::move(newPassword));
    m_db->transaction([&] {
        m_db->updatePasswordHash(uid, hash, nowMs());
        m_db->deleteSessionsOf(uid);
        m_db->deleteResetTokensOf(uid);
        m_db->clearAttempts(normalized);
    });
    if (m_current && m_current->uid == uid) {
        endLocalSession();
        setCurrent(std::nullopt);
    }
    debugLog(QString::fromLatin1(kTag), QStringLiteral("Password reset for %1.").arg(uid));
}

void LocalAuth::disableAccount(const QString& email) {
    setDisabled(email, true);
}

void LocalAuth::enableAccount(const QString& email) {
    setDisabled(email, false);
}

QList<OutboxMessage> LocalAuth::outbox() {
    return m_db->outbox();
}

QList<OutboxMessage> LocalAuth::dueOutbox() {
    return m_db->dueOutbox(nowMs());
}

void LocalAuth::markOutboxSent(qint64 id) {
    m_db->markOutboxSent(id, nowMs());
}

void LocalAuth::markOutboxFailed(qint64 id, int attempts, qint64 nextAttemptAtMs) {
    m_db->markOutboxFailed(id, attempts, nextAttemptAtMs);
}

// Only the digest is stored, so the returned value is the one chance to get the token. Earlier
// tokens of the account are not deleted here; they end when one is redeemed, the password changes
// or their time runs out.
std::optional<QByteArray> LocalAuth::issuePasswordResetToken(const QString& uid) {
    const auto account = m_db->accountByUid(uid);
    if (!account || account->disabled) {
        return std::nullopt;
    }
    const QByteArray token = crypto::randomToken();
    AuthDatabase::ResetToken stored;
    stored.digest = crypto::tokenDigest(token);
    stored.uid = uid;
    stored.createdAtMs = nowMs();
    stored.expiresAtMs = stored.createdAtMs + m_options.resetTokenLifetime.count();
    m_db->insertResetToken(stored);
    return token;
}

QCoro::Task<void> LocalAuth::confirmPasswordReset(QString code, QString newPassword) {
    co_await redeemPasswordReset(code.toLatin1(), std::move(newPassword));
}

// The password rules come first, so a rejected password leaves the token usable. Unknown and
// expired tokens are then refused before any time goes into hashing.
QCoro::Task<QString> LocalAuth::redeemPasswordReset(QByteArray token, QString newPassword) {
    requireAcceptablePassword(newPassword);
    const QByteArray digest = crypto::tokenDigest(token.trimmed());
    const auto stored = m_db->resetToken(digest);
    if (!stored) {
        throw AuthError::fromCode(AuthErrorCode::kInvalidActionCode);
    }
    // A token is refused from its expiry instant on: with the default hour, one made at 0 ms fails
    // at exactly 3600000 ms.
    if (stored->expiresAtMs <= nowMs()) {
        throw AuthError::fromCode(AuthErrorCode::kExpiredActionCode);
    }
    const QByteArray hash = co_await hashOffThread(std::move(newPassword));
    bool redeemed = false;
    QString uid;
    m_db->transaction([&] {
        // Checked again inside the transaction: a second redeem of the same token, or a
        // password change, may have happened while the hash was computed.
        const auto current = m_db->resetToken(digest);
        const auto account = current ? m_db->accountByUid(current->uid) : std::nullopt;
        if (!current || !account || account->disabled || current->expiresAtMs <= nowMs()) {
            // Leaves redeemed false with nothing written, so the caller gets invalid-action-code,
            // even when the token ran out during the hash.
            return;
        }
        uid = account->uid;
        m_db->updatePasswordHash(uid, hash, nowMs());
        m_db->deleteSessionsOf(uid);
        // Removes the token being redeemed along with its siblings, which is what makes it
        // single-use.
        m_db->deleteResetTokensOf(uid);
        m_db->clearAttempts(account->email);
        redeemed = true;
    });
    if (!redeemed) {
        throw AuthError::fromCode(AuthErrorCode::kInvalidActionCode);
    }
    if (m_current && m_current->uid == uid) {
        endLocalSession();
        setCurrent(std::nullopt);
    }
    debugLog(QString::fromLatin1(kTag), QStringLiteral("Password reset by link for %1.").arg(uid));
    co_return uid;
}

// Enabling brings back no session; the user has to sign in again. Other instances notice a
// disabling at their next requireLiveSession, where the deleted row makes the error
// user-token-expired and not user-disabled.
void LocalAuth::setDisabled(const QString& email, bool disabled) {
    const AuthDatabase::Account account = requireAccount(normalizeEmail(email));
    m_db->transaction([&] {
        m_db->setDisabled(account.uid, disabled, nowMs());
        if (disabled) {
            m_db->deleteSessionsOf(account.uid);
        }
    });
    if (disabled && m_current && m_current->uid == account.uid) {
        endLocalSession();
        setCurrent(std::nullopt);
    }
}

AuthDatabase::Account LocalAuth::requireAccount(const QString& normalizedEmail) {
    auto account = m_db->accountByEmail(normalizedEmail);
    if (!account) {
        throw AuthError::fromCode(AuthErrorCode::kUserNotFound);
    }
    return *account;
}

QCoro::Task<AuthDatabase::Account> LocalAuth::verifyCredentials(QString normalizedEmail,
                                                                QString password) {
    // A locked address is refused even with the right password. The refused try is not recorded,
    // so it does not prolong the lock.
    if (m_db->attempts(normalizedEmail).lockedUntilMs > nowMs()) {
        throw AuthError::fromCode(AuthErrorCode::kTooManyRequests);
    }
    const auto account = m_db->accountByEmail(normalizedEmail);
    // A missing account is checked against a decoy hash, so that it takes as long as a wrong
    // password and the two cannot be told apart.
    QFuture<bool> future = QtConcurrent::run(
        [hash = account ? account->passwordHash : QByteArray(), password = std::move(password)] {
            try {
                if (hash.isEmpty()) {
                    crypto::verifyPassword(password, crypto::decoyHash());
                    return false;
                }
                return crypto::verifyPassword(password, hash);
            } catch (...) {
                return false;
            }
        });
    const bool matches = co_await future;
    if (!matches) {
        recordFailure(normalizedEmail);
        throw AuthError::fromCode(AuthErrorCode::kInvalidCredential);
    }
    // A match implies that the account exists, because the empty hash passed for a missing one
    // makes the worker return false. The uses of account below depend on that.
    m_db->clearAttempts(normalizedEmail);
    // Tested only after the password matched, so somebody without the password cannot learn that
    // the account is disabled.
    if (account->disabled) {
        throw AuthError::fromCode(AuthErrorCode::kUserDisabled);
    }
    co_return *account;
}

// Counting and saving share a transaction because other processes may be recording failures for
// the same address.
void LocalAuth::recordFailure(const QString& normalizedEmail) {
    const ThrottlePolicy& policy = m_options.throttle;
    m_db->transaction([&] {
        const qint64 now = nowMs();
        AuthDatabase::Attempts attempts = m_db->attempts(normalizedEmail);
        // The window starts at the first failure and does not slide. With the defaults, failures
        // at minutes 0, 4, 8 and 12 count to four; a fifth at minute 14 locks until minute 29,
        // while one at minute 16 would open a new window with a count of one.
        if (attempts.failures == 0 || now - attempts.firstFailureAtMs > policy.window.count()) {
            attempts.failures = 0;
            attempts.firstFailureAtMs = now;
        }
        attempts.failures += 1;
        if (attempts.failures >= policy.maxFailures) {
            // Starting again from zero means that a full set of failures is needed for the next
            // lock.
            attempts.failures = 0;
            attempts.lockedUntilMs = now + policy.lockout.count();
            debugLog(QString::fromLatin1(kTag),
                     QStringLiteral("Sign-in locked after repeated failures."));
        }
        m_db->saveAttempts(normalizedEmail, attempts);
    });
}

User LocalAuth::requireCurrentUser() const {
    if (!m_current) {
        throw AuthError::fromCode(AuthErrorCode::kNoCurrentUser);
    }
    return *m_current;
}

// Signs this instance out before throwing if its session row or account is gone or the account is
// disabled. This is how it learns of changes made by other instances.
AuthDatabase::Session LocalAuth::requireLiveSession() {
    const auto session = m_db->session(m_sessionDigest);
    const auto account = session ? m_db->accountByUid(session->uid) : std::nullopt;
    if (session && account && !account->disabled) {
        return *session;
    }
    endLocalSession();
    setCurrent(std::nullopt);
    throw AuthError::fromCode(account && account->disabled ? AuthErrorCode::kUserDisabled
                                                           : AuthErrorCode::kUserTokenExpired);
}

void LocalAuth::startSession(const AuthDatabase::Account& account) {
    const QByteArray token = crypto::randomToken();
    AuthDatabase::Session session;
    session.digest = crypto::tokenDigest(token);
    session.uid = account.uid;
    session.createdAtMs = session.lastAuthAtMs = nowMs();
    m_db->insertSession(session);
    if (m_options.sessionStore) {
        // The row is written before the token is saved. If saving fails, the row is taken back and
        // the error passed on, so no session remains whose token nobody holds.
        try {
            m_options.sessionStore->save(token);
        } catch (...) {
            m_db->deleteSession(session.digest);
            throw;
        }
    }
    m_sessionDigest = session.digest;
    setCurrent(User{account.uid, account.email});
}

// The digest is emptied before the delete, so even a failed delete leaves this instance without a
// session. Standard exceptions from the database are logged and a failing store is ignored, which
// lets the sign-out go on. m_current is untouched, so callers must follow with setCurrent or
// startSession.
void LocalAuth::endLocalSession() {
    const QByteArray digest = std::exchange(m_sessionDigest, {});
    try {
        if (!digest.isEmpty()) {
            m_db->deleteSession(digest);
        }
    } catch (const std::exception& error) {
        debugLog(QString::fromLatin1(kTag),
                 QStringLiteral("Could not end the stored session: %1").arg(errorMessage(error)));
    }
    if (m_options.sessionStore) {
        try {
            m_options.sessionStore->clear();
        } catch (...) {
        }
    }
}

void LocalAuth::setCurrent(std::optional<User> user) {
    if (m_current == user) {
        return;
    }
    // Set before the signal, so a slot that calls currentUser() already sees the new value.
    m_current = std::move(user);
    Q_EMIT authStateChanged(m_current);
}

} // namespace velmora::auth
