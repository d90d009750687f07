/*
 * Checks how stored documents and texts become report records, and how the calendar helpers build
 * date ranges and quantity texts. Tables of inputs and expected results drive the type, reason,
 * range and quantity tests, so a further spelling or filter needs one more row. Odd or absent
 * stored values are expected to give defaults or none, not errors. The daylight saving test
 * changes the time zone of the whole process and puts it back before it ends.
 */
#include "app/features/inventory_reports/models/inventory_records.h"

#include "app/features/inventory_reports/models/inventory_date_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::inventory {
namespace {

using docstore::Map;
using docstore::Value;

// A number stored as text counts as that number, while "two" and an empty Value both come out as
// 0. A caller of asDouble therefore can't tell a stored zero from an unreadable value.
TEST(InventoryRecordsTest, KeysAndLenientNumbers) {
    EXPECT_EQ(menuItemKey(QStringLiteral("c1"), QStringLiteral("i9")), QStringLiteral("c1|i9"));
    EXPECT_EQ(inventoryItemDocId(QStringLiteral("c1|i9")), QStringLiteral("c1__i9"));
    EXPECT_EQ(asDouble(Value(qint64(3))), 3.0);
    EXPECT_EQ(asDouble(Value(2.5)), 2.5);
    EXPECT_EQ(asDouble(Value(QStringLiteral("2.5"))), 2.5);
    EXPECT_EQ(asDouble(Value(QStringLiteral("two"))), 0.0);
    EXPECT_EQ(asDouble(Value()), 0.0);
}

// Case is ignored, yet "returnItem" gives none while "stockIn" is read, because "stockin" is a
// known spelling and "returnitem" is not. Unknown text stays none at this level; the fallback to
// adjustment happens in MovementRecord::fromDoc.
TEST(InventoryRecordsTest, MovementTypesFromStoredText) {
    const std::vector<std::pair<const char*, std::optional<MovementType>>> cases = {
        {"stock_in", MovementType::stockIn},
        {"Stock In", MovementType::stockIn},
        {"STOCKIN", MovementType::stockIn},
        {"stockIn", MovementType::stockIn}, // lower-cased it is the alias "stockin"
        {"sale", MovementType::sale},
        {"Sale/Consumption", MovementType::sale},
        {"consumption", MovementType::sale},
        {"wastage", MovementType::wastage},
        {"adjustment", MovementType::adjustment},
        {"Manual Adjustment", MovementType::adjustment},
        {"return", MovementType::returnItem},
        {"Return", MovementType::returnItem},
        {"returnItem", std::nullopt},
        {"transfer", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(movementTypeFromStored(QString::fromUtf8(text)), expected) << text;
    }
    // Both the stored text and the screen label must read back as the type they came from, so
    // changing either one also means teaching the parser the new text.
    for (MovementType type : {MovementType::stockIn, MovementType::sale, MovementType::wastage,
                              MovementType::adjustment, MovementType::returnItem}) {
        EXPECT_EQ(movementTypeFromStored(movementTypeStored(type)), type);
        EXPECT_EQ(movementTypeFromStored(movementTypeLabel(type)), type);
    }
}

// Reasons are matched without regard to case, but an underscore doesn't stand for a space:
// "kitchen_mistake" lands in `other`. Empty text means no reason was given and stays none.
TEST(InventoryRecordsTest, WastageReasonsAndStatus) {
    const std::vector<std::pair<const char*, std::optional<WastageReason>>> cases = {
        {"Kitchen Mistake", WastageReason::kitchenMistake},
        {"kitchen_mistake", WastageReason::other},
        {"expired", WastageReason::expired},
        {"DAMAGED", WastageReason::damaged},
        {"dropped on the floor", WastageReason::other},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(wastageReasonFromStored(QString::fromUtf8(text)), expected) << text;
    }
    // Zero or less is out of stock even when the minimum is also 0, so that check wins over the
    // minimum. Stock equal to its minimum already counts as low, and 0.5 above a minimum of 0 is
    // in stock.
    EXPECT_EQ(stockStatusFor(0, 0), StockStatus::outOfStock);
    EXPECT_EQ(stockStatusFor(-1, 5), StockStatus::outOfStock);
    EXPECT_EQ(stockStatusFor(5, 5), StockStatus::lowStock);
    EXPECT_EQ(stockStatusFor(0.5, 0), StockStatus::inStock);
    EXPECT_EQ(stockStatusLabel(StockStatus::outOfStock), QStringLiteral("Out of Stock"));
}

// The quantity arrives as the text "-3" and keeps its sign in the record, while totalCost uses its
// size: 3 × 10 = 30. The absent addedBy becomes "Unknown".
TEST(InventoryRecordsTest, MovementFromDocument) {
    const QDateTime at(QDate(2024, 5, 5), QTime(19, 30));
    const Map full{{QStringLiteral("menuItemKey"), Value(QStringLiteral("c|i"))},
                   {QStringLiteral("itemName"), Value(QStringLiteral("Tea"))},
                   {QStringLiteral("movementType"), Value(QStringLiteral("wastage"))},
                   {QStringLiteral("quantity"), Value(QStringLiteral("-3"))},
                   {QStringLiteral("purchasePrice"), Value(qint64(10))},
                   {QStringLiteral("wastageReason"), Value(QStringLiteral("Spillage"))},
                   {QStringLiteral("createdAt"), Value(docstore::Timestamp::fromDateTime(at))}};
    const MovementRecord record = MovementRecord::fromDoc(QStringLiteral("m1"), full);
    EXPECT_EQ(record.id, QStringLiteral("m1"));
    EXPECT_EQ(record.menuItemKey, QStringLiteral("c|i"));
    EXPECT_EQ(record.movementType, MovementType::wastage);
    EXPECT_EQ(record.quantity, -3.0);
    EXPECT_EQ(record.totalCost(), 30.0);
    EXPECT_EQ(record.wastageReason, WastageReason::spillage);
    EXPECT_EQ(record.createdAt, at);
    EXPECT_EQ(record.addedBy, QStringLiteral("Unknown"));

    // Every field here holds a value the reader can't use as it stands. The unknown type falls
    // back to adjustment and the quantity to 0, but an unreadable price is none, not 0, and a date
    // stored as text is not parsed.
    const Map odd{{QStringLiteral("movementType"), Value(QStringLiteral("returnItem"))},
                  {QStringLiteral("quantity"), Value(QStringLiteral("lots"))},
                  {QStringLiteral("purchasePrice"), Value(QStringLiteral("cheap"))},
                  {QStringLiteral("createdAt"), Value(QStringLiteral("2024-05-05"))}};
    const MovementRecord oddRecord = MovementRecord::fromDoc(QStringLiteral("m2"), odd);
    EXPECT_EQ(oddRecord.movementType, MovementType::adjustment);
    EXPECT_EQ(oddRecord.quantity, 0.0);
    EXPECT_FALSE(oddRecord.purchasePrice.has_value());
    EXPECT_EQ(oddRecord.totalCost(), 0.0);
    EXPECT_FALSE(oddRecord.createdAt.has_value());
    EXPECT_FALSE(oddRecord.reason.has_value());
    EXPECT_TRUE(oddRecord.menuItemKey.isEmpty());
}

// Ranges include today: seven days ending 15 March begin on 9 March, six days back, and thirty
// begin on 15 February, 29 days back through the leap day. `custom` starts out the same as
// `today`.
TEST(InventoryDatesTest, QuickRangesAreCalendarDays) {
    // The end of a day is its last millisecond, since the ranges include both of their ends.
    const auto day = [](int y, int m, int d, bool end) {
        return end ? QDateTime(QDate(y, m, d), QTime(23, 59, 59, 999))
                   : QDateTime(QDate(y, m, d), QTime(0, 0));
    };
    struct Case {
        QuickDateFilter filter;
        QDate today;
        QDateTime from, to;
    };
    const std::vector<Case> cases = {
        {QuickDateFilter::today, {2024, 3, 15}, day(2024, 3, 15, false), day(2024, 3, 15, true)},
        {QuickDateFilter::custom, {2024, 3, 15}, day(2024, 3, 15, false), day(2024, 3, 15, true)},
        {QuickDateFilter::thisMonth, {2024, 3, 15}, day(2024, 3, 1, false), day(2024, 3, 15, true)},
        {QuickDateFilter::thisMonth, {2024, 3, 1}, day(2024, 3, 1, false), day(2024, 3, 1, true)},
        {QuickDateFilter::yesterday, {2024, 3, 1}, day(2024, 2, 29, false), day(2024, 2, 29, true)},
        {QuickDateFilter::last7Days, {2024, 3, 15}, day(2024, 3, 9, false), day(2024, 3, 15, true)},
        {QuickDateFilter::last30Days,
         {2024, 3, 15},
         day(2024, 2, 15, false),
         day(2024, 3, 15, true)},
    };
    for (const Case& c : cases) {
        const ExportDateRange range = inventoryQuickDateRange(c.filter, c.today);
        EXPECT_EQ(range.from, c.from) << quickDateFilterLabel(c.filter).toStdString();
        EXPECT_EQ(range.to, c.to) << quickDateFilterLabel(c.filter).toStdString();
    }
}

TEST(InventoryDatesTest, QuickRangesAcrossDaylightSavingStartAtMidnight) {
    // TZ belongs to the whole process, so the old value is kept for the tests that run after this
    // one. tzset makes the C library take up the change.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Summer time began on 31 March 2024: a 24-hour step from 1 April would land at 23:00.
    const ExportDateRange range =
        inventoryQuickDateRange(QuickDateFilter::last7Days, QDate(2024, 4, 2));
    EXPECT_EQ(range.from.time(), QTime(0, 0));
    EXPECT_EQ(range.from.date(), QDate(2024, 3, 27));
    const ExportDateRange yesterday =
        inventoryQuickDateRange(QuickDateFilter::yesterday, QDate(2024, 4, 1));
    EXPECT_EQ(yesterday.from, QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
    // A null value means TZ was not set at all, which is restored by removing it, not by setting
    // it to an empty text. The checks above are EXPECT, so a failing one still reaches this point.
    if (oldTz.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", oldTz);
    }
    tzset();
}

// Whole numbers show no decimals and others show two: 2.5 becomes "2.50" and 0.333 becomes "0.33".
TEST(InventoryDatesTest, QuantityText) {
    const std::vector<std::pair<double, const char*>> cases = {
        {12.0, "12"}, {-3, "-3"}, {0, "0"}, {12.5, "12.50"}, {0.333, "0.33"}, {2.5, "2.50"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatInventoryQuantity(value), QString::fromUtf8(text)) << value;
    }
}

} // namespace
} // namespace velmora::inventory
