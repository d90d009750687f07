#pragma once

#include "app/records/table_order.h"
#include "platform/docstore/value.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace velmora {

// Whether the signed-in user may still change or remove the lines of an order: admins always,
// staff only within the restaurant's staffEditDeleteLimitMinutes after the lines were sent
// (0: never). Reads the current RestaurantSession at every call (none registered: not an admin,
// limit 0) and the time from Clock. Static; no state.
//
// Send times are database timestamps (nanoseconds); the elapsed time is compared in whole
// microseconds with limit x 60,000,000, inclusive: exactly the limit still permits.
class StaffOrderEditPermission {
public:
    static bool isAdmin();
    static int limitMinutes();

    // Admin: true; limit below 1: false; no time: true; else elapsed <= limit (a send time in
    // the future counts as no time elapsed).
    static bool canModify(const std::optional<docstore::Timestamp>& addedAt);
    static bool canModify(const std::optional<QDateTime>& addedAt);
    // canModify(latestAddedAtFromItems(lines)).
    static bool canModifyItems(const QList<OrderLine>& lines);
    // Admin: true; limit below 1: false; no rounds or an empty last round: true; else canModify
    // of the `addedAt` of the first line of the last round (oldest round first).
    static bool canModifyLatestGroup(const QList<OrderRound>& groups);
    // The newest `addedAt` among the lines (timestamps and date-times); other values are skipped.
    static std::optional<docstore::Timestamp> latestAddedAtFromItems(const QList<OrderLine>& lines);
    // A database timestamp (a date-time is stored as one) as it is; anything else gives none.
    static std::optional<docstore::Timestamp> parseAddedAt(const docstore::Value& value);
};

// Whether the signed-in user may mark a whole order served or delivered: the profile's own
// allowMarkAsDelivered right, admins included; false without a session or a profile.
class MarkAsDeliveredPermission {
public:
    static bool canMarkAsDelivered();
};

} // namespace velmora
