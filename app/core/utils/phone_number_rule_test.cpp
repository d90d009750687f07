/*
 * Runs tables of inputs through the phone number rule. The first table checks the normalised form,
 * the message and the display form of each input side by side, so that differences between them
 * show; the second checks which number is found inside a name. Messages are compared in full, so a
 * new wording in the rule has to be repeated here.
 */
#include "app/core/utils/phone_number_rule.h"

#include <gtest/gtest.h>

#include <utility>

namespace velmora {
namespace {

// Expected when the input holds no ASCII digit; kTenOnly is expected when it has digits that do
// not form an accepted number.
const QString kEmpty = QStringLiteral("Enter a valid 10-digit mobile number");
const QString kTenOnly = QStringLiteral("Enter 10-digit mobile only (e.g. 9000000001)");

TEST(PhoneNumberRule, NormalisesChecksAndDisplaysByOneRule) {
    struct Case {
        const char* input;
        const char* normalized;
        std::optional<QString> error;
        const char* display;
    };
    // Several rows normalise well and are still refused: "09876543210" becomes twelve digits, but
    // validatePhone counts the eleven that were typed. Normalising must not be taken for a check.
    const Case cases[] = {
        {"9876543210", "919876543210", std::nullopt, "+919876543210"},
        {" 98765 43210 ", "919876543210", std::nullopt, "+919876543210"},
        {"+91 98765-43210", "919876543210", std::nullopt, "+919876543210"},
        {"(91) 6000000001", "916000000001", std::nullopt, "+916000000001"},
        {"09876543210", "919876543210", kTenOnly, "+919876543210"},
        {"00919876543210", "919876543210", kTenOnly, "+919876543210"},
        {"5876543210", "915876543210", kTenOnly, "+915876543210"},
        {"915876543210", "915876543210", kTenOnly, "+915876543210"},
        {"987654321", "987654321", kTenOnly, "+987654321"},
        {"", "", kEmpty, ""},
        {"call me", "", kEmpty, ""},
        {"0", "0", kTenOnly, "+0"},
        {"00", "0", kTenOnly, "+0"},
        {"000123", "123", kTenOnly, "+123"},
        {"٩٨٧٦٥٤٣٢١٠", "", kEmpty, ""}, // digits of another script are not digits here
    };
    for (const Case& c : cases) {
        const QString input = QString::fromUtf8(c.input);
        EXPECT_EQ(PhoneNumberRule::normalizePhone(input), QString::fromUtf8(c.normalized))
            << c.input;
        EXPECT_EQ(PhoneNumberRule::validatePhone(input), c.error) << c.input;
        EXPECT_EQ(PhoneNumberRule::formatForDisplay(input), QString::fromUtf8(c.display))
            << c.input;
    }
}

TEST(PhoneNumberRule, FindsTheMobileNumberWrittenInAName) {
    // In "919812345678 Ravi" the 91 is taken as the country code and left out of the result. In
    // the last row the 12 does no harm, because the slash separates it from the mobile number.
    const std::pair<const char*, const char*> cases[] = {
        {"Priya 9812345678", "9812345678"},
        {"Priya +91 98123 45678", "9812345678"},
        {"Ravi (98123-45678)", "9812345678"},
        {"919812345678 Ravi", "9812345678"},
        {"Take Away 3", ""},
        {"Table 12", ""},
        {"Order 5812345678", ""}, // not a mobile number
        {"Ref 98123456789", ""},  // eleven digits
        {"Asha 12 / 7012345678", "7012345678"},
    };
    for (const auto& [name, mobile] : cases) {
        EXPECT_EQ(PhoneNumberRule::mobileIn(QString::fromUtf8(name)), QString::fromUtf8(mobile))
            << name;
    }
}

} // namespace
} // namespace velmora
