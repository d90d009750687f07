/*
 * Checks the dashboard from stored documents to figures and on to the visible widgets, with the
 * clock set to a Wednesday afternoon so that week and month limits are known. The fixture's
 * helpers write table, bill and expense documents under one restaurant. Some tests call the
 * repository or its date functions directly, while others open the page and wait for the
 * controller to reach a state. An amount stored as text is the means of making a load fail.
 */
#include "app/core/testing/core_test_environment.h"
#include "app/features/admin_dashboard/controllers/admin_dashboard_controller.h"
#include "app/features/admin_dashboard/views/admin_dashboard_page.h"
#include "platform/common/testing/manual_clock.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;

class AdminDashboardTest : public ::testing::Test {
protected:
    // Without lines the `items` field is absent, not an empty list; such a table counts in the
    // total but not as reserved.
    void order(int i, bool withLines) {
        Map data{{"name", QStringLiteral("Table %1").arg(i)}};
        if (withLines) {
            data.insert(QStringLiteral("items"), Array{Map{{"name", "Tea"}, {"qty", 1}}});
        }
        env.setDoc(QStringLiteral("restaurants/default/tables/t%1").arg(i), data);
    }
    // Writing the same collection and id again replaces the document, which the "Try again" test
    // uses to repair its data.
    void dated(const char* collection, const QString& id, const Map& fields, const QDateTime& at) {
        Map data = fields;
        data.insert(QStringLiteral("createdAt"), Timestamp::fromDateTime(at));
        env.setDoc(QStringLiteral("restaurants/default/%1/%2").arg(QLatin1String(collection), id),
                   data);
    }
    // Runs the task to its end and lets its exception through, as the EXPECT_THROW below needs.
    AdminDashboardData load() {
        return velmora::testing::runTask(AdminDashboardRepository().load());
    }

    // Wednesday 19 June 2024.
    testing::ManualClock clock{QDateTime(QDate(2024, 6, 19), QTime(15, 0))};
    // Declared after the clock, so it is built with the clock already set and destroyed before it.
    testing::CoreTestEnvironment env;
};

TEST_F(AdminDashboardTest, FiguresOfASeededStore) {
    for (int i = 0; i < 8; ++i) {
        order(i, i < 3);
    }
    const QDateTime today(QDate(2024, 6, 19), QTime(10, 0));
    dated("transactions", "today", {{"total", 500}}, today);
    // Exactly Monday 00:00, the first moment that belongs to this week.
    dated("transactions", "monday", {{"total", 250.5}}, QDateTime(QDate(2024, 6, 17), QTime(0, 0)));
    dated("transactions", "june", {{"total", 100}}, QDateTime(QDate(2024, 6, 2), QTime(9, 0)));
    dated("transactions", "may", {{"total", 1000}}, QDateTime(QDate(2024, 5, 31), QTime(9, 0)));
    // The first moment after today's end: counted for all time, but in neither this week nor this
    // month.
    dated("transactions", "tomorrow", {{"total", 7}}, QDateTime(QDate(2024, 6, 20), QTime(0, 0)));
    // Has no total, so it adds 0 to the sums and still 1 to the counts.
    dated("transactions", "none", {}, today);
    dated("expenses", "rent", {{"amount", 9000}}, today);

    const AdminDashboardData data = load();
    EXPECT_EQ(data.reservedTables, 3);
    EXPECT_EQ(data.totalTables, 8);
    // 3 of 8 is 37.5 and rounds up, 1 of 3 rounds down, and no tables at all gives 0.
    EXPECT_EQ(AdminDashboardController::ringPercent(3, 8), 38);
    EXPECT_EQ(AdminDashboardController::ringPercent(1, 3), 33);
    EXPECT_EQ(AdminDashboardController::ringPercent(0, 0), 0);
    EXPECT_EQ(AdminDashboardController::availableTables(200, 1500), 999);
    // All time is 500 + 250.5 + 100 + 1000 + 7 + 0 over six bills. The week keeps 500, 250.5 and
    // the bill without a total; the month adds the 100 of 2 June.
    EXPECT_EQ(data.transactionsAllTime, (PeriodSummary{1857.5, 6}));
    EXPECT_EQ(data.transactionsThisWeek, (PeriodSummary{750.5, 3}));
    EXPECT_EQ(data.transactionsThisMonth, (PeriodSummary{850.5, 4}));
    EXPECT_EQ(data.expensesThisMonth, (PeriodSummary{9000, 1}));
    EXPECT_EQ(AdminDashboardController::countText(1, QStringLiteral("order")),
              QStringLiteral("1 order"));
    EXPECT_EQ(AdminDashboardController::countText(0, QStringLiteral("expense")),
              QStringLiteral("0 expenses"));

    // A total stored as text fails the whole load.
    dated("transactions", "text", {{"total", "12"}}, today);
    EXPECT_THROW(load(), AppError);
}

TEST_F(AdminDashboardTest, WeekStartsOnMondayMidnightAcrossADaylightSavingChange) {
    // A null value means the variable was not set, which differs from set but empty, so the end of
    // the test either removes or restores it. The checks between are EXPECT, not ASSERT, so that a
    // failure still reaches the restoring code.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/London");
    tzset();
    // Summer time began on Sunday 31 March 2024; 24-hour steps back from Tuesday 2 April would
    // land at 23:00 on Sunday.
    const QDateTime tuesday(QDate(2024, 4, 2), QTime(8, 0));
    EXPECT_EQ(AdminDashboardRepository::startOfWeek(tuesday),
              QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    // Sunday is the last day of its week, so the start lies six days back, before the clock
    // change.
    const QDateTime sunday(QDate(2024, 3, 31), QTime(20, 0));
    EXPECT_EQ(AdminDashboardRepository::startOfWeek(sunday),
              QDateTime(QDate(2024, 3, 25), QTime(0, 0)));
    const QDateTime monday(QDate(2024, 3, 25), QTime(0, 0));
    EXPECT_EQ(AdminDashboardRepository::startOfWeek(monday), monday);
    if (oldTz.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", oldTz);
    }
    tzset();
}

TEST_F(AdminDashboardTest, PageShowsTheFiguresAndSwitchesLayoutAbove520) {
    for (int i = 0; i < 4; ++i) {
        order(i, i == 0);
    }
    dated("transactions", "b", {{"total", 100}}, QDateTime(QDate(2024, 6, 19), QTime(9, 0)));
    dated("expenses", "e", {{"amount", 400}}, QDateTime(QDate(2024, 6, 18), QTime(12, 0)));
    AdminDashboardPage page;
    // Exactly the limit, which still counts as narrow; one pixel more, further down, switches the
    // layout.
    page.resize(520, 900);
    page.show();
    // ASSERT ends the test here if the figures never come; the lookups below would otherwise
    // dereference null.
    ASSERT_TRUE(velmora::testing::waitUntil(
        [&] { return page.controller().state() == AdminDashboardController::State::ready; }));
    EXPECT_FALSE(page.isWide());
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("availableLine"))->text(),
              QStringLiteral("3 tables available now"));
    EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("updatedChip"))
                    ->text()
                    .startsWith(QStringLiteral("Updated ")));
    // More expenses than bills this month: a red net.
    const QFrame* banner = page.findChild<QFrame*>(QStringLiteral("netBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->property("negative").toBool());
    EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("netAmount"))
                    ->text()
                    .contains(QStringLiteral("300")));

    // A shown widget gets its resize event during the call, so the new layout can be checked
    // without waiting.
    page.resize(521, 900);
    EXPECT_TRUE(page.isWide());
    EXPECT_TRUE(
        page.findChild<QWidget*>(QStringLiteral("dashboardContent"))->property("wide").toBool());
}

TEST_F(AdminDashboardTest, AFailedLoadOffersTryAgain) {
    dated("expenses", "bad", {{"amount", "1200"}}, QDateTime(QDate(2024, 6, 18), QTime(12, 0)));
    AdminDashboardPage page;
    page.resize(800, 700);
    page.show();
    ASSERT_TRUE(velmora::testing::waitUntil(
        [&] { return page.controller().state() == AdminDashboardController::State::failed; }));
    EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("errorText"))->text().isEmpty());
    // The chip is part of the content, which is not built when the first load fails.
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("updatedChip")), nullptr);

    // Replaces the text by a number in the same document. 18 June is the Tuesday of the clock's
    // week, so the amount counts for this week.
    dated("expenses", "bad", {{"amount", 1200}}, QDateTime(QDate(2024, 6, 18), QTime(12, 0)));
    page.findChild<QPushButton*>(QStringLiteral("tryAgainButton"))->click();
    ASSERT_TRUE(velmora::testing::waitUntil(
        [&] { return page.controller().state() == AdminDashboardController::State::ready; }));
    EXPECT_EQ(page.controller().data().expensesThisWeek, (PeriodSummary{1200, 1}));
}

} // namespace
} // namespace velmora
