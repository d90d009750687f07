/*
 * Reduces typed phone text to digits and then normalises, checks or displays it. Searching in a
 * longer text uses a pattern to find candidates and leaves the verdict to validatePhone, so both
 * accept the same numbers.
 */
#include "app/core/utils/phone_number_rule.h"

#include <QRegularExpression>

namespace velmora {

namespace {

QString asciiDigits(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        // A plain range check, because QChar::isDigit would also accept digits of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    return digits;
}

} // namespace

QString PhoneNumberRule::normalizePhone(const QString& phone) {
    QString digits = asciiDigits(phone);
    // Runs before the length check, so "09876543210" first loses its zero and then, with ten
    // digits, gets 91. Stopping at one digit turns "00" into "0", not into nothing.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) {
        digits.remove(0, 1);
    }
    if (digits.size() == 10) {
        digits.prepend(QStringLiteral("91"));
    }
    return digits;
}

std::optional<QString> PhoneNumberRule::validatePhone(const QString& phone) {
    static const QRegularExpression local(QStringLiteral("^[6-9]\\d{9}$"));
    static const QRegularExpression withCountryCode(QStringLiteral("^91[6-9]\\d{9}$"));
    const QString digits = asciiDigits(phone.trimmed());
    if (digits.isEmpty()) {
        return QStringLiteral("Enter a valid 10-digit mobile number");
    }
    if ((digits.size() == 10 && local.match(digits).hasMatch()) ||
        (digits.size() == 12 && withCountryCode.match(digits).hasMatch())) {
        return std::nullopt;
    }
    return QStringLiteral("Enter 10-digit mobile only (e.g. 9000000001)");
}

QString PhoneNumberRule::formatForDisplay(const QString& phone) {
    const QString normalized = normalizePhone(phone.trimmed());
    return normalized.isEmpty() ? QString() : QStringLiteral("+") + normalized;
}

QString PhoneNumberRule::mobileIn(const QString& text) {
    // Ten digits starting 6-9, possibly after 91 (with "+" or a blank), blanks or dashes allowed
    // between groups, and no digit right before or after.
    static const QRegularExpression pattern(
        QStringLiteral("(?<![0-9])(?:\\+?91[ -]?)?([6-9](?:[ -]?[0-9]){9})(?![0-9])"));
    // The pattern's outer conditions keep it from cutting ten digits out of a longer number such
    // as 98123456789.
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        // Group 1 leaves out the country code but may hold separators: "98123-45678" becomes
        // "9812345678" below.
        QString digits = matches.next().captured(1);
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        // An empty result means accepted, hence the negation.
        if (!validatePhone(digits)) {
            return digits;
        }
    }
    return {};
}

} // namespace velmora
