#pragma once

#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

class AuthRepository;

// The "Set a new password" page's work: checks the two fields with the sign-up rules and
// redeems the code of a password-reset link with the new password.
class PasswordResetController {
public:
    PasswordResetController(AuthRepository& repository, QString code);

    const QString& code() const { return m_code; }
    ui::Observable<bool> isLoading{false};

    // Nothing when the password was changed; otherwise the text to show.
    [[nodiscard]] QCoro::Task<std::optional<QString>> submit(QString password, QString confirm);

private:
    AuthRepository& m_repository;
    QString m_code;
};

// The code of the first argument that is a password-reset link
// ("velmora://reset-password?token=…", scheme and action in any letter case); nothing when no
// argument is such a link or it carries no code.
std::optional<QString> passwordResetCode(const QStringList& arguments);

} // namespace velmora
