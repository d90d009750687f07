/*
 * Compares the date and number formatters with fixed expected texts, mostly through tables of
 * cases that name the failing one in the message. The moments are built in local time, so the
 * expected texts do not depend on the zone of the machine. Parsing is checked by reading a
 * formatted text back and by refusing a malformed one.
 */
#include "platform/dates/date_format.h"
#include "platform/dates/number_format.h"

#include <gtest/gtest.h>

namespace velmora::dates {
namespace {

TEST(DateFormatTest, PatternsWithEnglishSymbolsInLocalTime) {
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7, 9));
    // Five past midnight is the edge case of the 12-hour clock: hh gives 12 and not 00.
    const QDateTime morning(QDate(2023, 12, 31), QTime(0, 5));
    struct Case {
        QDateTime moment;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {afternoon, "dd MMM yyyy, hh:mm a", "05 Mar 2024, 02:07 PM"},
        {afternoon, "dd/MM/yyyy", "05/03/2024"},
        {afternoon, "hh:mm a", "02:07 PM"},
        {morning, "hh:mm a", "12:05 AM"},
        {morning, "dd MMM yyyy", "31 Dec 2023"},
        {afternoon, "yyyyMMdd", "20240305"},
        {afternoon, "yyyy-MM-dd", "2024-03-05"},
        {afternoon, "'BILL-'yyyyMMdd", "BILL-20240305"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDate(c.moment, QString::fromLatin1(c.pattern)),
                  QString::fromUtf8(c.expected))
            << c.pattern;
    }
    // The same moment given in UTC is still shown in local time.
    EXPECT_EQ(formatDate(afternoon.toUTC(), QStringLiteral("dd MMM yyyy, hh:mm a")),
              QStringLiteral("05 Mar 2024, 02:07 PM"));
    EXPECT_EQ(formatDate(QDateTime(), QStringLiteral("dd/MM/yyyy")), QString());
}

TEST(DateFormatTest, ParsesWhatItFormats) {
    const auto parsed =
        parseDate(QStringLiteral("05 Mar 2024, 02:07 PM"), QStringLiteral("dd MMM yyyy, hh:mm a"));
    ASSERT_TRUE(parsed.has_value());
    // The pattern has no seconds, so the parsed time has them at zero.
    EXPECT_EQ(*parsed, QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    EXPECT_FALSE(parseDate(QStringLiteral("31/02/2024x"), QStringLiteral("dd/MM/yyyy")));
}

TEST(NumberFormatTest, RupeesWithIndianGrouping) {
    struct Case {
        double amount;
        int decimals;
        const char* expected;
    };
    // 123456.5 lies exactly between two whole amounts, so with 0 decimals it tells rounding half
    // up (1,23,457) from rounding half to even (1,23,456).
    const Case cases[] = {
        {123456.5, 2, "₹1,23,456.50"},   {123456.5, 0, "₹1,23,457"},
        {999.0, 2, "₹999.00"},           {0.0, 0, "₹0"},
        {12345678.0, 0, "₹1,23,45,678"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatCurrency(c.amount, c.decimals), QString::fromUtf8(c.expected)) << c.amount;
    }
    EXPECT_EQ(formatNumber(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1,234.50"));
    // A # is an optional digit, so 2.5 gets no trailing zero, while the 0.00 above pads 1234.5 to
    // two decimals.
    EXPECT_EQ(formatNumber(2.5, QStringLiteral("0.##")), QStringLiteral("2.5"));
}

} // namespace
} // namespace velmora::dates
