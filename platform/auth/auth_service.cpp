/*
 * Supplies the parts of the account service that do not depend on where accounts are kept:
 * listener subscriptions, account creation through a secondary instance, and the process-wide
 * default service. Account creation runs on the secondary instance, so the caller's own sign-in is
 * not touched. The default service sits in one slot guarded by a mutex.
 */
#include "platform/auth/auth_service.h"

#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"

#include <QDateTime>

#include <exception>

#include <mutex>
#include <utility>

namespace velmora::auth {

AuthStateSubscription::AuthStateSubscription(QMetaObject::Connection connection)
    : m_connection(std::move(connection)) {}

// Emptying the source keeps its destructor from cutting the connection that has just moved here.
AuthStateSubscription::AuthStateSubscription(AuthStateSubscription&& other) noexcept
    : m_connection(std::exchange(other.m_connection, {})) {}

AuthStateSubscription& AuthStateSubscription::operator=(AuthStateSubscription&& other) noexcept {
    // Without this check, a self-move would cancel the very subscription it should keep.
    if (this != &other) {
        cancel();
        m_connection = std::exchange(other.m_connection, {});
    }
    return *this;
}

AuthStateSubscription::~AuthStateSubscription() {
    cancel();
}

void AuthStateSubscription::cancel() {
    if (m_connection) {
        QObject::disconnect(m_connection);
    }
    m_connection = {};
}

AuthService::AuthService(QObject* parent)
    : QObject(parent) {}

AuthService::~AuthService() = default;

AuthStateSubscription
AuthService::authStateChanges(std::function<void(const std::optional<User>&)> listener) {
    // Connecting before the first call means a change the listener itself causes is not missed.
    // The listener is copied, not moved, because it is called again below; if that call throws,
    // the subscription's destructor disconnects it.
    auto connection = connect(this, &AuthService::authStateChanged, this, listener);
    AuthStateSubscription subscription(std::move(connection));
    listener(currentUser());
    return subscription;
}

QCoro::Task<QString> AuthService::createAccount(QString email, QString password) {
    auto secondary = secondaryInstance(
        QStringLiteral("SecondaryApp_%1").arg(QDateTime::currentMSecsSinceEpoch()));
    const User user =
        co_await secondary->createUserWithEmailAndPassword(std::move(email), std::move(password));
    co_await secondary->signOut();
    co_return user.uid;
}

QCoro::Task<void> AuthService::confirmPasswordReset(QString, QString) {
    throw AuthError::fromCode(AuthErrorCode::kNotConfigured);
    // Never reached, but co_return makes this a coroutine, so the error arrives when the task is
    // awaited and not at the call.
    co_return;
}

QCoro::Task<void> AuthService::deleteCurrentUser() {
    throw AuthError(QString::fromLatin1(AuthErrorCode::kInternalError),
                    QStringLiteral("This accounts service cannot delete accounts."));
    co_return;
}

QCoro::Task<QString>
AuthService::createAccount(QString email, QString password,
                           std::function<QCoro::Task<void>(QString uid)> complete) {
    auto secondary = secondaryInstance(
        QStringLiteral("SecondaryApp_%1").arg(QDateTime::currentMSecsSinceEpoch()));
    // Named before the wait: g++ 12 destroys temporaries of an awaited call expression twice.
    QCoro::Task<User> created =
        secondary->createUserWithEmailAndPassword(std::move(email), std::move(password));
    // If this fails, no account was made, so the error leaves directly and complete never runs.
    const User user = co_await std::move(created);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> completing = complete(user.uid);
        co_await std::move(completing);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the error is kept and the cleanup
        // runs after the block.
        failure = std::current_exception();
    }
    if (failure) {
        bool deleted = false;
        try {
            co_await secondary->deleteCurrentUser();
            deleted = true;
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("Auth"),
                     QStringLiteral("Could not delete the incomplete account %1: %2")
                         .arg(user.uid, errorMessage(error)));
        }
        // A successful deletion has already signed the secondary instance out.
        if (!deleted) {
            co_await secondary->signOut();
        }
        std::rethrow_exception(failure);
    }
    co_await secondary->signOut();
    co_return user.uid;
}

namespace {

std::mutex& instanceMutex() {
    // A static inside the function is set up on first use, so other static objects can call Auth
    // during start-up.
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<AuthService>& instanceSlot() {
    static std::shared_ptr<AuthService> slot;
    return slot;
}

} // namespace

// The reference does not keep the service alive; code that may still use it after a setInstance()
// call should hold the pointer from sharedInstance().
AuthService& Auth::instance() {
    auto service = sharedInstance();
    if (!service) {
        throw AuthError::fromCode(AuthErrorCode::kNotConfigured);
    }
    return *service;
}

std::shared_ptr<AuthService> Auth::sharedInstance() {
    std::lock_guard lock(instanceMutex());
    return instanceSlot();
}

bool Auth::hasInstance() {
    return sharedInstance() != nullptr;
}

void Auth::setInstance(std::shared_ptr<AuthService> service) {
    std::lock_guard lock(instanceMutex());
    instanceSlot() = std::move(service);
}

} // namespace velmora::auth
