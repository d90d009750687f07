/*
 * Decides whether the kitchen sees an order yet and writes its scheduled time as text. Stored
 * values are interpreted by shared record functions, and visibility depends on the shared clock,
 * so the same order can change from hidden to visible between two calls.
 */
#include "app/core/utils/future_order_utils.h"

#include "app/records/table_order.h"
#include "platform/common/clock.h"
#include "platform/dates/date_format.h"

namespace velmora {

bool FutureOrderUtils::isFutureOrderFlag(const docstore::Value& value) {
    // The qualifier is needed: without it the name would find this member, which would call
    // itself.
    return velmora::isFutureOrderFlag(value);
}

std::optional<QDateTime> FutureOrderUtils::parseScheduledAt(const docstore::Value& value) {
    return scheduledAtOf(value);
}

std::optional<QDateTime> FutureOrderUtils::parseScheduledAt(const QDateTime& value) {
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value;
}

bool FutureOrderUtils::isKitchenVisible(bool isFutureOrder,
                                        const std::optional<QDateTime>& scheduledAt) {
    if (!isFutureOrder || !scheduledAt.has_value()) {
        return true;
    }
    const QDateTime showFrom = scheduledAt->addSecs(-kKitchenLeadSeconds);
    // The bound is inclusive: an order for 12:00:00 shows from exactly 11:50:00.
    return Clock::instance().now() >= showFrom;
}

QString FutureOrderUtils::formatScheduledTime(const QDateTime& dateTime) {
    return dates::formatDate(dateTime, QStringLiteral("hh:mm a"));
}

QString FutureOrderUtils::scheduledLabel(const QDateTime& dateTime) {
    return QStringLiteral("Future Order \u2022 ") + formatScheduledTime(dateTime);
}

} // namespace velmora
