#pragma once

#include "app/core/models/staff_member.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The account operations on the top-level `users` collection that the settings use, each
// restricted to the restaurant in scope: the session's selected restaurant, else the signed-in
// user's home restaurant (no fallback: none means no restaurant).
//
// Threading: GUI thread only.
class StaffRepository {
public:
    static constexpr auto kNoRestaurant = "No restaurant is linked to your admin account.";

    // The restaurant in scope, or none.
    static std::optional<QString> restaurantInScope();

    // Creates the account through a second accounts instance (the admin stays signed in) and
    // writes its users document: role "Staff" of the restaurant in scope, active, without the
    // mark-as-delivered right. When the document cannot be written the new login is deleted
    // again and the write's error propagates. Throws AppError with the reason.
    [[nodiscard]] QCoro::Task<void> createStaff(QString email, QString name, QString password);

    // Deactivates a staff account of the restaurant in scope (active false, deactivatedAt,
    // deactivatedBy); the account itself stays. One's own entry is refused before any read.
    [[nodiscard]] QCoro::Task<void> deleteStaff(StaffMember member);

    // Asks the accounts service to send its password-reset mail to an active staff member of the
    // restaurant in scope.
    [[nodiscard]] QCoro::Task<void> sendPasswordResetEmail(StaffMember member);

    // Merges allowMarkAsDelivered and updatedAt into users/<uid> after checking that the
    // account is an active admin or staff member of the restaurant in scope (in the older
    // single-restaurant layout with no restaurant assigned: one of that layout's accounts, which
    // have none either); for the signed-in user the session's profile follows at once. Throws
    // AppError with the reason otherwise.
    [[nodiscard]] QCoro::Task<void> setAllowMarkAsDelivered(bool value, QString uid);

    // The restaurant's active staff (by lower-cased name), live until the subscription ends.
    // Without a restaurant in scope: one empty list. A failing query reports its message.
    [[nodiscard]] ui::Subscription watchStaff(std::function<void(const QList<StaffMember>&)> onData,
                                              std::function<void(const QString&)> onError);

    // The restaurant's active admins and staff (role "Admin" before "Staff", then by lower-cased
    // name), live until the subscription ends. In the older single-restaurant layout with no
    // restaurant assigned: that layout's accounts (those assigned to no restaurant). Otherwise,
    // without a restaurant in scope: one empty list. A failing query reports its message and
    // ends.
    [[nodiscard]] ui::Subscription
    watchRestaurantUsers(std::function<void(const QList<StaffMember>&)> onData,
                         std::function<void(const QString&)> onError);
};

} // namespace velmora
