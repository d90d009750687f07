/*
 * Runs the bill store's tasks to completion and reads back the documents they leave, so a bill,
 * its day's counter and both aggregates are checked against each other. The manual clock decides
 * the day, and with it the bill number, the counter's id and the daily aggregate. Totals build up
 * across the calls within a test, so the expected figures depend on the order of those calls.
 * Refused calls are followed by checks that nothing was written or moved.
 */
#include "app/features/transactions/repositories/transactions_repository.h"

#include "app/core/testing/core_test_environment.h"
#include "platform/common/app_error.h"
#include "platform/common/testing/manual_clock.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

// Has to match the restaurant in scope, because the default-constructed repository resolves its
// collections from that scope and not from this prefix.
constexpr auto kBase = "restaurants/default/";

class TransactionsRepositoryTest : public ::testing::Test {
protected:
    QString path(const QString& rest) const { return QLatin1String(kBase) + rest; }
    Map doc(const QString& rest) { return m_env.getDoc(path(rest)); }
    bool exists(const QString& rest) { return m_env.exists(path(rest)); }

    // The line (2 × 150) and the subtotal stay at 300 whatever total is passed, so draft(200, 50,
    // 150) is a bill whose total differs from its lines. The categoryId is there to be dropped
    // when the line is stored.
    static TransactionDraft draft(int total, int cash, int online) {
        TransactionDraft d;
        d.items = {Map{{"name", "Paneer"}, {"qty", 2}, {"price", 150}, {"categoryId", "c1"}}};
        d.subtotal = 300;
        d.total = total;
        d.cashAmount = cash;
        d.onlineAmount = online;
        d.table = "Table 4";
        return d;
    }

    testing::CoreTestEnvironment m_env;
    // One minute before midnight, so a slightly later createdAt already falls on the next day.
    testing::ManualClock m_clock{QDateTime(QDate(2026, 3, 9), QTime(23, 59))};
    TransactionsRepository m_repository;
};

TEST_F(TransactionsRepositoryTest, FirstAndEleventhBillOfTheDayWithTheirAggregates) {
    TransactionDraft first = draft(300, 300, 0);
    first.cgstPercentage = 2.5;
    first.cgstAmount = 8;
    first.extra = 4;
    const CreatedTransaction created = runTask(m_repository.createTransaction(first));
    EXPECT_EQ(created.billId, "BILL-20260309-0001");
    EXPECT_EQ(doc("bill_counters/20260309").value("seq"), Value(1));

    const Map bill = doc("transactions/" + created.documentId);
    EXPECT_EQ(bill.value("billId"), Value("BILL-20260309-0001"));
    EXPECT_EQ(bill.value("table"), Value("Table 4"));
    EXPECT_EQ(bill.value("cgstPercentage"), Value(2.5));
    EXPECT_EQ(bill.value("extra"), Value(4));
    EXPECT_TRUE(bill.value("createdAt").isTimestamp());
    EXPECT_FALSE(bill.contains("completedBy"));
    EXPECT_FALSE(bill.contains("updatedAt"));
    const Map line = bill.value("items").toArray().first().toMap();
    // Compares the whole map: categoryId must be gone, total is worked out as 2 × 150, and no
    // remarks key appears when the line had none.
    EXPECT_EQ(line, (Map{{"name", "Paneer"}, {"qty", 2}, {"price", 150}, {"total", 300}}));

    // Moves only the counter, so the next number is 11 while the aggregates still know a single
    // bill.
    m_env.setDoc(path("bill_counters/20260309"), {{"seq", 10}});
    const CreatedTransaction eleventh =
        runTask(m_repository.createTransaction(draft(200, 50, 150)));
    EXPECT_EQ(eleventh.billId, "BILL-20260309-0011");

    const Map daily = doc("daily_stats/2026-03-09");
    // 300 + 200 from the two bills' totals; cash is 300 + 50 and online 0 + 150. The count is 2,
    // not 11, as it follows the bills and not the sequence.
    EXPECT_EQ(daily.value("revenue"), Value(500));
    EXPECT_EQ(daily.value("totalCash"), Value(350));
    EXPECT_EQ(daily.value("totalOnline"), Value(150));
    EXPECT_EQ(daily.value("transactions"), Value(2));
    const Map summary = doc("stats/summary");
    EXPECT_EQ(summary.value("totalRevenue"), Value(500));
    EXPECT_EQ(summary.value("totalTransactions"), Value(2));

    // Four digits are a minimum width: a fifth digit is kept, not cut off.
    EXPECT_EQ(TransactionsRepository::billNumber(QDate(2026, 3, 9), 10000), "BILL-20260309-10000");
}

TEST_F(TransactionsRepositoryTest, BillLinesKeepOnlyWhatABillNeeds) {
    // The first three lines drop out: quantities 0 and -1 are not above 0, and "abc" reads as 0.
    const QList<Map> lines = normalizeTransactionItems({
        Map{{"name", "Zero"}, {"qty", 0}, {"price", 10}},
        Map{{"name", "Negative"}, {"qty", -1}, {"price", 10}},
        Map{{"name", "Unreadable"}, {"qty", "abc"}, {"price", 10}},
        Map{{"name", "Half"}, {"qty", 1}, {"price", 12.5}, {"remarks", ""}},
        Map{{"name", "Text"}, {"qty", "2"}, {"price", "40"}, {"remarks", "  "}},
        Map{{"qty", 1}, {"price", "abc"}, {"isServed", true}, {"groupIndex", 2}},
    });
    ASSERT_EQ(lines.size(), 3);
    // The price is rounded before it is multiplied, so 12.5 gives 13 for both price and total; the
    // empty remarks leave no key.
    EXPECT_EQ(lines[0], (Map{{"name", "Half"}, {"qty", 1}, {"price", 13}, {"total", 13}}));
    // Numbers held as text count as numbers (2 × 40 = 80). Remarks of two spaces are not empty and
    // are kept untrimmed.
    EXPECT_EQ(lines[1],
              (Map{{"name", "Text"}, {"qty", 2}, {"price", 40}, {"total", 80}, {"remarks", "  "}}));
    EXPECT_EQ(lines[2], (Map{{"name", "-"}, {"qty", 1}, {"price", 0}, {"total", 0}}));

    EXPECT_EQ(transactionAsInt(Value(2.5)), 3);
    // Halves go away from zero on the negative side too: -3, not -2.
    EXPECT_EQ(transactionAsInt(Value(-2.5)), -3);
    EXPECT_EQ(transactionAsInt(Value(" 7 ")), 7);
    EXPECT_EQ(transactionAsInt(Value("12.5")), 13);
    EXPECT_EQ(transactionAsInt(Value("-12.5")), -13);
    EXPECT_EQ(transactionAsInt(Value(" 40.4 ")), 40);
    EXPECT_EQ(transactionAsInt(Value("1e3")), 1000);
    // Must end as 0, since converting a NaN to an integer is undefined in C++.
    EXPECT_EQ(transactionAsInt(Value("nan")), 0);
    // Trailing letters make the whole text unreadable; the leading 12.5 is not salvaged as 13.
    EXPECT_EQ(transactionAsInt(Value("12.5abc")), 0);
    EXPECT_EQ(transactionAsInt(Value()), 0);
    // A boolean is not taken as 1.
    EXPECT_EQ(transactionAsInt(Value(true)), 0);
}

TEST_F(TransactionsRepositoryTest, ABillWithoutQuantitiesIsRefusedAndNothingIsWritten) {
    TransactionDraft empty = draft(0, 0, 0);
    empty.items = {Map{{"name", "Zero"}, {"qty", 0}}};
    try {
        runTask(m_repository.createTransaction(empty));
        FAIL() << "expected a refusal";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "Failed to save transaction: Exception: Transaction must have "
                                   "at least one item with quantity.");
    }
    // The refusal uses up no number: without a counter document the day's next bill is still the
    // first.
    EXPECT_FALSE(exists("bill_counters/20260309"));
    EXPECT_FALSE(exists("stats/summary"));
}

TEST_F(TransactionsRepositoryTest, ZeroValueBillWithCompletedByStillCountsAsABill) {
    TransactionDraft zomato;
    zomato.items = {Map{{"name", "Zomato Order"}, {"qty", 1}, {"price", 0}}};
    zomato.table = "Zomato";
    zomato.completedBy = "  Ravi ";
    const CreatedTransaction created = runTask(m_repository.createTransaction(zomato));
    EXPECT_EQ(doc("transactions/" + created.documentId).value("completedBy"), Value("Ravi"));
    EXPECT_EQ(doc("daily_stats/2026-03-09").value("transactions"), Value(1));
    // The field is written as 0 rather than left out, and the bill still raises both counts by
    // one.
    EXPECT_EQ(doc("daily_stats/2026-03-09").value("revenue"), Value(0));
    EXPECT_EQ(doc("stats/summary").value("totalTransactions"), Value(1));
}

TEST_F(TransactionsRepositoryTest, EditsMoveTheAggregatesOfTheBillsOwnDay) {
    const CreatedTransaction created = runTask(m_repository.createTransaction(draft(300, 300, 0)));
    const QString id = created.documentId;
    // The device billed it at 23:59 on the 9th; the server's clock had already passed midnight.
    Map serverTime = doc("transactions/" + id);
    // Now createdAt says the 10th while the bill number still says the 9th. The number has to win,
    // or the edits and the deletion below would move the totals of the wrong day.
    serverTime.insert("createdAt", docstore::Timestamp::fromDateTime(
                                       QDateTime(QDate(2026, 3, 10), QTime(0, 0, 30))));
    m_env.setDoc(path("transactions/" + id), serverTime);
    const Map stored = doc("transactions/" + id);
    // It is edited the next day.
    m_clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));

    // Only the lines and the discount: no aggregate moves.
    Map changed = stored;
    // The new lines come to 3 × 10 = 30, yet revenue stays at 300: the aggregates follow the
    // bill's total and payment amounts, not its lines.
    changed.insert("items",
                   docstore::Array{Value(Map{{"name", "Tea"}, {"qty", 3}, {"price", 10.4}})});
    changed.insert("discount", 5);
    runTask(m_repository.updateTransaction(stored, id, &changed));
    // The caller's map is brought in line with what was stored, here 10.4 rounded to 10.
    EXPECT_EQ(changed.value("items").toArray().first().toMap().value("price"), Value(10));
    EXPECT_EQ(doc("daily_stats/2026-03-09").value("revenue"), Value(300));
    EXPECT_EQ(doc("transactions/" + id).value("billId"), Value(created.billId));
    EXPECT_TRUE(doc("transactions/" + id).value("updatedAt").isTimestamp());

    // 100 moves from cash to online.
    Map moved = doc("transactions/" + id);
    moved.insert("cashAmount", 200);
    moved.insert("onlineAmount", 100);
    // The cash total moves by 200 - 300 = -100 and the online total by 100 - 0 = +100; the bill's
    // total is unchanged, so revenue is too.
    runTask(m_repository.updateTransaction(stored, id, &moved));
    const Map daily = doc("daily_stats/2026-03-09");
    EXPECT_EQ(daily.value("revenue"), Value(300));
    EXPECT_EQ(daily.value("totalCash"), Value(200));
    EXPECT_EQ(daily.value("totalOnline"), Value(100));
    // Both the clock and createdAt are on the 10th by now, and still no aggregate is started for
    // that day.
    EXPECT_FALSE(exists("daily_stats/2026-03-10"));

    Map noLines = moved;
    noLines.insert("items", docstore::Array{});
    EXPECT_THROW(runTask(m_repository.updateTransaction(stored, id, &noLines)), AppError);

    runTask(m_repository.deleteTransaction(id));
    EXPECT_FALSE(exists("transactions/" + id));
    EXPECT_EQ(doc("daily_stats/2026-03-09").value("transactions"), Value(0));
    // The deletion takes off the edited cash amount, 200 - 200 = 0; taking off the 300 first
    // billed would leave -100.
    EXPECT_EQ(doc("daily_stats/2026-03-09").value("totalCash"), Value(0));
    EXPECT_EQ(doc("stats/summary").value("totalRevenue"), Value(0));

    // Deleted elsewhere already: refused, nothing moves twice.
    try {
        runTask(m_repository.deleteTransaction(id));
        FAIL() << "expected Transaction not found.";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "Transaction not found.");
    }
    // An edit of a deleted bill neither recreates it nor moves the aggregates.
    EXPECT_THROW(runTask(m_repository.updateTransaction(stored, id, &moved)), AppError);
    EXPECT_FALSE(exists("transactions/" + id));
    // A second subtraction would show here as -300.
    EXPECT_EQ(doc("stats/summary").value("totalRevenue"), Value(0));
}

TEST_F(TransactionsRepositoryTest, CompletedByOnlyOnAnExistingBill) {
    const CreatedTransaction created = runTask(m_repository.createTransaction(draft(300, 300, 0)));
    runTask(m_repository.setCompletedBy(" Asha ", created.documentId));
    EXPECT_EQ(doc("transactions/" + created.documentId).value("completedBy"), Value("Asha"));
    runTask(m_repository.setCompletedBy("Ravi", created.documentId));
    EXPECT_EQ(doc("transactions/" + created.documentId).value("completedBy"), Value("Ravi"));

    // A blank name does not clear the one already recorded.
    runTask(m_repository.setCompletedBy("   ", created.documentId));
    EXPECT_EQ(doc("transactions/" + created.documentId).value("completedBy"), Value("Ravi"));
    // An unknown id ends quietly, without an error and without creating a bill that holds nothing
    // but a name.
    runTask(m_repository.setCompletedBy("Asha", "no-such-bill"));
    EXPECT_FALSE(exists("transactions/no-such-bill"));
}

} // namespace
} // namespace velmora
