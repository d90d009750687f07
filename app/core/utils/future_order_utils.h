#pragma once

#include "platform/docstore/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

// A take-away order may be scheduled (`isFutureOrder`, `scheduledAt`); the kitchen shows it
// only from kKitchenLeadSeconds before its time.
class FutureOrderUtils {
public:
    static constexpr qint64 kKitchenLeadSeconds = 600;

    // Only a stored boolean true schedules an order (a text "true" or the number 1 does not).
    static bool isFutureOrderFlag(const docstore::Value& value);
    // A stored timestamp as a local date-time; anything else gives nothing.
    static std::optional<QDateTime> parseScheduledAt(const docstore::Value& value);
    static std::optional<QDateTime> parseScheduledAt(const QDateTime& value);
    // Unscheduled orders and scheduled ones without a time are always visible; a scheduled one
    // from kKitchenLeadSeconds before its time on (by Clock::instance()).
    static bool isKitchenVisible(bool isFutureOrder, const std::optional<QDateTime>& scheduledAt);
    // "07:05 PM".
    static QString formatScheduledTime(const QDateTime& dateTime);
    // "Future Order • 07:05 PM".
    static QString scheduledLabel(const QDateTime& dateTime);
};

} // namespace velmora
