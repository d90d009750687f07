/*
 * Signs a user in with email and password and then claims the session for this device. login()
 * returns no value on success and otherwise the message to show; errors from either step are
 * turned into that message.
 */
#include "app/features/authentication/controllers/login_controller.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/services/device_session_service.h"
#include "app/features/authentication/repositories/auth_repository.h"
#include "platform/auth/auth_error.h"
#include "platform/auth/auth_service.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"

namespace velmora {

namespace {

// Marks the sign-in as running for as long as it lives.
class SignInInProgress {
public:
    SignInInProgress() { AuthNavigation::setSignInInProgress(true); }
    ~SignInInProgress() { AuthNavigation::setSignInInProgress(false); }
};

} // namespace

LoginController::LoginController(AuthRepository& repository)
    : m_repository(repository)
    , m_email(std::make_unique<TextHolder>())
    , m_password(std::make_unique<TextHolder>()) {}

LoginController::~LoginController() = default;

// Drops the typed email and password by replacing both holders; pointers to the old ones are
// invalid afterwards.
void LoginController::onClose() {
    m_email.reset(new TextHolder());
    m_password.reset(new TextHolder());
}

QCoro::Task<std::optional<QString>> LoginController::login() {
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text().trimmed();
    if (email.isEmpty() || password.isEmpty()) {
        co_return QStringLiteral("Please enter email and password.");
    }
    isLoading.set(true);
    // Lives in the coroutine's frame, so the mark is removed on every way out, after isLoading is
    // cleared.
    SignInInProgress inProgress;
    std::optional<QString> failure;
    bool signedIn = false;
    try {
        const auth::User user = co_await m_repository.signInWithEmailAndPassword(email, password);
        if (user.uid.isEmpty()) {
            failure = QStringLiteral("Login failed");
        } else {
            // Set before the claim, so that a claim that throws is recognised below as needing a
            // sign-out.
            signedIn = true;
            co_await ui::Registry::find<DeviceSessionService>().claimNewSession(user.uid);
        }
    } catch (const auth::AuthError& error) {
        failure = error.message().isEmpty() ? QStringLiteral("Login failed") : error.message();
    } catch (...) {
        failure = currentErrorMessage(ExceptionPrefix::firstOccurrence);
    }
    // Stands outside the handlers because co_await is not allowed in a catch block. A failed
    // sign-out is only logged, and the caller still gets the first failure.
    if (failure && signedIn) {
        // The password was accepted but this device could not claim the session.
        try {
            co_await auth::Auth::instance().signOut();
        } catch (...) {
            debugLog(QStringLiteral("LoginController"),
                     QStringLiteral("Could not sign out after a failed session claim: ") +
                         currentErrorMessage());
        }
    }
    isLoading.set(false);
    co_return failure;
}

} // namespace velmora
