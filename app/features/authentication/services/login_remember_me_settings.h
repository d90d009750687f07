#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

struct LoginRememberedCredentials {
    bool rememberMe = false;
    std::optional<QString> email;
};

// The remember-me choice and the remembered e-mail address. No password is ever kept on the
// device: the old password key is only ever deleted.
class LoginRememberMeSettings {
public:
    static constexpr auto kRememberMeKey = "login_remember_me";
    static constexpr auto kSavedEmailKey = "login_saved_email";
    static constexpr auto kSavedPasswordKey = "login_saved_password";

    [[nodiscard]] static QCoro::Task<LoginRememberedCredentials> load();
    [[nodiscard]] static QCoro::Task<void> save(QString email, bool rememberMe);
};

} // namespace velmora
