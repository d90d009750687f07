/*
 * Runs the list controller against the test environment's document store, with a manual clock that
 * fixes what "today" means. Each test puts bills into the store, drives the coroutines to
 * completion with runTask() and then looks at the list, the totals and the flags. Failures and
 * delays come from the collection function given to the repository, which can throw or route reads
 * through a store that holds them back.
 */
#include "app/features/transactions/controllers/transactions_list_controller.h"

#include "app/core/testing/core_test_environment.h"
#include "app/core/testing/held_store.h"
#include "platform/common/app_error.h"
#include "platform/common/testing/manual_clock.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using testing::runTask;

class TransactionsListControllerTest : public ::testing::Test {
protected:
    static constexpr auto kBills = "restaurants/default/transactions/";

    // A bill of the given day at 10:00 plus `minute` minutes.
    void putBill(const QString& id, const QDate& day, int minute, int total, int cash,
                 int discount = 0, const char* billId = nullptr) {
        // The minute sets both the order in time and the table, which cycles through Table 0 to
        // Table 4; the online part is whatever cash leaves of the total.
        Map bill{{"table", QStringLiteral("Table %1").arg(minute % 5)},
                 {"total", total},
                 {"cashAmount", cash},
                 {"onlineAmount", total - cash},
                 {"discount", discount},
                 {"createdAt",
                  Timestamp::fromDateTime(QDateTime(day, QTime(10, 0).addSecs(minute * 60)))}};
        // Without a billId the field is absent from the document rather than empty, which lets a
        // test cover bills that have no stored number.
        if (billId) {
            bill.insert("billId", billId);
        }
        m_env.setDoc(QLatin1String(kBills) + id, bill);
    }
    QStringList ids(const QList<TransactionsListController::Bill>& bills) {
        QStringList result;
        for (const auto& b : bills) {
            result.append(b.id);
        }
        return result;
    }

    testing::CoreTestEnvironment m_env;
    // The clock stands on the same day as m_today, so the default range covers the bills put on
    // that day.
    testing::ManualClock m_clock{QDateTime(QDate(2026, 3, 9), QTime(18, 0))};
    const QDate m_today{2026, 3, 9};
};

TEST_F(TransactionsListControllerTest, PagesOfTenNewestFirstWithTotalsOfTheWholeRange) {
    for (int i = 0; i < 25; ++i) {
        // Ids are padded to two digits and minutes rise with i, making b24 the newest. Only b00
        // has a discount and only b03 lacks a bill number.
        putBill(QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0')), m_today, i, 100, 60,
                i == 0 ? 15 : 0, i == 3 ? nullptr : "BILL-20260309-00xx");
    }
    putBill("yesterday", m_today.addDays(-1), 700, 999, 999); // 21:40 the day before
    TransactionsListController c;
    c.setDefaultTodayRange();
    EXPECT_EQ(c.rangeStart(), QDateTime(m_today, QTime(0, 0)));
    EXPECT_EQ(c.rangeEnd(), QDateTime(m_today, QTime(23, 59, 59, 999)));

    runTask(c.reload());
    EXPECT_EQ(c.totals().count, 25);
    // The sums cover all 25 bills although only ten are loaded: 25 × 100 in total, 25 × 60 in cash
    // and 25 × 40 online. The 999 of the day before would show up here if the range let it in.
    EXPECT_EQ(c.totals().revenue, 2500);
    EXPECT_EQ(c.totals().cash, 1500);
    EXPECT_EQ(c.totals().online, 1000);
    EXPECT_EQ(c.totals().discount, 15);
    ASSERT_EQ(c.loaded().size(), 10);
    EXPECT_EQ(c.loaded().first().id, "b24");
    runTask(c.fetchTransactions());
    EXPECT_EQ(c.loaded().size(), 20);
    EXPECT_TRUE(c.hasMore());
    runTask(c.fetchTransactions());
    EXPECT_EQ(c.loaded().size(), 25);
    EXPECT_EQ(c.loaded().last().id, "b00");
    // The third page brought 5 bills, fewer than kPageSize, so the end is known without a fourth
    // read.
    EXPECT_FALSE(c.hasMore());
    EXPECT_FALSE(c.isLoading());

    // The search covers what is loaded: bill numbers, order names, document ids.
    c.setSearchText(" bill ");
    // The needle is trimmed to "bill" and matches every stored number; b03 has none, which leaves
    // 24.
    EXPECT_EQ(c.filteredTransactions().size(), 24);
    c.setSearchText("B03");
    EXPECT_EQ(ids(c.filteredTransactions()), QStringList{"b03"}); // its id, shown as B03
    c.setSearchText("table 4");
    // Minutes 4, 9, 14, 19 and 24 fall on Table 4.
    EXPECT_EQ(c.filteredTransactions().size(), 5);
    c.setSearchText("nothing");
    EXPECT_TRUE(c.filteredTransactions().isEmpty());
    EXPECT_EQ(c.totals().count, 25);
}

TEST_F(TransactionsListControllerTest,
       ExactlyTenNeedOneMoreEmptyReadAndAnEndBeforeTheStartShowsNone) {
    for (int i = 0; i < 10; ++i) {
        putBill(QStringLiteral("b%1").arg(i), m_today, i, 10, 10);
    }
    TransactionsListController c;
    c.setDefaultTodayRange();
    runTask(c.reload());
    EXPECT_EQ(c.loaded().size(), 10);
    // A full page cannot tell whether more follow, so the flag drops only after the empty read
    // below.
    EXPECT_TRUE(c.hasMore());
    runTask(c.fetchTransactions());
    EXPECT_EQ(c.loaded().size(), 10);
    EXPECT_FALSE(c.hasMore());

    // From 23:00 back to 01:00 of the same day: an inverted range gives an empty list and zero
    // sums, not an error.
    c.setRange(QDateTime(m_today, QTime(23, 0)), QDateTime(m_today, QTime(1, 0)));
    runTask(c.reload());
    EXPECT_TRUE(c.loaded().isEmpty());
    EXPECT_EQ(c.totals().count, 0);
    EXPECT_EQ(c.totals().revenue, 0);
}

TEST_F(TransactionsListControllerTest, AFailedReadIsShownAndTheNextFetchTriesAgain) {
    for (int i = 0; i < 3; ++i) {
        putBill(QStringLiteral("b%1").arg(i), m_today, i, 10, 10);
    }
    bool failing = true;
    // failing is captured by reference, so clearing it later repairs the same controller. The
    // throw happens while the query is being built, which both coroutines do inside their try
    // blocks.
    TransactionsListController c(TransactionsRepository([this, &failing](const QString& name) {
        if (failing) {
            throw AppError(QStringLiteral("the store is closed"));
        }
        return m_env.db().collection(QStringLiteral("restaurants/default/") + name);
    }));
    c.setDefaultTodayRange();
    runTask(c.reload());
    EXPECT_EQ(c.error(), "Could not load transactions: the store is closed");
    EXPECT_FALSE(c.isLoading());
    EXPECT_TRUE(c.hasMore());
    failing = false;
    // The failed read never set a cursor, so this retry starts from the first page and loads all
    // three bills.
    runTask(c.fetchTransactions());
    EXPECT_TRUE(c.error().isEmpty());
    EXPECT_EQ(c.loaded().size(), 3);
}

TEST_F(TransactionsListControllerTest, AFailedTotalsReadStaysShownAndShowsNoOtherRangesSums) {
    putBill("b0", m_today, 0, 100, 100);
    putBill("b1", m_today, 1, 100, 40);
    bool failTotals = false;
    // Counts only while failTotals is set, because && skips the increment otherwise. In the
    // failing reload the totals read sees 0 and throws, and the page read sees 1 and goes through.
    int reads = 0;
    TransactionsListController c(
        TransactionsRepository([this, &failTotals, &reads](const QString& name) {
            // The totals are the first read of a reload.
            if (failTotals && reads++ == 0) {
                throw AppError(QStringLiteral("the store is closed"));
            }
            return m_env.db().collection(QStringLiteral("restaurants/default/") + name);
        }));
    c.setDefaultTodayRange();
    runTask(c.reload());
    EXPECT_EQ(c.totals().revenue, 200);
    EXPECT_TRUE(c.totalsError().isEmpty());

    failTotals = true;
    // The wider range still contains both bills, so the list fills while the 200 from the previous
    // reload has to give way to 0.
    c.setRange(QDateTime(m_today.addDays(-1), QTime(0, 0)), c.rangeEnd());
    runTask(c.reload());
    EXPECT_EQ(c.loaded().size(), 2) << "the page read succeeded";
    EXPECT_TRUE(c.error().isEmpty());
    EXPECT_EQ(c.totalsError(), "Could not load totals: the store is closed");
    EXPECT_EQ(c.totals().revenue, 0);
    EXPECT_EQ(c.totals().count, 0);
    runTask(c.fetchTransactions());
    EXPECT_FALSE(c.totalsError().isEmpty()) << "a later page read does not hide it";

    failTotals = false;
    runTask(c.reload());
    EXPECT_TRUE(c.totalsError().isEmpty());
    EXPECT_EQ(c.totals().revenue, 200);
}

TEST_F(TransactionsListControllerTest, AmountsStoredAsTextCountInTotalsAndRows) {
    // Decoding yields whole amounts: " 200.4 " becomes 200 and "10.5" becomes 11. With the second
    // bill of 100, all in cash, the sums are 340 + 100 = 440 and 140 + 100 = 240.
    m_env.setDoc(QLatin1String(kBills) + "text",
                 Map{{"table", "Table 1"},
                     {"total", "340.00"},
                     {"cashAmount", "140"},
                     {"onlineAmount", " 200.4 "},
                     {"discount", "10.5"},
                     {"createdAt", Timestamp::fromDateTime(QDateTime(m_today, QTime(12, 0)))}});
    putBill("number", m_today, 0, 100, 100);
    TransactionsListController c;
    c.setDefaultTodayRange();
    runTask(c.reload());
    EXPECT_EQ(c.totals().revenue, 440);
    EXPECT_EQ(c.totals().cash, 240);
    EXPECT_EQ(c.totals().online, 200);
    EXPECT_EQ(c.totals().discount, 11);
    ASSERT_EQ(c.loaded().size(), 2);
    // Noon is later than the 10:00 of the other bill, so this one leads the list.
    EXPECT_EQ(c.loaded().first().id, "text");
    EXPECT_EQ(c.loaded().first().record.total, 340);
    EXPECT_EQ(c.loaded().first().record.onlineAmount, 200);
}

TEST_F(TransactionsListControllerTest, AReadOfAnEarlierRangeIsDropped) {
    // Twelve bills leave two for a second page, so the fetch that is held back below has something
    // to bring.
    for (int i = 0; i < 12; ++i) {
        putBill(QStringLiteral("today%1").arg(i, 2, 10, QLatin1Char('0')), m_today, i, 10, 10);
    }
    for (int i = 0; i < 3; ++i) {
        putBill(QStringLiteral("before%1").arg(i), m_today.addDays(-2), i, 10, 10);
    }
    auto held = std::make_shared<testing::HeldStore>(m_env.db().store());
    TransactionsListController c(TransactionsRepository([held](const QString& name) {
        return docstore::Firestore(held).collection(QStringLiteral("restaurants/default/") + name);
    }));
    c.setDefaultTodayRange();
    runTask(c.reload());
    ASSERT_EQ(c.loaded().size(), 10);

    // The second page of today is on its way when the range changes.
    held->holdReads(true);
    // A QCoro task starts running when it is called, so the loading flag is already set although
    // the read has not completed.
    auto secondPage = c.fetchTransactions();
    EXPECT_TRUE(c.isLoading());
    c.setRange(QDateTime(m_today.addDays(-2), QTime(0, 0)),
               QDateTime(m_today.addDays(-2), QTime(23, 59, 59, 999)));
    // Starts a new generation while the old page is still pending, so two reads are outstanding
    // when the store lets go.
    auto changedRange = c.reload();
    held->holdReads(false);
    runTask(std::move(changedRange));
    runTask(std::move(secondPage));
    // The late page of today must add nothing to the three older bills, and its early return must
    // not disturb the loading flag either.
    EXPECT_EQ(ids(c.loaded()), (QStringList{"before2", "before1", "before0"}));
    EXPECT_EQ(c.totals().count, 3);
    EXPECT_FALSE(c.isLoading());
}

} // namespace
} // namespace velmora
