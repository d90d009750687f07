/*
 * Reads the signed-in user and their profile, changes the password and runs the sign-out sequence.
 * Identity comes from the authentication service, while the profile and role come from the user's
 * Firestore document. Signing out walks through the device session, the restaurant state and the
 * authentication service in that order, then hands over to `AuthNavigation` for the sign-in
 * screen.
 */
#include "app/core/repositories/user_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/navigation/auth_navigation.h"
#include "app/core/services/device_session_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/services/secondary_auth_service.h"
#include "platform/auth/auth_service.h"
#include "platform/common/debug_log.h"

namespace velmora {

namespace {
constexpr auto kTag = "UserRepository";
}

// An absent service and an absent user look the same to callers: both give `nullopt`.
std::optional<auth::User> UserRepository::currentUser() const {
    if (!auth::Auth::hasInstance()) {
        return std::nullopt;
    }
    return auth::Auth::instance().currentUser();
}

QCoro::Task<std::optional<UserProfile>> UserRepository::getUserProfile(QString uid) {
    const auto snapshot = co_await FirestorePaths::user(uid).get();
    if (!snapshot.exists()) {
        co_return std::nullopt;
    }
    co_return UserProfile::fromFirestore(snapshot.data(), uid);
}

QCoro::Task<std::optional<QString>> UserRepository::getUserRole(QString uid) {
    const auto profile = co_await getUserProfile(uid);
    // `nullopt` means that there is no profile document; an empty role in an existing profile is
    // returned as an empty string.
    if (!profile) {
        co_return std::nullopt;
    }
    co_return profile->role;
}

QCoro::Task<void> UserRepository::changePassword(QString currentPassword, QString newPassword) {
    const auto user = currentUser();
    if (!user) {
        throw AppError(QStringLiteral("Not signed in."));
    }
    const QString email = user->email.trimmed();
    if (email.isEmpty()) {
        throw AppError(QStringLiteral("No email is linked to this account."));
    }
    requirePasswordWithoutOuterBlanks(newPassword);
    auto& service = auth::Auth::instance();
    // The order matters: if the current password is rejected, the exception leaves before
    // `updatePassword`, and the old password stays valid.
    co_await service.reauthenticate(email, currentPassword);
    co_await service.updatePassword(newPassword);
}

namespace {
// Marks the sign-out sequence as running for as long as it lives.
class SignOutInProgress {
public:
    // Using the destructor clears the flag on each way out of the coroutine, exceptions included.
    SignOutInProgress() { AuthNavigation::setSignOutInProgress(true); }
    ~SignOutInProgress() { AuthNavigation::setSignOutInProgress(false); }
};
} // namespace

QCoro::Task<void> UserRepository::signOut(SignOutReason reason) {
    SignOutInProgress inProgress;
    const auto user = currentUser();
    // Read before the authentication sign-out, after which the user would no longer be available.
    // It is empty when nobody is signed in.
    const QString uid = user ? user->uid : QString();

    if (auto* device = ui::Registry::tryFind<DeviceSessionService>()) {
        if (reason == SignOutReason::otherDeviceLogin) {
            co_await device->stopWatching();
        } else {
            co_await device->clearOwnedSession(uid);
        }
    }
    // The hook is optional; an empty function is skipped because calling it would throw.
    if (const auto& reset = RestaurantScopeHooks::instance().resetMenuCacheForLogout) {
        reset();
    }
    if (ui::Registry::isRegistered<RestaurantSession>()) {
        ui::Registry::find<RestaurantSession>().clear();
    }
    // The device's session is over whatever the authentication service answers: a failing
    // sign-out there is logged and the sign-in screen still opens.
    try {
        if (auth::Auth::hasInstance()) {
            co_await auth::Auth::instance().signOut();
        }
    } catch (...) {
        debugLog(QLatin1String(kTag),
                 QStringLiteral("Sign-out of the authentication service failed: ") +
                     currentErrorMessage());
    }
    // `inProgress` is still alive here, so the flag stays set while the stack is being replaced.
    AuthNavigation::returnToLoginPage();
}

} // namespace velmora
