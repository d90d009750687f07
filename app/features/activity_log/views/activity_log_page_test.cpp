/*
 * Drives the real page against the fixture's store and checks it through its widgets, which are
 * found by object name. Tests either own the page through openPage() or push its route into a
 * NavigatorHost, which those that open dialogs need. A typical test writes entries by moving the
 * fixture's clock, opens the page, waits in settle() for the load to end, then reads cards, fields
 * or the empty text. Loads and dialogs finish in the event loop, so a check made without such a
 * wait could see the previous state.
 */
#include "app/features/activity_log/views/activity_log_page.h"

#include "app/features/activity_log/testing/activity_log_store_fixture.h"
#include "platform/testing/test_support.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using velmora::testing::spinFor;
using velmora::testing::waitUntil;

class ActivityLogPageTest : public velmora::testing::ActivityLogStoreFixture {
protected:
    // The page and the routes go before the base fixture is torn down, so no widget is left alive
    // while the base takes down what it set up.
    void TearDown() override {
        m_page.reset();
        ui::Navigator::root().clear();
        ActivityLogStoreFixture::TearDown();
    }

    // The clock moves one second before each entry, so a later i is a newer entry. Numbering
    // restarts at 0 in each call, so two calls with a count of 1 both write "entry 0".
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

    // The page must be shown, because the card helpers count visible widgets only. At 640 pixels
    // high, fifteen cards overflow the list, which scrollToEnd() needs.
    ActivityLogPage& openPage() {
        m_page = std::make_unique<ActivityLogPage>();
        m_page->resize(420, 640);
        m_page->show();
        settle(*m_page);
        return *m_page;
    }

    // Waits for the load in flight ("Go" is disabled while one runs).
    static void settle(ActivityLogPage& page) {
        // A timeout is recorded as a failure but does not stop the test. When no load is running
        // the button is already enabled and this returns at once.
        EXPECT_TRUE(
            waitUntil([&] { return page.findChild<QPushButton*>("goButton")->isEnabled(); }));
        // Let the list lay out its new cards so that the scroll range is current.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            page.findChild<QWidget*>("logListContent")->layout()->activate();
            spinFor(5);
        }
    }

    // isVisible() is false when an ancestor is hidden too, so cards in a list that the stack is
    // not showing count as 0.
    static int cardCount(const ActivityLogPage& page) {
        int visible = 0;
        for (const QWidget* card : page.findChildren<QWidget*>("logCard")) {
            visible += card->isVisible() ? 1 : 0;
        }
        return visible;
    }
    // The summary lines of the cards shown, top to bottom.
    static QStringList summaries(const ActivityLogPage& page) {
        // findChildren() returns siblings in the order they were added, so this matches the screen
        // as long as the page adds its cards from top to bottom.
        QStringList lines;
        for (const QWidget* card : page.findChildren<QWidget*>("logCard")) {
            if (card->isVisible()) {
                lines.append(card->findChild<QLabel*>("summaryLabel")->text());
            }
        }
        return lines;
    }
    static bool moreSpinnerShown(const ActivityLogPage& page) {
        // A page without the row and a page with a hidden row both count as not loading more.
        const QWidget* row = page.findChild<QWidget*>("moreSpinnerRow");
        return row != nullptr && row->isVisible();
    }
    static QString emptyText(const ActivityLogPage& page) {
        const auto* body = page.findChild<QStackedWidget*>("body");
        const auto* label = page.findChild<QLabel*>("emptyText");
        // The text is returned only while its label is the current page of the stack; an empty
        // result means something else is on screen.
        return body->currentWidget() == label ? label->text() : QString();
    }
    static void scrollToEnd(ActivityLogPage& page) {
        QScrollBar* bar = page.findChild<QScrollArea*>("logList")->verticalScrollBar();
        // A failed ASSERT leaves only this helper, and the calling test carries on. The scroll bar
        // reports a change only when its value moves, so a second call loads more only if the list
        // has grown since the first.
        ASSERT_GT(bar->maximum(), 0) << "the list should be taller than the page";
        bar->setValue(bar->maximum());
        settle(page);
    }
    static void search(ActivityLogPage& page, const QString& text) {
        page.findChild<QLineEdit*>("searchField")->setText(text);
        spinFor(10);
    }

    // Set only by openPage(). Tests that push the route reach their page through the navigator and
    // leave this null.
    std::unique_ptr<ActivityLogPage> m_page;
};

TEST_F(ActivityLogPageTest, OpensOnTodayAndPagesByFifteen) {
    m_clock->setNow(QDateTime(QDate(2024, 3, 4), QTime(22, 0)));
    addEntries(1); // yesterday: outside the range
    m_clock->setNow(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // These run from 00:00:01 to 00:00:32, just inside the day that starts at midnight.
    addEntries(32);
    m_clock->setNow(QDateTime(QDate(2024, 3, 5), QTime(18, 45, 12)));

    ActivityLogPage& page = openPage();
    EXPECT_EQ(page.findChild<QLineEdit*>("fromField")->text(), "05-03-2024 12:00 AM");
    EXPECT_EQ(page.findChild<QLineEdit*>("toField")->text(), "05-03-2024 11:59 PM");

    EXPECT_EQ(cardCount(page), 15);
    EXPECT_TRUE(moreSpinnerShown(page));
    // Newest first.
    EXPECT_EQ(summaries(page).first(), "entry 31");

    // Pages of 15, 15 and 2 make 15, 30 and 32 cards; the short third page ends the paging and
    // hides the spinner.
    scrollToEnd(page);
    EXPECT_EQ(cardCount(page), 30);
    scrollToEnd(page);
    EXPECT_EQ(cardCount(page), 32);
    EXPECT_FALSE(moreSpinnerShown(page));
    // Yesterday's entry is called "entry 0" as well, so it is the count of 32 that shows it was
    // left out.
    EXPECT_EQ(summaries(page).last(), "entry 0");
}

// A full page cannot tell whether more entries follow, so the spinner stays until the next request
// comes back empty.
TEST_F(ActivityLogPageTest, ExactlyFifteenEntriesEndWithAnEmptyPage) {
    addEntries(15);
    ActivityLogPage& page = openPage();
    EXPECT_EQ(cardCount(page), 15);
    EXPECT_TRUE(moreSpinnerShown(page));

    scrollToEnd(page);
    EXPECT_EQ(cardCount(page), 15);
    EXPECT_FALSE(moreSpinnerShown(page));
}

TEST_F(ActivityLogPageTest, SearchCoversLoadedEntriesAndTheirItems) {
    docstore::Array nineItems;
    for (int i = 1; i <= 9; ++i) {
        nineItems.append(Map{{"name", QStringLiteral("Dish %1").arg(i)}, {"qty", i}});
    }
    // Index 8 is the ninth item, past the six chips, so a match on its name proves that the search
    // reads the entry and not the labels on the card.
    nineItems[8] = Map{{"name", "Gulab Jamun"}, {"qty", 2}};
    addEntries(1, Map{{"action", "Delete Menu Items"},
                      {"userName", "Asha"},
                      {"tableName", "Table 4"},
                      {"items", nineItems},
                      {"itemCount", 9}});
    addEntries(1, Map{{"action", "Delete Table"}, {"userName", "Ravi"}, {"tableName", "Table 7"}});

    ActivityLogPage& page = openPage();
    ASSERT_EQ(cardCount(page), 2);

    // The card of nine items shows six chips and the line for the other three.
    QWidget* bigCard = nullptr;
    // The card is found by its action, not its position: the entry written second is newer and is
    // listed above it.
    for (QWidget* card : page.findChildren<QWidget*>("logCard")) {
        if (card->findChild<QLabel*>("actionLabel")->text() == "Delete Menu Items") {
            bigCard = card;
        }
    }
    ASSERT_NE(bigCard, nullptr);
    // Nine items less kMaxChips (6) leave three for the "+3 more" line.
    const auto chips = bigCard->findChildren<QLabel*>("itemChip");
    ASSERT_EQ(chips.size(), 6);
    EXPECT_EQ(chips.first()->text(), "1x Dish 1");
    EXPECT_EQ(bigCard->findChild<QLabel*>("moreItemsLabel")->text(), "+3 more");
    EXPECT_EQ(bigCard->findChild<QLabel*>("userLabel")->text(), "By: Asha");
    EXPECT_EQ(bigCard->findChild<QLabel*>("summaryLabel")->text(),
              QStringLiteral("Table 4 \u00B7 9 items \u00B7 entry 0"));
    EXPECT_EQ(bigCard->findChild<QLabel*>("timeLabel")->text(), "05 Mar 2024  02:07 PM");

    // Spaces alone filter nothing, so both cards stay.
    search(page, "   ");
    EXPECT_EQ(cardCount(page), 2);
    search(page, "gulab"); // only in the ninth item, beyond the chips
    EXPECT_EQ(cardCount(page), 1);
    // Matches the user name "Ravi" whatever the case.
    search(page, "RAVI");
    EXPECT_EQ(cardCount(page), 1);
    search(page, "table 7");
    EXPECT_EQ(cardCount(page), 1);
    search(page, "biryani");
    EXPECT_EQ(cardCount(page), 0);
    EXPECT_EQ(emptyText(page), "No logs match \"biryani\"");
}

// With nothing loaded, the text depends on whether the search field holds any characters. Spaces
// count here and are quoted untrimmed, although the same kind of search hides no cards when there
// are some.
TEST_F(ActivityLogPageTest, EmptyTexts) {
    ActivityLogPage& page = openPage();
    EXPECT_EQ(emptyText(page), "No activity logs found");
    search(page, "  ");
    EXPECT_EQ(emptyText(page), "No logs match \"  \"");
}

TEST_F(ActivityLogPageTest, PickedDatesShowInTheFieldsAndLoadOnlyAfterGo) {
    addEntries(3);
    ui::NavigatorHost host;
    host.resize(800, 700);
    host.show();
    ui::Navigator::root().push(ActivityLogPage::route());
    // The navigator holds this page, so the pointer must not be used after clear().
    auto* page = qobject_cast<ActivityLogPage*>(ui::Navigator::root().currentWidget());
    ASSERT_NE(page, nullptr);
    settle(*page);
    ASSERT_EQ(cardCount(*page), 3);

    // From: a day, then the time cancelled (the start of the day).
    QTest::mouseClick(page->findChild<QLineEdit*>("fromField"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    auto* calendar =
        ui::Navigator::root().currentWidget()->findChild<QCalendarWidget*>("dayCalendar");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), QDate(2023, 1, 1));
    calendar->setSelectedDate(QDate(2024, 3, 1));
    QTest::mouseClick(
        ui::Navigator::root().currentWidget()->findChild<QPushButton*>("confirmButton"),
        Qt::LeftButton);
    // The day and the time dialog both make isDialogOpen() true; waiting for the time editor makes
    // sure that the second one is up before a button is clicked.
    ASSERT_TRUE(waitUntil([] {
        return ui::Navigator::root().isDialogOpen() &&
               ui::Navigator::root().currentWidget()->findChild<QTimeEdit*>("timeEdit") != nullptr;
    }));
    // Cancelling the time keeps the picked day and falls back to 00:00, instead of dropping the
    // whole choice.
    QTest::mouseClick(
        ui::Navigator::root().currentWidget()->findChild<QPushButton*>("cancelButton"),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return page->findChild<QLineEdit*>("fromField")->text() == "01-03-2024 12:00 AM"; }));

    // The entries were written from 14:07 on; narrowing To to 09:30 finds them only after "Go".
    QTest::mouseClick(page->findChild<QLineEdit*>("toField"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    // Confirming without touching the calendar keeps the field's own day, 5 March.
    QTest::mouseClick(
        ui::Navigator::root().currentWidget()->findChild<QPushButton*>("confirmButton"),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] {
        return ui::Navigator::root().isDialogOpen() &&
               ui::Navigator::root().currentWidget()->findChild<QTimeEdit*>("timeEdit") != nullptr;
    }));
    ui::Navigator::root().currentWidget()->findChild<QTimeEdit*>("timeEdit")->setTime(QTime(9, 30));
    QTest::mouseClick(
        ui::Navigator::root().currentWidget()->findChild<QPushButton*>("confirmButton"),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return page->findChild<QLineEdit*>("toField")->text() == "05-03-2024 09:30 AM"; }));
    // Gives a load that the picked dates might have started time to finish, so the three cards
    // below show that none replaced the list.
    settle(*page);
    EXPECT_EQ(cardCount(*page), 3);
    QTest::mouseClick(page->findChild<QPushButton*>("goButton"), Qt::LeftButton);
    settle(*page);
    // The range is now 1 March 00:00 to 5 March 09:30, which ends before the first entry at 14:07.
    EXPECT_EQ(cardCount(*page), 0);
    EXPECT_EQ(emptyText(*page), "No activity logs found");
    // Closes the page while the host still exists, then lets pending events run before the host
    // leaves scope.
    ui::Navigator::root().clear();
    spinFor(10);
}

TEST_F(ActivityLogPageTest, LoadFailureShowsTheMessageAndWaitsForGo) {
    addEntries(20);
    // Changed only after the entries are written, so they belong to the restaurant selected
    // before, "r1", which is restored further down.
    session().selectedRestaurantId = QStringLiteral("broken/id"); // cannot form a path

    ui::NavigatorHost host;
    host.resize(420, 640);
    host.show();
    ui::Navigator::root().push(ActivityLogPage::route());
    auto* page = qobject_cast<ActivityLogPage*>(ui::Navigator::root().currentWidget());
    ASSERT_NE(page, nullptr);
    settle(*page);

    EXPECT_TRUE(ui::MessageBar::currentMessage().startsWith("Could not load activity logs: "))
        << ui::MessageBar::currentMessage().toStdString();
    // No spinner after a failure: the page does not go on asking for more by itself, and "Go" is
    // enabled for a retry.
    EXPECT_FALSE(moreSpinnerShown(*page));
    EXPECT_TRUE(page->findChild<QPushButton*>("goButton")->isEnabled());
    EXPECT_EQ(emptyText(*page), "No activity logs found");

    session().selectedRestaurantId = QStringLiteral("r1");
    // The selected restaurant is read again for this load. Of the 20 entries the first 15 appear,
    // and the spinner announces the rest.
    QTest::mouseClick(page->findChild<QPushButton*>("goButton"), Qt::LeftButton);
    settle(*page);
    EXPECT_EQ(cardCount(*page), 15);
    EXPECT_TRUE(moreSpinnerShown(*page));
    ui::Navigator::root().clear();
    spinFor(10);
}

TEST_F(ActivityLogPageTest, TappingAFieldOpensTheDayThenTheTimeDialog) {
    ui::NavigatorHost host;
    host.resize(800, 700);
    host.show();
    ui::Navigator::root().push(ActivityLogPage::route());
    auto* page = qobject_cast<ActivityLogPage*>(ui::Navigator::root().currentWidget());
    ASSERT_NE(page, nullptr);
    settle(*page);

    QTest::mouseClick(page->findChild<QLineEdit*>("toField"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    auto* calendar =
        ui::Navigator::root().currentWidget()->findChild<QCalendarWidget*>("dayCalendar");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), QDate(2024, 3, 5)); // not before the start's day
    // The latest day is today. As the range also starts today, 5 March is the only day that can be
    // picked.
    EXPECT_EQ(calendar->maximumDate(), QDate(2024, 3, 5));
    QTest::mouseClick(
        ui::Navigator::root().currentWidget()->findChild<QPushButton*>("confirmButton"),
        Qt::LeftButton);

    ASSERT_TRUE(waitUntil([] {
        return ui::Navigator::root().isDialogOpen() &&
               ui::Navigator::root().currentWidget()->findChild<QTimeEdit*>("timeEdit") != nullptr;
    }));
    auto* timeEdit = ui::Navigator::root().currentWidget()->findChild<QTimeEdit*>("timeEdit");
    // The editor starts from the field's present time, here the end of the default range.
    EXPECT_EQ(timeEdit->time(), QTime(23, 59));
    timeEdit->setTime(QTime(20, 15));
    QTest::mouseClick(
        ui::Navigator::root().currentWidget()->findChild<QPushButton*>("confirmButton"),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return page->findChild<QLineEdit*>("toField")->text() == "05-03-2024 08:15 PM"; }));
    EXPECT_FALSE(ui::Navigator::root().isDialogOpen());
    ui::Navigator::root().clear();
    spinFor(10);
}

// Nothing is expected explicitly: the page is deleted without settle(), and the test passes if the
// event loop then runs for 50 ms without a late result reaching the deleted page.
TEST_F(ActivityLogPageTest, ResultsAfterClosingAreDropped) {
    addEntries(3);
    auto* page = new ActivityLogPage;
    delete page; // a load still running must not touch the page
    spinFor(50);
}

} // namespace
} // namespace velmora
