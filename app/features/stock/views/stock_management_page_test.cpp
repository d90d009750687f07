/*
 * Drives the stock screen and its stock-out sheet through clicks, over an embedded document store.
 * The fixture signs in a staff profile and seeds the menu, then open() pushes the page and waits
 * for its category card. Lists, dialogs and writes settle through the event loop, so results that
 * arrive later are polled with waitUntil before they are checked. The first test is one long flow
 * in which each phase starts from the selection the last one left. The second uses neither the
 * page nor the seeded menu: it builds the sheet directly and hands it scripted pickers.
 */
#include "app/features/stock/views/stock_management_page.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/stock/bindings/stock_binding.h"
#include "app/features/stock/controllers/stock_controller.h"
#include "app/features/stock/views/stock_out_mode_sheet.h"
#include "platform/testing/test_support.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using testing::waitUntil;

// The stock screen over a real embedded store: one category with a plain item and a half/full
// pair, opened by a staff member.
class StockManagementPageTest : public ::testing::Test {
protected:
    // The profile's restaurant id is the r1 in the paths seeded below. No item gets an inStock
    // field here, and the first test relies on that to show that closing the sheet writes nothing.
    StockManagementPageTest() {
        UserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = QStringLiteral("Staff");
        profile.restaurantId = QStringLiteral("r1");
        env.session().profile.set(profile);
        StockBinding::dependencies();
        env.setDoc("restaurants/r1/menus/c1", {{"name", "Mains"}, {"sortOrder", 0}});
        // The sortOrder values put naan ahead of the two dal documents, and the first test counts
        // on this when it takes the box at index 1 as the pair.
        env.setDoc("restaurants/r1/menus/c1/items/naan", {{"name", "Naan"}, {"sortOrder", 0}});
        env.setDoc("restaurants/r1/menus/c1/items/dalHalf",
                   {{"name", "Dal (Half)"}, {"sortOrder", 1}});
        env.setDoc("restaurants/r1/menus/c1/items/dalFull",
                   {{"name", "Dal (Full)"}, {"sortOrder", 2}});
        host.resize(900, 700);
        host.show();
    }
    // Message bars are reached through static calls, not through the fixture, so a message left
    // showing could be read by the next test.
    ~StockManagementPageTest() override { ui::MessageBar::cancelAll(); }

    // Waits for the category card before expanding it, because the list arrives after the push.
    // The check is an EXPECT, since the ASSERT macros return void and cannot stand in a function
    // that returns a value.
    StockManagementPage& open() {
        ui::Navigator::root().push(StockManagementPage::route());
        auto* page = qobject_cast<StockManagementPage*>(ui::Navigator::root().currentWidget());
        EXPECT_TRUE(
            waitUntil([page] { return page->findChild<QWidget*>("categoryCard_c1") != nullptr; }));
        page->setExpanded("c1", true);
        return *page;
    }
    // findChildren also returns hidden boxes, so those are filtered out. The test calls this anew
    // at each use and so keeps no box pointer across a rebuild of the list.
    static QList<QCheckBox*> itemBoxes(StockManagementPage& page) {
        QList<QCheckBox*> boxes;
        for (auto* box : page.findChildren<QCheckBox*>("itemCheckBox")) {
            if (box->isVisible()) {
                boxes.append(box);
            }
        }
        return boxes;
    }
    // Reads the document from the store and not from the page, so it checks what was written and
    // not what is displayed.
    bool stored(const char* id, const char* field, bool expected) {
        return env.getDoc(QStringLiteral("restaurants/r1/menus/c1/items/") + id)
                   .value(field)
                   .toBool() == expected;
    }

    // Members are destroyed in reverse order, so the host goes before the environment its pages
    // work with.
    testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
};

TEST_F(StockManagementPageTest, StockOutAsksForTheModeAndWritesTheSelection) {
    StockManagementPage& page = open();
    auto* stockOut = page.findChild<QPushButton*>("stockOutButton");
    // Nothing selected: the message, and no sheet.
    stockOut->click();
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Select at least one item.");
    EXPECT_FALSE(ui::Navigator::root().isDialogOpen());

    // Three seeded documents give two boxes, because the half and full dal share one entry.
    ASSERT_TRUE(waitUntil([&] { return itemBoxes(page).size() == 2; }));
    // The explicit point aims at the indicator. Without it QTest clicks the widget's centre, which
    // can lie outside the clickable part of a wide checkbox with little text.
    QTest::mouseClick(itemBoxes(page)[1], Qt::LeftButton, {}, QPoint(8, 8)); // the pair
    // The size is tested again before indexing, since the list may be rebuilt between two polls.
    ASSERT_TRUE(
        waitUntil([&] { return itemBoxes(page).size() == 2 && itemBoxes(page)[1]->isChecked(); }));
    EXPECT_EQ(page.findChild<QLabel*>("selectedCount")->text(), "1 selected");

    // Closed without a choice: nothing changes, the selection stays.
    stockOut->click();
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    auto* sheet = qobject_cast<StockOutModeSheet*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->nextStockTime(), AutoStockSchedule::defaultNextRestockLocal());
    // (5, 5) is outside the panel: with a 900 by 700 sheet the panel starts at x = (900 - 560) / 2
    // = 170 and no higher than y = 70. The press therefore dismisses the sheet.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([] { return !ui::Navigator::root().isDialogOpen(); }));
    // The pair counts as one key although it stands for two documents.
    EXPECT_EQ(ui::Registry::find<StockController>().selectedKeys.value().size(), 1);
    EXPECT_FALSE(env.getDoc("restaurants/r1/menus/c1/items/dalHalf").contains("inStock"));

    // Automatic: both documents of the pair go out until the sheet's time.
    stockOut->click();
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    // Each opening builds a new sheet, so the earlier pointer must not be used again.
    sheet = qobject_cast<StockOutModeSheet*>(ui::Navigator::root().currentWidget());
    // Read before the click, because choosing a tile closes the sheet.
    const QDateTime time = sheet->nextStockTime();
    sheet->findChild<QPushButton*>("autoTile")->click();
    ASSERT_TRUE(waitUntil([] {
        return ui::MessageBar::currentMessage().startsWith(
            "Selected items will return in stock at ");
    }));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Selected items will return in stock at " +
                                                    StockOutModeSheet::formatTime(time) + ".");
    for (const char* id : {"dalHalf", "dalFull"}) {
        EXPECT_TRUE(stored(id, "inStock", false)) << id;
    }
    EXPECT_TRUE(ui::Registry::find<StockController>().selectedKeys.value().isEmpty());
    // The live list shows the badge and the restock line.
    ASSERT_TRUE(waitUntil([&] { return page.findChild<QLabel*>("autoBadge") != nullptr; }));
    EXPECT_EQ(page.findChild<QLabel*>("autoRestockLine")->text(),
              "Auto restock: " + StockOutModeSheet::formatTime(time));

    // Stock In with nothing selected is the controller's message.
    page.findChild<QPushButton*>("stockInButton")->click();
    ASSERT_TRUE(
        waitUntil([] { return ui::MessageBar::currentMessage() == "Select at least one item."; }));
}

TEST_F(StockManagementPageTest, TheSheetsScheduleRowTakesADateThenATime) {
    // The day and the counter are declared before the sheet, so the pickers that use them cannot
    // outlive them.
    const QDate day = QDate::currentDate().addDays(2);
    int timesAsked = 0;
    StockOutModeSheet sheet(
        QDateTime(QDate::currentDate(), QTime(15, 0)),
        [day](QDate initial, QDate first, QDate last) -> QCoro::Task<std::optional<QDate>> {
            // The first click offers today, the second the day picked by the first.
            EXPECT_TRUE(initial == QDate::currentDate() || initial == day);
            EXPECT_EQ(first, QDate::currentDate());
            // The range is 365 days counted in seconds; asking for 364 leaves room for a clock
            // change that moves the end across midnight.
            EXPECT_GE(last, QDate::currentDate().addDays(364));
            co_return day;
        },
        [&timesAsked](QTime initial) -> QCoro::Task<std::optional<QTime>> {
            if (++timesAsked == 1) {
                EXPECT_EQ(initial, QTime(15, 0));
                co_return QTime(9, 45);
            }
            co_return std::nullopt; // cancelled the second time
        });
    sheet.resize(600, 600);
    sheet.show();
    auto* row = sheet.findChild<QPushButton*>("scheduleRow");
    row->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.nextStockTime() == QDateTime(day, QTime(9, 45)); }));
    EXPECT_EQ(sheet.findChild<QLabel*>("scheduleTime")->text(),
              StockOutModeSheet::formatTime(QDateTime(day, QTime(9, 45))));
    // A cancelled time leaves the time as it was.
    row->click();
    // A cancelled pick gives no condition to wait for, so the event loop runs for a while to let a
    // wrong change show itself.
    testing::spinFor(100);
    EXPECT_EQ(sheet.nextStockTime(), QDateTime(day, QTime(9, 45)));
    EXPECT_EQ(StockOutModeSheet::formatTime(QDateTime(QDate(2026, 3, 9), QTime(15, 0))),
              QString::fromUtf8("Mon, 9 Mar \u00B7 3:00 PM"));
}

} // namespace
} // namespace velmora
