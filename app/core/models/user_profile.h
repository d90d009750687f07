#pragma once

#include "app/records/user_record.h"
#include "platform/docstore/value.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

using records::RestaurantRoles;

// The record of one `users/<uid>` document (decoded by records::UserRecord, as the server
// decodes it). Nothing is written back.
struct UserProfile {
    QString uid;
    QString email; // "" when missing
    QString role;  // "Staff" when missing
    std::optional<QString> name;
    std::optional<QString> restaurantId; // present even when stored as ""
    RestaurantRoles restaurantRoles;
    bool active = true;                 // false only for a stored boolean false
    bool allowMarkAsDelivered = false;  // true only for a stored boolean true
    std::optional<QDateTime> createdAt; // only a stored timestamp counts

    static UserProfile fromFirestore(const docstore::Map& data, const QString& uid);

    // Empty unless the value is a map; keys and values converted to text and trimmed, entries
    // whose key or value is then empty left out.
    static RestaurantRoles parseRestaurantRoles(const docstore::Value& value);

    UserProfile copyWith(std::optional<bool> allowMarkAsDelivered) const;

    bool isAdmin() const { return role == QLatin1String("Admin"); }
    bool isStaff() const { return role == QLatin1String("Staff"); }
    bool isSuperAdmin() const { return role == QLatin1String("SuperAdmin"); }
    bool isRestaurantUser() const { return isAdmin() || isStaff(); }

    // The trimmed home restaurant id when not empty, then every trimmed key of
    // restaurantRoles in stored order, without empty ones and duplicates.
    QStringList assignedRestaurantIds() const;
    bool managesRestaurant(const QString& id) const;
    bool hasMultipleRestaurants() const;

    friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

} // namespace velmora
