/*
 * Holds the navigation between signed-out and signed-in states, without knowing the screens
 * themselves. Features install factories into function-local slots, and the open functions hand
 * the navigator a route name and a lambda that calls the factory when the route is built. An empty
 * slot yields a placeholder widget instead of a failure. Two process-wide flags let other code see
 * that a sign-in or sign-out is under way. Logging out runs from the dialog to
 * `UserRepository::signOut`, which comes back here through `returnToLoginPage`.
 */
#include "app/core/navigation/auth_navigation.h"
#include "app/core/repositories/user_repository.h"

#include "platform/auth/auth_service.h"
#include "platform/common/debug_log.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QLabel>
#include <QWidget>

namespace velmora {

namespace {

// The slot is a function-local static, so it is constructed on first use and can be filled even
// while other static objects are still being initialised. It holds an empty function until a
// setter runs.
AuthNavigation::LoginPageBuilder& loginBuilder() {
    static AuthNavigation::LoginPageBuilder builder;
    return builder;
}

AuthNavigation::AuthGateBuilder& gateBuilder() {
    static AuthNavigation::AuthGateBuilder builder;
    return builder;
}

AuthNavigation::GateScreenBuilder& shellBuilder() {
    static AuthNavigation::GateScreenBuilder builder;
    return builder;
}

AuthNavigation::GateScreenBuilder& superAdminBuilder() {
    static AuthNavigation::GateScreenBuilder builder;
    return builder;
}

// Calling an empty `std::function` would throw `bad_function_call`, so an unset slot gives a bare
// widget with the same parent.
QWidget* buildWith(const AuthNavigation::GateScreenBuilder& builder, QWidget* parent) {
    if (builder) {
        return builder(parent);
    }
    return new QWidget(parent);
}

// Plain bools without nesting or locking: the last setter wins.
bool g_signInInProgress = false;
bool g_signOutInProgress = false;

} // namespace

void AuthNavigation::setLoginPageBuilder(LoginPageBuilder builder) {
    loginBuilder() = std::move(builder);
}

void AuthNavigation::setAuthGateBuilder(AuthGateBuilder builder) {
    gateBuilder() = std::move(builder);
}

void AuthNavigation::setShellBuilder(GateScreenBuilder builder) {
    shellBuilder() = std::move(builder);
}

void AuthNavigation::setSuperAdminConsoleBuilder(GateScreenBuilder builder) {
    superAdminBuilder() = std::move(builder);
}

QWidget* AuthNavigation::buildShell(QWidget* parent) {
    return buildWith(shellBuilder(), parent);
}

QWidget* AuthNavigation::buildSuperAdminConsole(QWidget* parent) {
    return buildWith(superAdminBuilder(), parent);
}

// The uid is part of the route name, so two users get different gates: "u1" gives "gate:u1".
QString AuthNavigation::gateRouteName(const QString& uid) {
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
    const QString uid = user->uid;
    // The uid is captured by value because the lambda can outlive this call. The gate slot is read
    // inside the lambda, so the builder used is the one installed at the moment the route is
    // built.
    ui::Navigator::root().replaceAll({gateRouteName(uid), [uid]() -> QWidget* {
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

void AuthNavigation::returnToLoginPage() {
    ui::MessageBar::cancelAll();
    openLoginPage();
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

QCoro::Task<void> AuthNavigation::confirmAndSignOut() {
    // Each task is named before it is awaited: g++ 12 destroys a temporary of a co_await
    // expression inside a condition twice.
    auto confirmation = confirmLogout();
    const bool confirmed = co_await std::move(confirmation);
    // Declining, or having no registered repository, ends the task without any change.
    if (confirmed && ui::Registry::isRegistered<UserRepository>()) {
        auto signOut = ui::Registry::find<UserRepository>().signOut();
        co_await std::move(signOut);
    }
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
