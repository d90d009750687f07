/*
 * Passes sign-in and password reset on to the current authentication service, looked up anew for
 * each call; the by-value strings stay alive in the coroutine until the service has finished.
 */
#include "app/features/authentication/repositories/auth_repository.h"

#include "platform/auth/auth_service.h"

namespace velmora {

QCoro::Task<auth::User> AuthRepository::signInWithEmailAndPassword(QString email,
                                                                   QString password) {
    co_return co_await auth::Auth::instance().signInWithEmailAndPassword(email, password);
}

QCoro::Task<void> AuthRepository::confirmPasswordReset(QString code, QString newPassword) {
    co_await auth::Auth::instance().confirmPasswordReset(code, newPassword);
}

} // namespace velmora
