#include "app/core/models/user_profile.h"

#include "app/core/models/record_fields.h"

namespace velmora {

using docstore::Value;

UserProfile UserProfile::fromFirestore(const docstore::Map& data, const QString& uid) {
    UserProfile profile;
    profile.uid = uid;
    profile.email = record_fields::text(data.value(QStringLiteral("email")));
    profile.role = record_fields::text(data.value(QStringLiteral("role")), QStringLiteral("Staff"));
    profile.name = record_fields::optionalText(data.value(QStringLiteral("name")));
    profile.restaurantId = record_fields::optionalText(data.value(QStringLiteral("restaurantId")));
    profile.restaurantRoles = parseRestaurantRoles(data.value(QStringLiteral("restaurantRoles")));
    const Value active = data.value(QStringLiteral("active"));
    profile.active = !(active.isBool() && !active.toBool());
    const Value allow = data.value(QStringLiteral("allowMarkAsDelivered"));
    profile.allowMarkAsDelivered = allow.isBool() && allow.toBool();
    const Value createdAt = data.value(QStringLiteral("createdAt"));
    if (createdAt.isTimestamp()) {
        profile.createdAt = createdAt.toDateTime();
    }
    return profile;
}

RestaurantRoles UserProfile::parseRestaurantRoles(const Value& value) {
    RestaurantRoles roles;
    if (!value.isMap()) {
        return roles;
    }
    const docstore::Map map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString key = it.key().trimmed();
        const QString role = record_fields::text(it.value()).trimmed();
        if (key.isEmpty() || role.isEmpty()) {
            continue;
        }
        roles.append({key, role});
    }
    return roles;
}

UserProfile UserProfile::copyWith(std::optional<bool> allowMarkAsDeliveredValue) const {
    UserProfile copy = *this;
    if (allowMarkAsDeliveredValue) {
        copy.allowMarkAsDelivered = *allowMarkAsDeliveredValue;
    }
    return copy;
}

QStringList UserProfile::assignedRestaurantIds() const {
    QStringList ids;
    const QString home = restaurantId.value_or(QString()).trimmed();
    if (!home.isEmpty()) {
        ids.append(home);
    }
    for (const auto& [id, role] : restaurantRoles) {
        Q_UNUSED(role);
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty() && !ids.contains(trimmed)) {
            ids.append(trimmed);
        }
    }
    return ids;
}

bool UserProfile::managesRestaurant(const QString& id) const {
    return assignedRestaurantIds().contains(id);
}

bool UserProfile::hasMultipleRestaurants() const {
    return assignedRestaurantIds().size() > 1;
}

} // namespace velmora
