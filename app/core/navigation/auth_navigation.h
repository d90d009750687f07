#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace velmora {

// The two navigations that replace the whole stack, the screens the access gate routes to, and
// the logout confirmation. The screens live in the features that own them, which install their
// builders when they register: the sign-in screen and the gate (authentication), the shell
// (shell) and the super-admin console (super admin).
class AuthNavigation {
public:
    static constexpr auto kLoginRouteName = "login";

    using LoginPageBuilder = std::function<QWidget*()>;
    using AuthGateBuilder = std::function<QWidget*(const QString& uid)>;
    // Builds a screen of the gate as a child of the given parent.
    using GateScreenBuilder = std::function<QWidget*(QWidget* parent)>;

    static void setLoginPageBuilder(LoginPageBuilder builder);
    static void setAuthGateBuilder(AuthGateBuilder builder);
    static void setShellBuilder(GateScreenBuilder builder);
    static void setSuperAdminConsoleBuilder(GateScreenBuilder builder);

    // The shell and the super-admin console as the gate shows them; a plain empty screen when
    // their feature has not registered.
    static QWidget* buildShell(QWidget* parent);
    static QWidget* buildSuperAdminConsole(QWidget* parent);

    // The route name (the key) of the access gate of one user.
    static QString gateRouteName(const QString& uid);

    // Replaces the stack with the access gate of the signed-in user; nothing without one.
    static void openAuthenticatedApp();
    // Replaces the stack with the sign-in screen.
    static void openLoginPage();
    // The end of the sign-out sequence: cancels every message bar, then opens the sign-in
    // screen.
    static void returnToLoginPage();

    // "Log out?" with "Cancel" and a red "Logout"; true only for "Logout".
    [[nodiscard]] static QCoro::Task<bool> confirmLogout();
    // Asks with `confirmLogout` and, when the user confirms, signs out through the registered
    // `UserRepository`.
    [[nodiscard]] static QCoro::Task<void> confirmAndSignOut();

    // Set while the sign-in screen signs a user in, so that the home screen does not open a
    // second gate for the same sign-in (the sign-in screen opens it once the device session
    // is claimed).
    static bool isSignInInProgress();
    static void setSignInInProgress(bool inProgress);

    // Set while the sign-out sequence runs: it opens the sign-in screen itself at its end.
    static bool isSignOutInProgress();
    static void setSignOutInProgress(bool inProgress);
};

} // namespace velmora
