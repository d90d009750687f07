/*
 * Checks which stored values schedule an order, which ones yield a time, when the kitchen sees the
 * order and how its time is written. Visibility is tested against a clock set by hand, so the
 * result does not depend on when the test runs.
 */
#include "app/core/utils/future_order_utils.h"

#include "platform/common/testing/manual_clock.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class FutureOrderUtilsTest : public ::testing::Test {
protected:
    static QDateTime at(int hour, int minute, int second, int ms = 0) {
        return QDateTime(QDate(2024, 3, 5), QTime(hour, minute, second, ms));
    }
};

TEST_F(FutureOrderUtilsTest, OnlyABooleanTrueSchedulesAnOrder) {
    EXPECT_TRUE(FutureOrderUtils::isFutureOrderFlag(docstore::Value(true)));
    EXPECT_FALSE(FutureOrderUtils::isFutureOrderFlag(docstore::Value(false)));
    EXPECT_FALSE(FutureOrderUtils::isFutureOrderFlag(docstore::Value("true")));
    EXPECT_FALSE(FutureOrderUtils::isFutureOrderFlag(docstore::Value(1)));
    EXPECT_FALSE(FutureOrderUtils::isFutureOrderFlag(docstore::Value()));
}

TEST_F(FutureOrderUtilsTest, ScheduledAtIsReadOnlyFromTimestamps) {
    const QDateTime noon = at(12, 0, 0);
    const auto parsed = FutureOrderUtils::parseScheduledAt(
        docstore::Value(docstore::Timestamp::fromDateTime(noon)));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, noon);
    EXPECT_EQ(FutureOrderUtils::parseScheduledAt(noon), noon);
    // A null, a date written as text and a bare number all give nothing, even where they could be
    // read as a point in time.
    EXPECT_FALSE(FutureOrderUtils::parseScheduledAt(docstore::Value()).has_value());
    EXPECT_FALSE(
        FutureOrderUtils::parseScheduledAt(docstore::Value("2024-03-05 12:00")).has_value());
    EXPECT_FALSE(FutureOrderUtils::parseScheduledAt(docstore::Value(1709640000000)).has_value());
}

TEST_F(FutureOrderUtilsTest, KitchenSeesAScheduledOrderTenMinutesAhead) {
    // Starts one millisecond before noon less 600 seconds. With the check at 11:50:00 this pins
    // the limit to the millisecond and shows that it is inclusive.
    velmora::testing::ManualClock clock(at(11, 49, 59, 999));
    const QDateTime noon = at(12, 0, 0);

    EXPECT_FALSE(FutureOrderUtils::isKitchenVisible(true, noon));
    clock.setNow(at(11, 50, 0));
    EXPECT_TRUE(FutureOrderUtils::isKitchenVisible(true, noon));
    // An hour past its time the order still shows, as visibility has no upper limit.
    clock.setNow(at(13, 0, 0));
    EXPECT_TRUE(FutureOrderUtils::isKitchenVisible(true, noon));

    // At 9:00 a properly scheduled noon order would be hidden, so the two results below can come
    // only from the missing time and from the flag that does not count.
    clock.setNow(at(9, 0, 0));
    EXPECT_TRUE(FutureOrderUtils::isKitchenVisible(true, std::nullopt));
    // A flag stored as text does not schedule the order.
    EXPECT_TRUE(FutureOrderUtils::isKitchenVisible(
        FutureOrderUtils::isFutureOrderFlag(docstore::Value("true")), noon));
}

TEST_F(FutureOrderUtilsTest, LabelUsesTwelveHourTime) {
    EXPECT_EQ(FutureOrderUtils::formatScheduledTime(at(19, 5, 0)), "07:05 PM");
    // Half past midnight is the case where hour 0 has to be written as 12.
    EXPECT_EQ(FutureOrderUtils::formatScheduledTime(at(0, 30, 0)), "12:30 AM");
    EXPECT_EQ(FutureOrderUtils::scheduledLabel(at(19, 5, 0)),
              QStringLiteral("Future Order \u2022 07:05 PM"));
}

} // namespace
} // namespace velmora
