/*
 * Decides whether the current user may still edit order lines, by comparing the time since sending
 * with the restaurant's limit. The checks for items and rounds reduce their input to one send time
 * and leave the verdict to the Timestamp overload of canModify. Rights and limit come from the
 * session, and a missing session leads to the restrictive answer.
 */
#include "app/core/services/staff_order_edit_permission.h"

#include "app/core/services/restaurant_session.h"
#include "platform/common/clock.h"
#include "platform/ui/service_registry.h"

#include <algorithm>

namespace velmora {

using docstore::Timestamp;
using docstore::Value;

namespace {

RestaurantSession* session() {
    if (!ui::Registry::isRegistered<RestaurantSession>()) {
        return nullptr;
    }
    return &ui::Registry::find<RestaurantSession>();
}

qint64 microsecondsOf(const Timestamp& t) {
    // Integer division drops what is below a microsecond: 2 s and 1,999 ns give 2,000,001.
    return t.seconds * 1'000'000 + t.nanos / 1000;
}

constexpr qint64 kMicrosecondsPerMinute = 60'000'000;

} // namespace

bool StaffOrderEditPermission::isAdmin() {
    RestaurantSession* s = session();
    // The match is exact and case-sensitive, so "admin" does not count.
    return s && s->profile.value() && s->profile.value()->role == QLatin1String("Admin");
}

int StaffOrderEditPermission::limitMinutes() {
    RestaurantSession* s = session();
    if (!s || !s->currentRestaurant.value()) {
        return 0;
    }
    return s->currentRestaurant.value()->staffEditDeleteLimitMinutes;
}

bool StaffOrderEditPermission::canModify(const std::optional<Timestamp>& addedAt) {
    if (isAdmin()) {
        return true;
    }
    const int limit = limitMinutes();
    // Tested before the missing time, so with a limit of 0 staff are refused even for lines that
    // carry no time.
    if (limit < 1) {
        return false;
    }
    if (!addedAt) {
        return true;
    }
    const qint64 nowMicros = Clock::instance().nowMs() * 1000;
    const qint64 elapsed = std::max<qint64>(nowMicros - microsecondsOf(*addedAt), 0);
    // With a limit of 5 the bound is 300,000,000: an elapsed time of exactly that passes, and one
    // microsecond more fails.
    return elapsed <= static_cast<qint64>(limit) * kMicrosecondsPerMinute;
}

bool StaffOrderEditPermission::canModify(const std::optional<QDateTime>& addedAt) {
    if (!addedAt || !addedAt->isValid()) {
        // The explicit type selects the Timestamp overload; a bare nullopt would fit both
        // overloads and not compile.
        return canModify(std::optional<Timestamp>());
    }
    return canModify(std::optional<Timestamp>(Timestamp::fromDateTime(*addedAt)));
}

std::optional<Timestamp> StaffOrderEditPermission::parseAddedAt(const Value& value) {
    if (value.isTimestamp()) {
        return value.toTimestamp();
    }
    return std::nullopt;
}

std::optional<Timestamp>
StaffOrderEditPermission::latestAddedAtFromItems(const QList<OrderLine>& lines) {
    std::optional<Timestamp> latest;
    for (const OrderLine& line : lines) {
        const std::optional<Timestamp> t = parseAddedAt(line.field(QStringLiteral("addedAt")));
        // The newest time decides for the whole list. With lines sent at 10:00 and 10:08 and a
        // limit of 5, a check at 10:12 sees 4 minutes and permits both.
        if (t && (!latest || *t > *latest)) {
            latest = t;
        }
    }
    return latest;
}

bool StaffOrderEditPermission::canModifyItems(const QList<OrderLine>& lines) {
    return canModify(latestAddedAtFromItems(lines));
}

bool StaffOrderEditPermission::canModifyLatestGroup(const QList<OrderRound>& groups) {
    if (isAdmin()) {
        return true;
    }
    if (limitMinutes() < 1) {
        return false;
    }
    // Also guards last() and first(), which need a list that is not empty. Coming after the limit
    // test, it cannot let staff through when the limit is 0.
    if (groups.isEmpty() || groups.last().lines.isEmpty()) {
        return true;
    }
    return canModify(parseAddedAt(groups.last().lines.first().field(QStringLiteral("addedAt"))));
}

bool MarkAsDeliveredPermission::canMarkAsDelivered() {
    RestaurantSession* s = session();
    return s && s->profile.value() && s->profile.value()->allowMarkAsDelivered;
}

} // namespace velmora
