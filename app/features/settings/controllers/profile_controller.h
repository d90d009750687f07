#pragma once

#include "app/core/models/user_profile.h"
#include "app/core/repositories/user_repository.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

// The "My Profile" screen's state: the signed-in user's profile (the session's, else read once)
// and the admin's own password change.
//
// Registered lazily and re-created after release. Threading: GUI thread only.
class ProfileController : public ui::Service {
public:
    ProfileController() = default;

    ui::Observable<bool> isLoading{true};
    ui::Observable<bool> isSaving{false};
    ui::Observable<std::optional<UserProfile>> profile;

    // Starts loadProfile without waiting; a failure is logged.
    void onInit() override;

    // The session's profile when it holds one, else the signed-in user's document (none when
    // missing). Loading ends also when the read fails; the failure reaches the caller and the
    // earlier profile stays.
    [[nodiscard]] QCoro::Task<void> loadProfile();

    QString displayName() const;
    QString displayEmail() const;
    bool isAdmin() const;

    // None on success, else the message to show. Nothing is trimmed; lengths count characters.
    // The accounts layer ends the account's other sessions when the password changes.
    [[nodiscard]] QCoro::Task<std::optional<QString>>
    changePassword(QString currentPassword, QString newPassword, QString confirmation);

private:
    // Looked up at each use: the registry may have re-created it since.
    static UserRepository& users();
};

} // namespace velmora
