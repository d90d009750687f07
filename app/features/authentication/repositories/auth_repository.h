#pragma once

#include "platform/auth/user.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

// Sign-in on the default authentication service. The values are used unchanged (the sign-in
// screen trims them); authentication errors reach the caller unchanged.
class AuthRepository : public ui::Service {
public:
    [[nodiscard]] QCoro::Task<auth::User> signInWithEmailAndPassword(QString email,
                                                                     QString password);
    // Sets a new password with the code of a password-reset link.
    [[nodiscard]] QCoro::Task<void> confirmPasswordReset(QString code, QString newPassword);
};

} // namespace velmora
