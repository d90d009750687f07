#pragma once

#include "app/core/models/user_profile.h"
#include "platform/auth/user.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

// The signed-in user, their profile and role, the password change and the sign-out sequence.
class UserRepository : public ui::Service {
public:
    enum class SignOutReason {
        userRequest,      // releases this device's session
        otherDeviceLogin, // the session already belongs to another device: only stop watching
    };

    std::optional<auth::User> currentUser() const;
    [[nodiscard]] QCoro::Task<std::optional<UserProfile>> getUserProfile(QString uid);
    [[nodiscard]] QCoro::Task<std::optional<QString>> getUserRole(QString uid);

    // Re-authenticates with the current password, then sets the new one. Fails with
    // "Not signed in.", "No email is linked to this account." or the service's error; a new
    // password with leading or trailing blanks is refused, since sign-in trims them.
    [[nodiscard]] QCoro::Task<void> changePassword(QString currentPassword, QString newPassword);

    // Releases (or, after a forced sign-out, stops watching) the device session, resets the
    // menu cache and the restaurant session, signs out of the authentication service, cancels
    // the message bars and opens the sign-in screen. A failing authentication sign-out is
    // logged and the sequence still ends on the sign-in screen.
    [[nodiscard]] QCoro::Task<void> signOut(SignOutReason reason = SignOutReason::userRequest);
};

} // namespace velmora
