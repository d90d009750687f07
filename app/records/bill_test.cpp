/*
 * Checks the bill record and its aggregate sums: stored forms, lenient reading, order lines turned
 * into bill lines, and deltas with their increments. Small builders supply maps and bills, and the
 * tests alter copies of them to form cases. Most checks run over tables, where a scoped trace
 * names the row that failed. Encoded maps are compared as text, decoded records by their own
 * equality.
 */
#include "app/records/bill.h"
#include "app/records/bill_stats.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::FieldValue;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

// Comparing maps as text makes a failed check print both documents. Some expected maps below list
// their keys in another order than the code inserts them, so the comparison relies on text that
// does not depend on insertion order.
std::string text(const Map& map) {
    return Value(map).debugString().toStdString();
}

const Timestamp kCreated{1'760'000'000, 0};
// Lies 3,600 after kCreated and has a non-zero second part, so the round trip has both parts to
// carry.
const Timestamp kUpdated{1'760'003'600, 5};

// The total is worked out from the whole-number price passed in, so line("Naan", 3, 40) holds 120.
// Cases that expect a rounded price therefore also expect a total built on the rounded price.
Map line(const QString& name, qint64 qty, qint64 price) {
    return Map{{"name", name}, {"qty", qty}, {"price", price}, {"total", qty * price}};
}

// The amounts fit together: 2 x 90 + 3 x 40 = 300 subtotal, 2.5 percent of it is 7.5 and stands as
// 8 twice, giving tax 16. Then 300 + 16 - 16 discount = 300 total, paid as 200 + 100.
Map storedBill() {
    return Map{{"billId", "BILL-20251009-0003"},
               {"table", "Table 4"},
               {"items", Array{Value(line("Dal (Half)", 2, 90)), Value([] {
                                   Map m = line("Naan", 3, 40);
                                   // Two spaces, not an empty string: the round trip must neither
                                   // trim the remark nor drop it.
                                   m.insert("remarks", "  ");
                                   return m;
                               }())}},
               {"subtotal", 300},
               {"tax", 16},
               {"cgstPercentage", 2.5},
               {"sgstPercentage", 2.5},
               {"cgstAmount", 8},
               {"sgstAmount", 8},
               {"discount", 16},
               {"extra", 0},
               {"total", 300},
               {"cashAmount", 200},
               {"onlineAmount", 100},
               {"createdAt", Value(kCreated)}};
}

// A stored bill must come back from decode and encode with the same content: optional fields stay
// present or absent as they were, and unknown keys survive at both levels.
TEST(Bill, StoredFormsRoundTrip) {
    struct Case {
        const char* what;
        Map stored;
    };
    Map completed = storedBill();
    completed.insert("completedBy", "Asha");
    completed.insert("updatedAt", Value(kUpdated));
    Map unknown = storedBill();
    // One unknown key sits on the bill and, below, one inside a line with a map as its value,
    // because the bill and its lines each keep their own unknown fields.
    unknown.insert("customerPhone", "+91 98");
    unknown.insert("items", Array{Value([] {
                       Map m = line("Tea", 1, 20);
                       m.insert("kitchenNote", Map{{"hot", true}});
                       return m;
                   }())});
    // Has no createdAt, so encode must not invent one, while the amounts of 0 must still be
    // written and not be taken for missing.
    const Map zeroBill{{"billId", "BILL-20251009-0004"},
                       {"table", "Zomato 1"},
                       {"items", Array{Value(line("Zomato Order", 1, 0))}},
                       {"subtotal", 0},
                       {"tax", 0},
                       {"cgstPercentage", 0.0},
                       {"sgstPercentage", 0.0},
                       {"cgstAmount", 0},
                       {"sgstAmount", 0},
                       {"discount", 0},
                       {"extra", 0},
                       {"total", 0},
                       {"cashAmount", 0},
                       {"onlineAmount", 0},
                       {"completedBy", "Ravi"}};
    const Case cases[] = {{"a dining bill with a remark", storedBill()},
                          {"completed and edited", completed},
                          {"unknown fields, also in a line", unknown},
                          {"the delivery platform's zero bill, no time yet", zeroBill}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bill bill = Bill::decode("doc1", c.stored);
        EXPECT_EQ(bill.id, "doc1");
        // The stored maps have no key for the document id, so this also shows that encode does not
        // write "doc1" into the document.
        EXPECT_EQ(text(bill.encode()), text(c.stored));
        // Decoding the encoded form again compares the records field by field, including the id,
        // which is passed in separately both times.
        EXPECT_EQ(Bill::decode("doc1", bill.encode()), bill);
    }
    const Bill read = Bill::decode("doc1", unknown);
    // Exact equality shows two things: the unknown key is kept, and the known keys have been taken
    // out of the leftovers.
    EXPECT_EQ(read.otherFields, (Map{{"customerPhone", "+91 98"}}));
    // Must stop the test on a mismatch, since the next check reads items[0].
    ASSERT_EQ(read.items.size(), 1);
    EXPECT_EQ(read.items[0].otherFields, (Map{{"kitchenNote", Map{{"hot", true}}}}));
}

// Bad or oddly typed fields must not make decode throw; they turn into a number, a text or a
// default. Rows leave the columns they do not concern at the default.
TEST(Bill, DecodesLeniently) {
    struct Case {
        const char* what;
        Map stored;
        qint64 total;
        qint64 cash;
        double cgstPercentage;
        QString completedBy;
        bool hasCreatedAt;
        qsizetype lines;
    };
    // Text is trimmed and parsed before rounding, so " 12.5 " gives 13. Rounding goes away from
    // zero on a half: -12.5 gives -13, while 2.4 gives 2. In the mixed list only the middle entry
    // is a map, so one line remains.
    const Case cases[] = {
        {"nothing stored", Map{}, 0, 0, 0, "", false, 0},
        {"amounts as text", Map{{"total", "40"}, {"cashAmount", " 12.5 "}}, 40, 13, 0, "", false,
         0},
        {"a decimal amount rounds half away from zero", Map{{"total", -12.5}, {"cashAmount", 2.4}},
         -13, 2, 0, "", false, 0},
        {"unreadable amounts read 0", Map{{"total", "abc"}, {"cashAmount", Map{}}}, 0, 0, 0, "",
         false, 0},
        {"an integer percentage, a text name", Map{{"cgstPercentage", 5}, {"completedBy", 7}}, 0, 0,
         5.0, "7", false, 0},
        {"a text time is no time", Map{{"createdAt", "2025-10-09T10:00:00"}}, 0, 0, 0, "", false,
         0},
        {"lines that are not maps are skipped",
         Map{{"items", Array{Value("x"), Value(line("Tea", 1, 20)), Value()}}}, 0, 0, 0, "", false,
         1},
        {"items that are not a list", Map{{"items", "Tea"}}, 0, 0, 0, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bill bill = Bill::decode("b", c.stored);
        EXPECT_EQ(bill.total, c.total);
        EXPECT_EQ(bill.cashAmount, c.cash);
        EXPECT_EQ(bill.cgstPercentage, c.cgstPercentage);
        EXPECT_EQ(bill.completedBy, c.completedBy);
        EXPECT_EQ(bill.createdAt.has_value(), c.hasCreatedAt);
        EXPECT_EQ(bill.items.size(), c.lines);
    }

    // A line with no name and no total. The quantity given as text still reads as 2, and the price
    // 12.5 rounds to 13.
    const BillLine bare = BillLine::decode(Map{{"qty", "2"}, {"price", 12.5}});
    EXPECT_EQ(bare.name, "-");
    EXPECT_EQ(bare.qty, 2);
    EXPECT_EQ(bare.price, 13);
    // 2 x 13 would be 26, so a result of 0 tells a missing total from a computed one.
    EXPECT_EQ(bare.total, 0) << "the stored total is read, not recomputed";
    EXPECT_FALSE(bare.encode().contains("remarks"));
}

// Converting an order line differs from decoding a stored one: the total is computed, keys a bill
// has no use for are dropped, and a line without a positive quantity gives no bill line.
TEST(Bill, LinesOfOrderLines) {
    struct Case {
        const char* what;
        Map orderLine;
        // Empty when the order line must not be billed.
        std::optional<Map> billed;
    };
    // The price is rounded before it is multiplied: 3 at 12.5 is 3 x 13 = 39, whereas rounding the
    // product 37.5 would give 38.
    const Case cases[] = {
        {"a cart line loses every other key",
         Map{{"name", "Dal (Half)"},
             {"qty", 2},
             {"price", 90.0},
             {"category", "Mains"},
             {"categoryId", "c1"},
             {"isServed", true},
             {"groupIndex", 1}},
         line("Dal (Half)", 2, 90)},
        {"a decimal price is rounded", Map{{"name", "Tea"}, {"qty", 3}, {"price", 12.5}},
         line("Tea", 3, 13)},
        {"a price held as text", Map{{"name", "Tea"}, {"qty", 1}, {"price", "40"}},
         line("Tea", 1, 40)},
        {"an unreadable price is 0", Map{{"name", "Tea"}, {"qty", 1}, {"price", "abc"}},
         line("Tea", 1, 0)},
        {"no name", Map{{"qty", 1}, {"price", 5}}, line("-", 1, 5)},
        {"a blank remark is kept as it is",
         Map{{"name", "Tea"}, {"qty", 1}, {"price", 5}, {"remarks", "  "}},
         [] {
             Map m = line("Tea", 1, 5);
             // Together with the empty remark below, this fixes the rule: a remark is left out
             // only when it has no characters at all, not when it is blank after trimming.
             m.insert("remarks", "  ");
             return m;
         }()},
        {"an empty remark is left out",
         Map{{"name", "Tea"}, {"qty", 1}, {"price", 5}, {"remarks", ""}}, line("Tea", 1, 5)},
        {"quantity 0", Map{{"name", "Tea"}, {"qty", 0}, {"price", 5}}, std::nullopt},
        {"a negative quantity", Map{{"name", "Tea"}, {"qty", -2}, {"price", 5}}, std::nullopt},
        {"an unreadable quantity", Map{{"name", "Tea"}, {"qty", "many"}, {"price", 5}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<BillLine> billed = BillLine::fromOrderLine(c.orderLine);
        // Stops the case when just one side has a value, so the expected map can be dereferenced
        // below once `billed` is known to be set.
        ASSERT_EQ(billed.has_value(), c.billed.has_value());
        if (billed) {
            EXPECT_EQ(text(billed->encode()), text(*c.billed));
        }
    }
}

// Sets only the three amounts that BillStats::of reads; the other fields keep their defaults and
// cannot affect a delta.
Bill billOf(qint64 total, qint64 cash, qint64 online) {
    Bill bill;
    bill.total = total;
    bill.cashAmount = cash;
    bill.onlineAmount = online;
    return bill;
}

TEST(BillStats, DeltaOfCreateEditAndDelete) {
    struct Case {
        const char* what;
        std::optional<Bill> before;
        std::optional<Bill> after;
        BillStats delta;
    };
    // The lines and the discount differ from the plain 300 bill but the three counted amounts do
    // not, so the delta of this edit must be zero.
    Bill relined = billOf(300, 200, 100);
    relined.items = {BillLine{"Tea", 3, 100, 300, {}, {}}};
    relined.discount = 20;
    // Moving 100 online compares {300, 300, 0, 1} with {300, 200, 100, 1}: revenue and count
    // cancel out, cash falls by 100 and online rises by 100.
    const Case cases[] = {
        {"create", std::nullopt, billOf(300, 200, 100), {300, 200, 100, 1}},
        {"create the zero bill", std::nullopt, billOf(0, 0, 0), {0, 0, 0, 1}},
        {"delete", billOf(300, 200, 100), std::nullopt, {-300, -200, -100, -1}},
        {"edit the total", billOf(300, 300, 0), billOf(250, 250, 0), {-50, -50, 0, 0}},
        {"edit lines and discount only", billOf(300, 200, 100), relined, {0, 0, 0, 0}},
        {"move 100 from cash to online",
         billOf(300, 300, 0),
         billOf(300, 200, 100),
         {0, -100, 100, 0}},
        {"nothing before or after", std::nullopt, std::nullopt, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BillStats delta = BillStats::delta(c.before, c.after);
        EXPECT_EQ(delta, c.delta);
        // The zero bill is the telling row: its amounts are 0 but its count is 1, so it must not
        // pass for no change.
        EXPECT_EQ(delta.isZero(), c.delta == BillStats{});
    }
}

// Checks the exact maps for a new bill, then for an edit that leaves the count alone, and last the
// reading of stored totals.
TEST(BillStats, IncrementsLeaveAnUnchangedCountAlone) {
    const BillStats created = BillStats::delta(std::nullopt, billOf(300, 200, 100));
    EXPECT_EQ(text(created.dailyStatsIncrements()),
              text(Map{{"revenue", FieldValue::increment(300)},
                       {"totalCash", FieldValue::increment(200)},
                       {"totalOnline", FieldValue::increment(100)},
                       {"transactions", FieldValue::increment(1)},
                       {"lastUpdated", FieldValue::serverTimestamp()}}));
    EXPECT_EQ(text(created.salesSummaryIncrements()),
              text(Map{{"totalRevenue", FieldValue::increment(300)},
                       {"totalTransactions", FieldValue::increment(1)},
                       {"lastUpdated", FieldValue::serverTimestamp()}}));

    // Only the split moves here. The count key must be absent altogether, while revenue is still
    // written as an increment of 0.
    const BillStats split = BillStats::delta(billOf(300, 300, 0), billOf(300, 200, 100));
    EXPECT_FALSE(split.dailyStatsIncrements().contains("transactions"));
    EXPECT_EQ(text(split.salesSummaryIncrements()),
              text(Map{{"totalRevenue", FieldValue::increment(0)},
                       {"lastUpdated", FieldValue::serverTimestamp()}}));

    // The stored aggregates read back as sums, so their difference is the change of one bill.
    const Map before{
        {"revenue", 1000}, {"totalCash", 600}, {"totalOnline", 400}, {"transactions", 4}};
    const Map after{{"revenue", 1300},
                    {"totalCash", 800},
                    {"totalOnline", 500},
                    {"transactions", 5},
                    {"lastUpdated", Value(kCreated)}};
    // 1300 - 1000, 800 - 600, 500 - 400 and 5 - 4 give {300, 200, 100, 1}, the same as the created
    // bill. The extra lastUpdated has no part in the sums.
    EXPECT_EQ(BillStats::fromDailyStats(after) - BillStats::fromDailyStats(before), created);
    // The summary has no cash or online fields, so those two sums read as 0.
    EXPECT_EQ(BillStats::fromSalesSummary(Map{{"totalRevenue", 300}, {"totalTransactions", 1}}),
              (BillStats{300, 0, 0, 1}));
    EXPECT_EQ(BillStats::fromDailyStats(Map{}), BillStats{});
}

} // namespace
} // namespace velmora
