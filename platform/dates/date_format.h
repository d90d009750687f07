#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora::dates {

// Formats a moment by an ICU/CLDR date pattern with the en_US date symbols, in the device's
// local time zone (whatever the QDateTime's own time spec): "dd MMM yyyy, hh:mm a" gives
// "05 Mar 2024, 02:07 PM", "dd/MM/yyyy" gives "05/03/2024", "hh:mm a" gives "02:07 PM".
// Text in single quotes is literal ("'BILL-'yyyyMMdd"). Spaces around AM/PM are always ASCII
// spaces. An invalid QDateTime gives an empty text.
QString formatDate(const QDateTime& moment, const QString& pattern);

// Parses text written by the same pattern (en_US symbols, local time). Empty on failure.
std::optional<QDateTime> parseDate(const QString& text, const QString& pattern);

} // namespace velmora::dates
