/*
 * Formats and parses dates through a fresh ICU formatter for each conversion, set up by
 * makeFormatter with English symbols and the system time zone. Both directions share that setup,
 * so a text written with a pattern is read back by the same rules. Moments pass to and from ICU as
 * milliseconds since the epoch, which carry no time zone of their own.
 */
#include "platform/dates/date_format.h"

#include "platform/dates/icu_text.h"

#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace velmora::dates {

namespace {

// A formatter for the pattern with en_US symbols in the device's local time zone, or null when
// ICU refuses the pattern.
std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const QString& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatter =
        std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), icu::Locale("en", "US"), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    const QByteArray zoneId = QTimeZone::systemTimeZoneId();
    if (!zoneId.isEmpty()) {
        // The formatter takes ownership of the zone object. With an empty zone id it keeps ICU's
        // default zone.
        formatter->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId.constData())));
    }
    return formatter;
}

// Narrow and thin no-break spaces (CLDR puts them before AM/PM) become ASCII spaces.
QString asciiSpaces(QString text) {
    text.replace(QChar(0x202F), QLatin1Char(' '));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.replace(QChar(0x2009), QLatin1Char(' '));
    return text;
}

} // namespace

QString formatDate(const QDateTime& moment, const QString& pattern) {
    if (!moment.isValid()) {
        return {};
    }
    auto formatter = makeFormatter(pattern);
    if (!formatter) {
        return {};
    }
    icu::UnicodeString out;
    formatter->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), out);
    return asciiSpaces(fromIcu(out));
}

std::optional<QDateTime> parseDate(const QString& text, const QString& pattern) {
    auto formatter = makeFormatter(pattern);
    if (!formatter) {
        return std::nullopt;
    }
    // Strict parsing refuses a date such as 31/02/2024, which a lenient calendar would roll over
    // into March.
    formatter->setLenient(false);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = toIcu(text.trimmed());
    icu::ParsePosition position(0);
    const UDate value = formatter->parse(input, position);
    // A parse that stops early fails too: "05/03/2024x" stops at index 10 of 11, so trailing text
    // is not ignored.
    if (U_FAILURE(status) || position.getErrorIndex() >= 0 ||
        position.getIndex() != input.length()) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value));
}

} // namespace velmora::dates
