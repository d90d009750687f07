/*
 * Loads the signed-in user's profile into observables, derives the shown name, e-mail and admin
 * right from it, and changes the password. loadProfile prefers the session's copy and reads the
 * repository only without one. The display methods work before loading ends, falling back to the
 * signed-in account, whereas changePassword depends on a loaded profile because isAdmin reads it.
 */
#include "app/features/settings/controllers/profile_controller.h"

#include "app/core/services/restaurant_session.h"
#include "platform/auth/auth_error.h"
#include "platform/common/detached_task.h"

namespace velmora {

UserRepository& ProfileController::users() {
    return ui::Registry::find<UserRepository>();
}

void ProfileController::onInit() {
    runDetached(loadProfile(), QStringLiteral("ProfileController"),
                QStringLiteral("Loading the profile"));
}

QCoro::Task<void> ProfileController::loadProfile() {
    isLoading.set(true);
    // Both a missing session and a session without a profile fall through to the repository.
    if (auto* session = ui::Registry::tryFind<RestaurantSession>();
        session && session->profile.value()) {
        profile.set(session->profile.value());
        isLoading.set(false);
        co_return;
    }
    const auto user = users().currentUser();
    if (!user) {
        // With nobody signed in, an earlier profile is cleared rather than kept.
        profile.set(std::nullopt);
        isLoading.set(false);
        co_return;
    }
    try {
        auto read = users().getUserProfile(user->uid);
        auto loaded = co_await std::move(read);
        profile.set(std::move(loaded));
    } catch (...) {
        isLoading.set(false);
        throw;
    }
    isLoading.set(false);
}

// A missing profile or an empty e-mail in it falls back to the account's own address, and with no
// account the result is empty.
QString ProfileController::displayEmail() const {
    if (const auto& p = profile.value(); p && !p->email.isEmpty()) {
        return p->email;
    }
    if (const auto user = users().currentUser()) {
        return user->email;
    }
    return {};
}

// A name of blanks only counts as missing. Then the text before the "@" is used, and "User" when
// the e-mail has no "@" or is empty.
QString ProfileController::displayName() const {
    if (const auto& p = profile.value(); p && p->name) {
        const QString name = p->name->trimmed();
        if (!name.isEmpty()) {
            return name;
        }
    }
    // Accounts carry no display name of their own: the e-mail's local part stands in.
    const QString email = displayEmail();
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        return email.left(at);
    }
    return QStringLiteral("User");
}

// False while no profile is loaded; the comparison is case-sensitive, so "admin" does not match.
bool ProfileController::isAdmin() const {
    const auto& p = profile.value();
    return p && p->role == QStringLiteral("Admin");
}

// The texts are taken by value because the coroutine outlives the call that started it. The local
// checks run first and the first one to fail decides the message, before isSaving changes or a
// request is made.
QCoro::Task<std::optional<QString>> ProfileController::changePassword(QString currentPassword,
                                                                      QString newPassword,
                                                                      QString confirmation) {
    if (!isAdmin()) {
        co_return QStringLiteral("Only restaurant admin can change password here.");
    }
    if (currentPassword.isEmpty()) {
        co_return QStringLiteral("Enter your current password.");
    }
    if (newPassword.size() < 6) {
        co_return QStringLiteral("New password must be at least 6 characters.");
    }
    if (newPassword != confirmation) {
        co_return QStringLiteral("New passwords do not match.");
    }
    if (newPassword == currentPassword) {
        co_return QStringLiteral("New password must be different from the current password.");
    }
    isSaving.set(true);
    std::optional<QString> failure;
    try {
        auto change = users().changePassword(currentPassword, newPassword);
        co_await std::move(change);
    } catch (const auth::AuthError& error) {
        const QString& code = error.code();
        // Both codes lead to the same message. Other failures show the error's own text, or the
        // bare code when that text is empty.
        if (code == QLatin1String(auth::AuthErrorCode::kWrongPassword) ||
            code == QLatin1String(auth::AuthErrorCode::kInvalidCredential)) {
            failure = QStringLiteral("Current password is incorrect.");
        } else if (code == QLatin1String(auth::AuthErrorCode::kWeakPassword)) {
            failure = QStringLiteral("New password is too weak.");
        } else if (!error.message().isEmpty()) {
            failure = error.message();
        } else {
            failure = QStringLiteral("Could not update password (%1).").arg(code);
        }
    } catch (const std::exception& error) {
        failure = errorMessage(error, ExceptionPrefix::firstOccurrence);
    }
    // Reached after success and after either handler, so the saving flag does not stay on.
    isSaving.set(false);
    co_return failure;
}

} // namespace velmora
