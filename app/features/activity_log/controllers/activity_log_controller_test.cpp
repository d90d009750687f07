/*
 * Tests the controller against the store fixture with a clock the tests set themselves. Entries
 * are written at chosen times, the controller's coroutines are run to their end with runTask, and
 * the loaded count, flags and filtered entries are then compared. The date and time pickers are
 * stubs that answer from fixture members, so a test sets m_day and m_time before calling
 * pickDate().
 */
#include "app/features/activity_log/controllers/activity_log_controller.h"

#include "app/features/activity_log/testing/activity_log_store_fixture.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using velmora::testing::runTask;

class ActivityLogControllerTest : public velmora::testing::ActivityLogStoreFixture {
protected:
    // Writes count entries, numbered from 0 in their details. The clock moves before each one, so
    // every entry has its own createdAt and the highest number is the newest. The details given in
    // fields are overwritten, while a given action is kept.
    void addEntries(int count, const Map& fields = {}) {
        for (int i = 0; i < count; ++i) {
            m_clock->advance(1000);
            Map data = fields;
            if (!data.contains("action")) {
                data.insert("action", "Delete Items");
            }
            data.insert("details", QStringLiteral("entry %1").arg(i));
            addEntry(data);
        }
    }

    // Pickers that give the answers set here and record the first pickable days.
    std::unique_ptr<ActivityLogController> makeController() {
        // Both stubs capture the fixture and read its members when called, so one controller can
        // be given different answers in turn.
        return std::make_unique<ActivityLogController>(
            [this](QDate, QDate firstDay, QDate) -> QCoro::Task<std::optional<QDate>> {
                m_firstDays.append(firstDay);
                co_return m_day;
            },
            [this](QTime) -> QCoro::Task<std::optional<QTime>> { co_return m_time; });
    }

    // An empty value plays the part of a cancelled picker.
    std::optional<QDate> m_day;
    std::optional<QTime> m_time;
    QList<QDate> m_firstDays;
};

// Covers the default range and paging: of 33 entries, the one from the day before is left out and
// the other 32 arrive as 15, 15 and 2.
TEST_F(ActivityLogControllerTest, StartsOnTodayAndPagesByFifteen) {
    m_clock->setNow(QDateTime(QDate(2024, 3, 4), QTime(22, 0)));
    addEntries(1); // yesterday: outside the range
    // Midnight is the range's lower bound; the first entry follows shortly after it, as
    // addEntries() moves the clock first.
    m_clock->setNow(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    addEntries(32);
    m_clock->setNow(QDateTime(QDate(2024, 3, 5), QTime(18, 45, 12)));

    auto controller = makeController();
    EXPECT_EQ(controller->rangeStart(), QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0, 0)));
    EXPECT_EQ(controller->rangeEnd(), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)));
    int changes = 0;
    const ui::Subscription counting = controller->changed().listen([&] { ++changes; });

    runTask(controller->reload());
    EXPECT_GT(changes, 0);
    EXPECT_FALSE(controller->isBusy());
    EXPECT_EQ(controller->loadedCount(), 15);
    EXPECT_TRUE(controller->hasMore());
    // Newest first.
    EXPECT_EQ(controller->filteredEntries().first().details, "entry 31");

    // The limit lies at 200 - 50 = 150, so 100 is too far from the end and 150 just reaches it.
    EXPECT_FALSE(controller->wantsNextPage(100, 200));
    EXPECT_TRUE(controller->wantsNextPage(150, 200));
    runTask(controller->fetchNextPage());
    EXPECT_EQ(controller->loadedCount(), 30);
    runTask(controller->fetchNextPage());
    EXPECT_EQ(controller->loadedCount(), 32);
    EXPECT_FALSE(controller->hasMore());
    // Even at the very end of the list nothing more is wanted once a short page has come.
    EXPECT_FALSE(controller->wantsNextPage(200, 200));
    EXPECT_EQ(controller->filteredEntries().last().details, "entry 0");

    // "Go" starts again from the first page.
    runTask(controller->reload());
    EXPECT_EQ(controller->loadedCount(), 15);
}

// A full page cannot tell whether more follows, so 15 entries need a second, empty fetch before
// hasMore() turns false.
TEST_F(ActivityLogControllerTest, ExactlyFifteenEntriesEndWithAnEmptyPage) {
    addEntries(15);
    auto controller = makeController();
    runTask(controller->reload());
    EXPECT_EQ(controller->loadedCount(), 15);
    EXPECT_TRUE(controller->hasMore());
    runTask(controller->fetchNextPage());
    EXPECT_EQ(controller->loadedCount(), 15);
    EXPECT_FALSE(controller->hasMore());
}

TEST_F(ActivityLogControllerTest, SearchCoversLoadedEntriesAndTheirItems) {
    docstore::Array nineItems;
    for (int i = 1; i <= 9; ++i) {
        nineItems.append(Map{{"name", QStringLiteral("Dish %1").arg(i)}, {"qty", i}});
    }
    // Replaces the ninth item, so that finding "gulab" proves the search reaches the last item of
    // a long list.
    nineItems[8] = Map{{"name", "Gulab Jamun"}, {"qty", 2}};
    addEntries(1, Map{{"action", "Delete Menu Items"},
                      {"userName", "Asha"},
                      {"tableName", "Table 4"},
                      {"items", nineItems}});
    addEntries(1, Map{{"action", "Delete Table"}, {"userName", "Ravi"}, {"tableName", "Table 7"}});
    auto controller = makeController();
    runTask(controller->reload());

    // Each pair is a query and its expected number of matches. The blank ones match both entries,
    // "delete" matches both actions, and "RAVI" checks that case is ignored.
    const QList<std::pair<QString, int>> cases{{"", 2},       {"   ", 2},     {"gulab", 1},
                                               {"RAVI", 1},   {"table 7", 1}, {"asha", 1},
                                               {"delete", 2}, {"biryani", 0}};
    for (const auto& [query, count] : cases) {
        controller->setSearchText(query);
        EXPECT_EQ(controller->filteredEntries().size(), count) << query.toStdString();
    }
    EXPECT_EQ(controller->loadedCount(), 2) << "searching loads nothing";
}

// Walks through the picker's outcomes in turn; the range built up by one step is the starting
// point of the next.
TEST_F(ActivityLogControllerTest, PickingDatesDoesNotReloadUntilGo) {
    addEntries(3);
    auto controller = makeController();
    runTask(controller->reload());
    ASSERT_EQ(controller->loadedCount(), 3);

    // A cancelled time gives the end of the day for To and its start for From.
    m_day = QDate(2024, 3, 1);
    runTask(controller->pickDate(true));
    EXPECT_EQ(controller->rangeStart(), QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0, 0)));
    EXPECT_EQ(m_firstDays.last(), QDate(2023, 1, 1));
    m_day = QDate(2024, 3, 5);
    runTask(controller->pickDate(false));
    EXPECT_EQ(controller->rangeEnd(), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)));
    EXPECT_EQ(m_firstDays.last(), QDate(2024, 3, 1)); // To starts at the start's day

    // A picked time: seconds and milliseconds follow the field.
    m_time = QTime(9, 30);
    // The end takes 59.999 seconds, so 09:30 covers the whole minute up to 09:30:59.999.
    runTask(controller->pickDate(false));
    EXPECT_EQ(controller->rangeEnd(), QDateTime(QDate(2024, 3, 5), QTime(9, 30, 59, 999)));

    // A cancelled day changes nothing.
    m_day.reset();
    runTask(controller->pickDate(true));
    EXPECT_EQ(controller->rangeStart(), QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0, 0)));

    // The entries were written from 14:07 on: the narrowed range finds them only after "Go".
    EXPECT_EQ(controller->loadedCount(), 3);
    // The end is now 09:30, before the entries were written, so the reload finds none.
    runTask(controller->reload());
    EXPECT_EQ(controller->loadedCount(), 0);
}

TEST_F(ActivityLogControllerTest, LoadFailureStopsPagingUntilReload) {
    addEntries(20);
    // The slash makes the load throw, which the controller must turn into a loadFailed signal and
    // a message.
    session().selectedRestaurantId = QStringLiteral("broken/id"); // cannot form a path
    auto controller = makeController();
    int failures = 0;
    const ui::Subscription counting = controller->loadFailed().listen([&] { ++failures; });
    runTask(controller->reload());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(controller->lastFailure().startsWith("Could not load activity logs: "))
        << controller->lastFailure().toStdString();
    EXPECT_FALSE(controller->hasMore());
    EXPECT_FALSE(controller->isBusy());

    // With a valid id again, reload() sets hasMore and the first 15 of the 20 entries arrive.
    session().selectedRestaurantId = QStringLiteral("r1");
    runTask(controller->reload());
    EXPECT_EQ(controller->loadedCount(), 15);
    EXPECT_TRUE(controller->hasMore());
}

TEST_F(ActivityLogControllerTest, ResultsAfterDestructionAreDropped) {
    addEntries(3);
    auto controller = makeController();
    // The task is held in a local so that it outlives the controller and can still be run to its
    // end. There is no expectation to check: the test passes if the load finishes without using
    // the destroyed controller.
    auto loading = controller->reload();
    controller.reset(); // a load still running must not touch the controller
    runTask(std::move(loading));
}

} // namespace
} // namespace velmora
