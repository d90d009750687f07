#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The system's one rule for mobile numbers (Indian mobiles: ten digits starting with 6 to 9,
// carried with the country code 91). WhatsAppSharePhoneDialog exposes the same operations to the
// screens; the restaurant print profile shows its numbers in the display form.
class PhoneNumberRule {
public:
    // Digits 0-9 only; leading zeros dropped while more than one digit remains; exactly ten
    // digits get "91" in front; any other length is returned as it is. Checks nothing.
    static QString normalizePhone(const QString& phone);
    // Nothing when accepted (ten digits starting 6-9, alone or after 91), otherwise the message
    // to show. Drops no zeros: a leading 0 before ten digits is refused.
    static std::optional<QString> validatePhone(const QString& phone);
    // "+" and the normalised trimmed text; "" when that is empty.
    static QString formatForDisplay(const QString& phone);
    // The ten digits of the first mobile number that validatePhone accepts written in a text
    // (a take-away order named "Priya 9812345678", "+91 98123 45678" included); "" when none.
    static QString mobileIn(const QString& text);
};

} // namespace velmora
