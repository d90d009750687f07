/*
 * Turns the stored fields of a user into a typed record and works out which restaurants the user
 * belongs to. Decoding is lenient: a missing or oddly typed field falls back to a default instead
 * of failing the whole record.
 */
#include "platform/records/user_record.h"

#include "platform/records/record_fields.h"

namespace velmora::records {

using docstore::Value;

UserRecord UserRecord::decode(const QString& uid, const docstore::Map& fields) {
    UserRecord record;
    record.uid = uid;
    record.email = record_fields::text(fields.value(QStringLiteral("email")));
    record.role =
        record_fields::text(fields.value(QStringLiteral("role")), QStringLiteral("Staff"));
    record.name = record_fields::optionalText(fields.value(QStringLiteral("name")));
    record.restaurantId = record_fields::optionalText(fields.value(QStringLiteral("restaurantId")));
    record.restaurantRoles = parseRestaurantRoles(fields.value(QStringLiteral("restaurantRoles")));
    const Value active = fields.value(QStringLiteral("active"));
    // The two flags lean opposite ways: anything but a stored false leaves the user active, while
    // anything but a stored true withholds allowMarkAsDelivered.
    record.active = !(active.isBool() && !active.toBool());
    const Value allow = fields.value(QStringLiteral("allowMarkAsDelivered"));
    record.allowMarkAsDelivered = allow.isBool() && allow.toBool();
    const Value createdAt = fields.value(QStringLiteral("createdAt"));
    if (createdAt.isTimestamp()) {
        record.createdAt = createdAt.toDateTime();
    }
    return record;
}

// A value that is not a map gives no roles. Keys and roles are trimmed first, so an entry of
// blanks on either side is dropped.
RestaurantRoles UserRecord::parseRestaurantRoles(const Value& value) {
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

// The home restaurant comes first, then the role entries in their own order. Comparing trimmed ids
// keeps duplicates out: home " 12 " with roles for "12" and "B" gives 12, B.
QStringList UserRecord::assignedRestaurantIds(const std::optional<QString>& restaurantId,
                                              const RestaurantRoles& restaurantRoles) {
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

} // namespace velmora::records
