/*
 * Builds the app's user profile from a stored document by handing the decoding to
 * records::UserRecord and moving the result across field by field. The restaurant questions are
 * answered from a list of assigned ids that is worked out anew on each call, so they follow later
 * changes to the home restaurant or the roles.
 */
#include "app/core/models/user_profile.h"

namespace velmora {

UserProfile UserProfile::fromFirestore(const docstore::Map& data, const QString& uid) {
    records::UserRecord record = records::UserRecord::decode(uid, data);
    UserProfile profile;
    // A field added to the profile needs its own line here, or it silently keeps its default.
    profile.uid = std::move(record.uid);
    profile.email = std::move(record.email);
    profile.role = std::move(record.role);
    profile.name = std::move(record.name);
    profile.restaurantId = std::move(record.restaurantId);
    profile.restaurantRoles = std::move(record.restaurantRoles);
    profile.active = record.active;
    profile.allowMarkAsDelivered = record.allowMarkAsDelivered;
    profile.createdAt = std::move(record.createdAt);
    return profile;
}

RestaurantRoles UserProfile::parseRestaurantRoles(const docstore::Value& value) {
    return records::UserRecord::parseRestaurantRoles(value);
}

UserProfile UserProfile::copyWith(std::optional<bool> allowMarkAsDeliveredValue) const {
    UserProfile copy = *this;
    if (allowMarkAsDeliveredValue) {
        copy.allowMarkAsDelivered = *allowMarkAsDeliveredValue;
    }
    return copy;
}

QStringList UserProfile::assignedRestaurantIds() const {
    return records::UserRecord::assignedRestaurantIds(restaurantId, restaurantRoles);
}

bool UserProfile::managesRestaurant(const QString& id) const {
    // The match is exact and the listed ids are trimmed, so an id passed with spaces around it is
    // not found.
    return assignedRestaurantIds().contains(id);
}

bool UserProfile::hasMultipleRestaurants() const {
    return assignedRestaurantIds().size() > 1;
}

} // namespace velmora
