#pragma once

#include "platform/docstore/value.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::records {

// An ordered map of restaurant id to role text, as stored in `restaurantRoles` (the stored
// map's order is kept, so the assigned restaurants come out in a stable order).
using RestaurantRoles = QList<QPair<QString, QString>>;

// The stored field names of a user document.
struct UserRecordFields {
    static inline const QString email = QStringLiteral("email");
    static inline const QString role = QStringLiteral("role");
    static inline const QString name = QStringLiteral("name");
    static inline const QString restaurantId = QStringLiteral("restaurantId");
    static inline const QString restaurantRoles = QStringLiteral("restaurantRoles");
    static inline const QString active = QStringLiteral("active");
    static inline const QString allowMarkAsDelivered = QStringLiteral("allowMarkAsDelivered");
    static inline const QString createdAt = QStringLiteral("createdAt");
};

// One `users/<uid>` document, decoded leniently: a missing field takes its default. The one
// reading of the document for the application's profile and the server's access rules. Fields
// it does not know are kept as they were read and written back by encode.
struct UserRecord {
    QString uid;
    QString email; // "" when missing
    QString role;  // "Staff" when missing
    std::optional<QString> name;
    std::optional<QString> restaurantId; // present even when stored as ""
    RestaurantRoles restaurantRoles;
    bool active = true;                 // false only for a stored boolean false
    bool allowMarkAsDelivered = false;  // true only for a stored boolean true
    std::optional<QDateTime> createdAt; // only a stored timestamp counts
    docstore::Map otherFields;

    static UserRecord decode(const QString& uid, const docstore::Map& fields);
    // The stored form: email, role and the two marks always; name, restaurantId and createdAt
    // when present; restaurantRoles when not empty; and the kept fields.
    docstore::Map encode() const;

    // Empty unless the value is a map; keys and values converted to text and trimmed, entries
    // whose key or value is then empty left out.
    static RestaurantRoles parseRestaurantRoles(const docstore::Value& value);

    // The trimmed home restaurant id when not empty, then every trimmed key of
    // restaurantRoles in stored order, without empty ones and duplicates.
    static QStringList assignedRestaurantIds(const std::optional<QString>& restaurantId,
                                             const RestaurantRoles& restaurantRoles);
    QStringList assignedRestaurantIds() const {
        return assignedRestaurantIds(restaurantId, restaurantRoles);
    }
};

} // namespace velmora::records
