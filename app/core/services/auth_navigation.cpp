/*
 * Replaces the whole navigation stack with the access gate or the sign-in page and holds the flags
 * that tell other code which auth step is running. The page builders are installed from outside
 * and kept in function-local statics. They are looked up only when a route builds its page, not
 * when the navigation is requested.
 */
#include "app/core/services/auth_navigation.h"

#include "platform/auth/auth_service.h"
#include "platform/common/debug_log.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"

#include <QLabel>

namespace velmora {

namespace {

AuthNavigation::LoginPageBuilder& loginBuilder() {
    static AuthNavigation::LoginPageBuilder builder;
    return builder;
}

AuthNavigation::AuthGateBuilder& gateBuilder() {
    static AuthNavigation::AuthGateBuilder builder;
    return builder;
}

// Plain flags, not counters: one call with false clears the flag however often it was set.
bool g_signInInProgress = false;
bool g_signOutInProgress = false;

} // namespace

void AuthNavigation::setLoginPageBuilder(LoginPageBuilder builder) {
    loginBuilder() = std::move(builder);
}

void AuthNavigation::setAuthGateBuilder(AuthGateBuilder builder) {
    gateBuilder() = std::move(builder);
}

QString AuthNavigation::gateRouteName(const QString& uid) {
    // For uid u1 the name is gate:u1, so gates of different users have different route names.
    return QStringLiteral("gate:") + uid;
}

void AuthNavigation::openAuthenticatedApp() {
    if (!auth::Auth::hasInstance()) {
        return;
    }
    const auto user = auth::Auth::instance().currentUser();
    if (!user) {
        return;
    }
    // Copied because the closure may run after user has gone out of scope; the page stays tied to
    // this uid.
    const QString uid = user->uid;
    ui::Navigator::root().replaceAll({gateRouteName(uid), [uid]() -> QWidget* {
                                          // Calling an empty std::function would throw, so an
                                          // empty label stands in until a builder is installed.
                                          if (gateBuilder()) {
                                              return gateBuilder()(uid);
                                          }
                                          return new QLabel();
                                      }});
}

void AuthNavigation::openLoginPage() {
    ui::Navigator::root().replaceAll({QLatin1String(kLoginRouteName), []() -> QWidget* {
                                          if (loginBuilder()) {
                                              return loginBuilder()();
                                          }
                                          return new QLabel();
                                      }});
}

QCoro::Task<bool> AuthNavigation::confirmLogout() {
    ui::ConfirmDialogOptions options;
    options.title = QStringLiteral("Log out?");
    options.message = QStringLiteral("Are you sure you want to log out?");
    options.confirmLabel = QStringLiteral("Logout");
    options.cancelLabel = QStringLiteral("Cancel");
    options.destructive = true;
    options.barrierDismissible = true;
    co_return co_await ui::showConfirmDialog(options);
}

bool AuthNavigation::isSignInInProgress() {
    return g_signInInProgress;
}

void AuthNavigation::setSignInInProgress(bool inProgress) {
    g_signInInProgress = inProgress;
}

bool AuthNavigation::isSignOutInProgress() {
    return g_signOutInProgress;
}

void AuthNavigation::setSignOutInProgress(bool inProgress) {
    g_signOutInProgress = inProgress;
}

} // namespace velmora
