#pragma once

#include "platform/auth/auth_error.h"
#include "platform/auth/user.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::auth {

// A live subscription to the authentication state; unsubscribes when destroyed.
class AuthStateSubscription {
public:
    AuthStateSubscription() = default;
    explicit AuthStateSubscription(QMetaObject::Connection connection);
    AuthStateSubscription(AuthStateSubscription&& other) noexcept;
    AuthStateSubscription& operator=(AuthStateSubscription&& other) noexcept;
    AuthStateSubscription(const AuthStateSubscription&) = delete;
    AuthStateSubscription& operator=(const AuthStateSubscription&) = delete;
    ~AuthStateSubscription();

    void cancel();

private:
    QMetaObject::Connection m_connection;
};

// E-mail and password accounts. One instance is the process-wide default (Auth::instance());
// further instances (secondaryInstance()) work on the same accounts with their own signed-in
// user, which is how an admin creates an account for someone else without being signed out.
//
// Threading: an instance lives on one thread (the GUI thread) and is used only there; its tasks
// continue on that thread. It must outlive the tasks it started.
//
// Errors are AuthError with the codes of AuthErrorCode. Signing in with a wrong e-mail or a wrong
// password gives the same error (invalid-credential), so the service never tells which accounts
// exist; after repeated failures for one e-mail it refuses further attempts for a while
// (too-many-requests).
class AuthService : public QObject {
    Q_OBJECT

public:
    explicit AuthService(QObject* parent = nullptr);
    ~AuthService() override;

    // The signed-in user, or none.
    virtual std::optional<User> currentUser() const = 0;

    // Calls the listener at once with the current user and then after every change of it
    // (sign-in, sign-out, an account change that ends the session).
    AuthStateSubscription
    authStateChanges(std::function<void(const std::optional<User>&)> listener);

    // Signs in and makes the account the current user of this instance. The values are used
    // unchanged (the caller trims what a person typed); the e-mail compares case-insensitively.
    virtual QCoro::Task<User> signInWithEmailAndPassword(QString email, QString password) = 0;

    // Ends the current session. Never fails; without a user it does nothing.
    virtual QCoro::Task<void> signOut() = 0;

    // Creates an account and signs this instance in as it. The e-mail is trimmed; the password
    // is used unchanged and refused when it is shorter than 6 characters (weak-password) or
    // begins or ends with a blank (invalid-password).
    virtual QCoro::Task<User> createUserWithEmailAndPassword(QString email, QString password) = 0;

    // Confirms the current user's password again; needed before updatePassword() once the last
    // sign-in is no longer recent.
    virtual QCoro::Task<void> reauthenticate(QString email, QString password) = 0;

    // Sets a new password for the current user (after a recent sign-in or reauthenticate()).
    // The account's other sessions end.
    virtual QCoro::Task<void> updatePassword(QString newPassword) = 0;

    // Queues a password-reset message for the address. Succeeds alike whether or not an
    // account has that address; fails only for an address that is not an e-mail address.
    virtual QCoro::Task<void> sendPasswordResetEmail(QString email) = 0;

    // Sets a new password with the code of a password-reset mail (the same rules as sign-up)
    // and ends every session of the account. Fails with invalid-action-code for a code that
    // is unknown, used or given up by a later password change, expired-action-code for an
    // expired one.
    virtual QCoro::Task<void> confirmPasswordReset(QString code, QString newPassword);

    // Deletes the current user's account and signs this instance out. Meant for an account that
    // was just created on a secondary instance and could not be completed (see createAccount);
    // a server may refuse it for any other account (permission-denied).
    virtual QCoro::Task<void> deleteCurrentUser();

    // A further instance over the same accounts that starts signed out and keeps its sign-in
    // to itself (nothing persisted, no effect on this instance).
    virtual std::unique_ptr<AuthService> secondaryInstance(const QString& name) = 0;

    // Creates an account on a temporary secondary instance and returns its user id; the
    // current user of this instance stays signed in.
    QCoro::Task<QString> createAccount(QString email, QString password);

    // As above, then runs complete with the new user id (for example to write the person's
    // user document) while the new account is still held. When complete fails, the account is
    // deleted again, so no login is left without its document and the e-mail can be used
    // again; complete's error then propagates (a failure of the deletion is only logged).
    QCoro::Task<QString> createAccount(QString email, QString password,
                                       std::function<QCoro::Task<void>(QString uid)> complete);

Q_SIGNALS:
    // Emitted after every change of the current user.
    void authStateChanged(const std::optional<velmora::auth::User>& user);
};

// The process-wide default authentication service.
class Auth {
public:
    // The installed instance; fails with not-configured when none is installed.
    static AuthService& instance();
    static std::shared_ptr<AuthService> sharedInstance();
    static bool hasInstance();
    // Installs the default instance (nullptr removes it).
    static void setInstance(std::shared_ptr<AuthService> service);
};

} // namespace velmora::auth
