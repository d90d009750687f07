#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace velmora {

// The two navigations that replace the whole stack, and the logout confirmation. The screens
// they open live in the authentication feature, which installs their builders when it
// registers.
class AuthNavigation {
public:
    static constexpr auto kLoginRouteName = "login";

    using LoginPageBuilder = std::function<QWidget*()>;
    using AuthGateBuilder = std::function<QWidget*(const QString& uid)>;

    static void setLoginPageBuilder(LoginPageBuilder builder);
    static void setAuthGateBuilder(AuthGateBuilder builder);

    // The route name (the key) of the access gate of one user.
    static QString gateRouteName(const QString& uid);

    // Replaces the stack with the access gate of the signed-in user; nothing without one.
    static void openAuthenticatedApp();
    // Replaces the stack with the sign-in screen.
    static void openLoginPage();

    // "Log out?" with "Cancel" and a red "Logout"; true only for "Logout".
    static QCoro::Task<bool> confirmLogout();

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
