/*
 * Turns a stored user document into a UserRecord and back. decode takes out the fields it knows
 * and keeps the rest in otherFields; encode starts from that rest and writes the known fields over
 * it, so unknown fields survive a read and write. Restaurant roles are cleaned by
 * parseRestaurantRoles on the way in, and assignedRestaurantIds joins them with the home
 * restaurant into one list of ids.
 */
#include "app/records/user_record.h"

#include "app/records/record_fields.h"

namespace velmora::records {

using docstore::Value;

UserRecord UserRecord::decode(const QString& uid, const docstore::Map& fields) {
    using F = UserRecordFields;
    UserRecord record;
    record.uid = uid;
    record.email = record_fields::text(fields.value(F::email));
    record.role = record_fields::text(fields.value(F::role), QStringLiteral("Staff"));
    record.name = record_fields::optionalText(fields.value(F::name));
    record.restaurantId = record_fields::optionalText(fields.value(F::restaurantId));
    record.restaurantRoles = parseRestaurantRoles(fields.value(F::restaurantRoles));
    const Value active = fields.value(F::active);
    // Only a stored boolean false deactivates a user; a missing field or the text "false" leaves
    // the user active.
    record.active = !(active.isBool() && !active.toBool());
    const Value allow = fields.value(F::allowMarkAsDelivered);
    // The opposite default: nothing but a stored boolean true grants this.
    record.allowMarkAsDelivered = allow.isBool() && allow.toBool();
    const Value createdAt = fields.value(F::createdAt);
    if (createdAt.isTimestamp()) {
        record.createdAt = createdAt.toDateTime();
    }
    record.otherFields = fields;
    // Known keys are removed even when their value was not usable, so a createdAt of another type
    // is not carried along and encode leaves it out.
    for (const QString* key : {&F::email, &F::role, &F::name, &F::restaurantId, &F::restaurantRoles,
                               &F::active, &F::allowMarkAsDelivered, &F::createdAt}) {
        record.otherFields.remove(*key);
    }
    return record;
}

docstore::Map UserRecord::encode() const {
    using F = UserRecordFields;
    docstore::Map data = otherFields;
    data.insert(F::email, email);
    data.insert(F::role, role);
    // An empty optional removes the key, so absence is stored as a missing field and not as null.
    const auto insertOptional = [&data](const QString& key, const std::optional<Value>& value) {
        if (value) {
            data.insert(key, *value);
        } else {
            data.remove(key);
        }
    };
    insertOptional(F::name, name ? std::optional<Value>(*name) : std::nullopt);
    insertOptional(F::restaurantId,
                   restaurantId ? std::optional<Value>(*restaurantId) : std::nullopt);
    docstore::Map roles;
    for (const auto& [id, roleText] : restaurantRoles) {
        roles.insert(id, roleText);
    }
    insertOptional(F::restaurantRoles,
                   roles.isEmpty() ? std::nullopt : std::optional<Value>(Value(roles)));
    data.insert(F::active, active);
    data.insert(F::allowMarkAsDelivered, allowMarkAsDelivered);
    insertOptional(F::createdAt,
                   createdAt
                       ? std::optional<Value>(Value(docstore::Timestamp::fromDateTime(*createdAt)))
                       : std::nullopt);
    return data;
}

// Gives an empty list for anything but a map, and skips entries whose id or role is blank after
// trimming.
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

// The home restaurant comes first and is not repeated: home "r1" with roles for "r2" and "r1"
// gives "r1", "r2".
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
