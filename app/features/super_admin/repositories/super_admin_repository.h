#pragma once

#include "app/core/models/user_profile.h"
#include "app/records/restaurant.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The super-admin console's reads and writes: every restaurant and every restaurant admin, on
// the top-level `restaurants` and `users` collections (never a restaurant-scoped path).
//
// Failures are AppError with the message to show; store and accounts errors pass through. Each
// change of an admin's restaurants is one store transaction over the admin's document and the
// restaurant's (`adminEmail` bookkeeping included), so a failure leaves nothing half-moved and
// two consoles changing the same admin cannot lose each other's change.
//
// Threading: GUI thread only.
class SuperAdminRepository : public ui::Service {
public:
    // Every restaurant with a `createdAt`, newest first, live until the subscription ends.
    [[nodiscard]] ui::Subscription
    watchRestaurants(std::function<void(const QList<Restaurant>&)> onData,
                     std::function<void(const QString&)> onError);
    // Every account whose role is exactly "Admin", active or not: the later `createdAt` first
    // when both have one, else by lower-cased name (the e-mail when there is no name).
    [[nodiscard]] ui::Subscription
    watchRestaurantAdmins(std::function<void(const QList<UserProfile>&)> onData,
                          std::function<void(const QString&)> onError);

    // Adds the restaurant (status "active") and returns its id. Blank optional values are left
    // out.
    [[nodiscard]] QCoro::Task<QString> createRestaurant(QString address, QString mobile1,
                                                        std::optional<QString> mobile2,
                                                        std::optional<QString> mobile3,
                                                        QString name);
    // Replaces the profile fields; a blank address, mobile 2/3, logo or QR address is deleted.
    [[nodiscard]] QCoro::Task<void>
    updateRestaurantProfile(QString address, std::optional<QString> logoUrl, QString mobile1,
                            std::optional<QString> mobile2, std::optional<QString> mobile3,
                            QString name, std::optional<QString> qrCodeUrl, QString restaurantId);
    [[nodiscard]] QCoro::Task<void> setRestaurantStatus(QString restaurantId,
                                                        RestaurantStatus status);

    // The account with this e-mail ignoring letter case, when its stored e-mail is all lower
    // case or as typed.
    [[nodiscard]] QCoro::Task<std::optional<UserProfile>> findUserByEmail(QString email);

    // A new admin login with its `users` document. An e-mail that an account already has is
    // refused before any login is made; when the document cannot be written the login is
    // deleted again, so the same e-mail can be used on the next attempt.
    [[nodiscard]] QCoro::Task<void> createRestaurantAdmin(QString email, QString name,
                                                          QString password, QString restaurantId);
    // Gives an active admin one more restaurant (the first one becomes the home restaurant).
    [[nodiscard]] QCoro::Task<void> assignAdminToRestaurant(UserProfile admin,
                                                            QString restaurantId);
    // Takes the restaurant from the admin; the last one deactivates the account. The login is
    // never deleted.
    [[nodiscard]] QCoro::Task<void> deleteRestaurantAdmin(UserProfile admin, QString restaurantId);
};

// The restaurant roles after giving the admin restaurantId: the decoded roles, the home id
// added when missing, then restaurantId set to "Admin" (added last when new).
RestaurantRoles rolesWithRestaurant(const RestaurantRoles& roles, const QString& homeId,
                                    const QString& restaurantId);
// The restaurant roles after taking restaurantId away (the home id added first when missing).
RestaurantRoles rolesWithoutRestaurant(const RestaurantRoles& roles, const QString& homeId,
                                       const QString& restaurantId);

} // namespace velmora
