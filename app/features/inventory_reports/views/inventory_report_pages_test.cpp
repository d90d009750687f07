/*
 * Drives the inventory report screens through their widgets and checks what they show, print,
 * export and store. A shared fixture signs an admin in, registers the report bindings and swaps
 * the printer for one that keeps the reports it is given. Tests typically seed menu, stock, bill
 * and movement documents, open a page through the navigator or build it directly, then wait for
 * its loading, saving or exporting flag to drop before they read rows and labels. Where timing
 * matters, a store that holds reads back freezes a load or a save halfway. Printer, export desktop
 * and message bar are set through static or free functions, so what one test leaves there has to
 * be undone before the next.
 */
#include "app/core/exports/export_files.h"
#include "app/core/firestore/firestore_paths.h"
#include "app/core/testing/core_test_environment.h"
#include "app/core/testing/held_store.h"
#include "app/features/inventory_reports/bindings/inventory_reports_binding.h"
#include "app/features/inventory_reports/views/add_quantity_stock_page.h"
#include "app/features/inventory_reports/views/current_stock_report_page.h"
#include "app/features/inventory_reports/views/inventory_dashboard_page.h"
#include "app/features/inventory_reports/views/inventory_report_output.h"
#include "app/features/inventory_reports/views/inventory_reports_hub_page.h"
#include "app/features/inventory_reports/views/item_consumption_report_page.h"
#include "app/features/inventory_reports/views/low_stock_report_page.h"
#include "app/features/inventory_reports/views/stock_in_report_page.h"
#include "app/features/inventory_reports/views/stock_movement_report_page.h"
#include "app/features/inventory_reports/widgets/dashboard_parts.h"
#include "app/records/bill.h"
#include "platform/common/app_error.h"
#include "platform/common/detached_task.h"
#include "platform/printing/testing/fake_printer_backend.h"
#include "platform/testing/test_support.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"

#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTime>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora::inventory {
namespace {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

// The report screens over a real embedded store, opened by an admin of restaurant r1 whose menu
// is in the database.
class InventoryPagesTest : public ::testing::Test {
protected:
    // The profile and the selected restaurant are in the session before the bindings are
    // registered and before a page opens. The restaurant id matches the restaurants/r1 paths the
    // seeding helpers write to.
    InventoryPagesTest() {
        UserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.name = QStringLiteral("Asha");
        profile.role = QStringLiteral("Admin");
        profile.restaurantId = QStringLiteral("r1");
        env.session().profile.set(profile);
        env.session().selectedRestaurantId = QStringLiteral("r1");
        InventoryReportsBinding::dependencies();
        InventoryReportPage::setPrinter([this](PrintedReport report) -> QCoro::Task<void> {
            printed.append(report);
            co_return;
        });
        host.resize(900, 800);
        host.show();
    }
    // Clears what would otherwise reach the next test: messages still showing or queued, and the
    // printer that refers to this object. An empty function puts the default printer back.
    ~InventoryPagesTest() override {
        ui::MessageBar::cancelAll();
        InventoryReportPage::setPrinter({});
    }

    // Every category and item is stored with the same sortOrder, so a test that expects a certain
    // order cannot get it from that field.
    void addCategory(const QString& id, const QString& name) {
        env.setDoc(QStringLiteral("restaurants/r1/menus/") + id,
                   {{"name", name}, {"sortOrder", 0}});
    }
    void addItem(const QString& categoryId, const QString& id, const QString& name) {
        env.setDoc(QStringLiteral("restaurants/r1/menus/%1/items/%2").arg(categoryId, id),
                   {{"name", name}, {"sortOrder", 0}});
    }
    // The key has the form category|item, while the document id is derived from it: stock for
    // "c1|tea" is found under "c1__tea". The key is also written into the document as menuItemKey.
    void storeStock(const QString& key, const Map& fields) {
        Map data = fields;
        data.insert(QStringLiteral("menuItemKey"), Value(key));
        runTask(
            FirestorePaths::scopedDoc(QStringLiteral("inventory_items"), inventoryItemDocId(key))
                .set(data));
    }
    // Stores a bill with a single line whose total is quantity times price, so 3 at 10 gives 30.
    // The creation time is put in after encoding, so the bill carries the time the caller chose,
    // which decides the date range it falls in.
    void addBill(const QDateTime& at, const QString& name, qint64 qty, double price) {
        Bill bill;
        BillLine line;
        line.name = name;
        line.qty = qty;
        line.price = price;
        line.total = double(qty) * price;
        bill.items = {line};
        Map data = bill.encode();
        data.insert(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(at)));
        runTask(FirestorePaths::scoped(QStringLiteral("transactions")).add(data));
    }
    // The named arguments are inserted after the extras and so win over an extra of the same name.
    // The quantity is stored with the sign it is given: stock received is passed as positive,
    // wastage as negative.
    void addMovement(const QString& key, const QString& name, const QString& type, double qty,
                     const QDateTime& at, Map extra = {}) {
        extra.insert(QStringLiteral("menuItemKey"), Value(key));
        extra.insert(QStringLiteral("itemName"), Value(name));
        extra.insert(QStringLiteral("movementType"), Value(type));
        extra.insert(QStringLiteral("quantity"), Value(qty));
        extra.insert(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(at)));
        runTask(FirestorePaths::scoped(QStringLiteral("inventory_movements")).add(extra));
    }

    // Relies on push making the new page current before it returns. The cast gives null when
    // another kind of page is on top, and the expectation then records a failure.
    template <typename Page> Page& open() {
        ui::Navigator::root().push(Page::route());
        auto* page = qobject_cast<Page*>(ui::Navigator::root().currentWidget());
        EXPECT_TRUE(page);
        return *page;
    }
    // The wait means something only because the page counts as loading from the moment generate
    // returns; a page that became busy later would look finished at once. Each caller can read the
    // rows straight afterwards.
    template <typename Page> void generate(Page& page) {
        page.generate();
        EXPECT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    }
    // Layouts show the widgets added to a shown page on the next pass of the event loop.
    static int shownCards(QWidget& page) {
        QCoreApplication::processEvents();
        int count = 0;
        // Cards are counted by their own hidden flag, not by whether they are on screen, so cards
        // scrolled out of view still count while those the layout has not shown yet do not.
        for (QFrame* card : page.findChildren<QFrame*>(QStringLiteral("reportCard"))) {
            count += card->isHidden() ? 0 : 1;
        }
        return count;
    }
    // Scrolls the list to its end, where its next cards are made.
    static void scrollToEnd(QWidget& page) {
        auto* area = page.findChild<QScrollArea*>(QStringLiteral("reportList"));
        // One jump to the end is not enough: new cards make the list longer and move its maximum.
        // Events are processed before each jump so that the scroll bar knows the new length.
        // Seventy rows need two batches, 40 and then 30, which ten rounds leave ample room for.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        }
    }
    // Serves both as a question and as a handle: null means that no such button is showing. Tests
    // ask again after each step instead of keeping the pointer, since a load or a further page of
    // cards can replace the button.
    static QPushButton* loadMore(QWidget& page) {
        QCoreApplication::processEvents();
        for (auto* button : page.findChildren<QPushButton*>(QStringLiteral("loadMoreButton"))) {
            if (!button->isHidden()) {
                return button;
            }
        }
        return nullptr;
    }

    velmora::testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
    QList<PrintedReport> printed;
};

TEST_F(InventoryPagesTest, AddStockRefusesQuantitiesThatAreNotAboveZero) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // Covers zero in two spellings, texts that are no number, and empty or blank input. The last
    // case shows that blanks around a number are ignored: " 3 " counts as 3.
    const Case cases[] = {{"0", false}, {".", false},   {"1.2.3", false}, {"", false},
                          {" ", false}, {"0.0", false}, {"2.5", true},    {" 3 ", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(AddQuantityStockPage::quantityError(QString::fromLatin1(c.text)).isEmpty(),
                  c.accepted)
            << c.text;
    }
    EXPECT_EQ(AddQuantityStockPage::quantityError(QStringLiteral("0")),
              QStringLiteral("Enter a quantity greater than 0"));

    addCategory("c1", "Drinks");
    addItem("c1", "tea", "Tea");
    auto& page = open<AddQuantityStockPage>();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    page.selectItem(page.listedItems().value(0));
    auto* quantity = page.findChild<QLineEdit*>("quantityField");
    // The field filters single characters, not the whole text, so a malformed number such as 1.2.3
    // can still be typed. The check made when the button is pressed has to catch it.
    QTest::keyClicks(quantity, "1a.2.3"); // letters never reach the field
    EXPECT_EQ(quantity->text(), QStringLiteral("1.2.3"));
    page.findChild<QPushButton*>("addStockButton")->click();
    auto* error = page.findChild<QLabel*>("quantityError");
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Enter a quantity greater than 0"));
    // The refusal comes within the click itself, so no wait is needed. The empty movements
    // collection then shows that nothing was written.
    EXPECT_FALSE(page.isSaving());
    EXPECT_TRUE(runTask(FirestorePaths::scoped(QStringLiteral("inventory_movements")).get())
                    .docs()
                    .isEmpty());
}

TEST_F(InventoryPagesTest, AddStockListsFortyItemsSearchesAndPrefillsTheSelection) {
    addCategory("c1", "Drinks");
    addCategory("c2", "Snacks");
    // Items 00 to 29 go to Drinks and 30 to 59 to Snacks. The numbers are padded to two digits so
    // that order by text equals order by number: "Item 02" comes before "Item 10", which "Item 2"
    // would not.
    for (int i = 0; i < 60; ++i) {
        addItem(i < 30 ? "c1" : "c2", QStringLiteral("i%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')));
    }
    addItem("c1", "paneer", "Paneer");
    storeStock("c1|paneer", {{"unit", "kg"}, {"costPerUnit", 12.5}, {"minimumStock", 4}});
    auto& page = open<AddQuantityStockPage>();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    const QList<CatalogItem> listed = page.listedItems();
    // There are 61 items with Paneer, but an empty search lists no more than 40. The tiles on
    // screen must agree with the list the page reports.
    ASSERT_EQ(listed.size(), 40);
    EXPECT_EQ(listed.first().itemName, QStringLiteral("Item 00"));
    EXPECT_EQ(page.findChildren<QPushButton*>("catalogItemTile").size(), 40);

    auto* search = page.findChild<QLineEdit*>("itemSearchField");
    // No item name contains the typed text, so the 30 hits can come only from the category Snacks.
    // Thirty is below the limit of 40, so none of them is cut off.
    QTest::keyClicks(search, "SNACK"); // a category name, letter case ignored
    EXPECT_EQ(page.listedItems().size(), 30);
    search->setText(QStringLiteral("paneer"));
    ASSERT_EQ(page.listedItems().size(), 1);
    search->setText(QStringLiteral("nothing like it"));
    EXPECT_EQ(page.findChild<QLabel*>("emptyText")->text(),
              QStringLiteral("No items match your search."));

    search->setText(QStringLiteral("paneer"));
    page.selectItem(page.listedItems().value(0));
    // Choosing an item copies its stored stock settings into the form. The cost is written with
    // two decimals, 12.5 as "12.50", while the minimum stays "4". The search is emptied at the
    // same time.
    EXPECT_EQ(page.findChild<QLineEdit*>("unitField")->text(), QStringLiteral("kg"));
    EXPECT_EQ(page.findChild<QLineEdit*>("costField")->text(), QStringLiteral("12.50"));
    EXPECT_EQ(page.findChild<QLineEdit*>("minimumField")->text(), QStringLiteral("4"));
    EXPECT_TRUE(search->text().isEmpty());
    // "Change" drops the selection and the quantity.
    page.findChild<QLineEdit*>("quantityField")->setText(QStringLiteral("3"));
    page.findChild<QPushButton*>("changeButton")->click();
    EXPECT_FALSE(page.selectedItem());
    EXPECT_TRUE(page.findChild<QLineEdit*>("quantityField")->text().isEmpty());
}

// No category is seeded, so the list is empty without a search. That case has its own text,
// different from the one for a search that finds nothing.
TEST_F(InventoryPagesTest, AnEmptyMenuPointsAtTheMenuSettings) {
    auto& page = open<AddQuantityStockPage>();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(page.findChild<QLabel*>("emptyText")->text(),
              QStringLiteral("No saved menu items found.\n\nAdd them under:\nSettings → "
                             "Restaurant setup → Menu"));
}

TEST_F(InventoryPagesTest, AddStockSavesOnceAndClosesWithTrue) {
    addCategory("c1", "Drinks");
    addItem("c1", "tea", "Tea");
    storeStock("c1|tea", {{"currentStock", 10}});
    // Stays empty until the page hands back its result, so having a value also tells the test that
    // the route has ended.
    std::optional<QVariant> result;
    runDetached(
        [&]() -> QCoro::Task<void> {
            result = co_await ui::Navigator::root().pushForResult(AddQuantityStockPage::route());
        }(),
        "test");
    auto* page = qobject_cast<AddQuantityStockPage*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    page->selectItem(page->listedItems().value(0));
    // Emptying the unit tests the fallback: the movement written below must carry "pcs".
    page->findChild<QLineEdit*>("unitField")->clear();
    page->findChild<QLineEdit*>("quantityField")->setText(QStringLiteral("2.5"));

    // The store is wrapped only after the page has loaded, so the reads held back are those of the
    // save. The save then stays unfinished for as long as the test needs to look at the busy
    // state.
    auto held = std::make_shared<velmora::testing::HeldStore>(env.db().store());
    docstore::Firestore::setInstance(held);
    held->holdReads(true);
    auto* addStock = page->findChild<QPushButton*>("addStockButton");
    addStock->click();
    ASSERT_TRUE(page->isSaving());
    EXPECT_FALSE(addStock->isEnabled());
    EXPECT_EQ(addStock->text(), QStringLiteral("Saving…"));
    // Calls the method directly because the button is disabled and a click on it would do nothing.
    // The page's own check for a running save is what must stop the second one.
    page->save(); // a second press does nothing
    // The selection must survive while the save is running, since that save is still about the
    // chosen item.
    page->findChild<QPushButton*>("changeButton")->click();
    EXPECT_TRUE(page->selectedItem());
    held->holdReads(false);

    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, QVariant(true));
    EXPECT_EQ(ui::MessageBar::currentMessage(), QStringLiteral("Tea: +2.50 (now 12.50 )"));
    const auto movements =
        runTask(FirestorePaths::scoped(QStringLiteral("inventory_movements")).get()).docs();
    // A single movement proves that the second call to save wrote nothing. The stored stock below
    // says the same: 10 + 2.5 = 12.5, where a double save would have given 15.
    ASSERT_EQ(movements.size(), 1);
    EXPECT_EQ(movements[0].data().value("unit").toString(), QStringLiteral("pcs"));
    const Map stored =
        runTask(FirestorePaths::scopedDoc(QStringLiteral("inventory_items"), "c1__tea").get())
            .data();
    EXPECT_EQ(asDouble(stored.value("currentStock")), 12.5);
}

TEST_F(InventoryPagesTest, CurrentStockShowsThirtyCardsAtATime) {
    addCategory("c1", "Drinks");
    for (int i = 0; i < 30; ++i) {
        addItem("c1", QStringLiteral("i%1").arg(i), QStringLiteral("Item %1").arg(i));
    }
    addItem("c1", "other", "Other");
    auto& page = open<CurrentStockReportPage>();
    // The typed text matches the thirty numbered items, ignoring letter case, and leaves out
    // "Other". That gives the boundary case of exactly one full page.
    QTest::keyClicks(page.searchField()->field(), "item");
    generate(page);
    EXPECT_EQ(shownCards(page), 30); // exactly 30: no "Load more"
    EXPECT_FALSE(loadMore(page));

    page.searchField()->clearButton()->click(); // clears the search and loads all 31
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_TRUE(page.search().isEmpty());
    EXPECT_EQ(shownCards(page), 30);
    ASSERT_TRUE(loadMore(page));
    // No wait follows the click because the further rows are already in memory: the page only
    // shows more of them. Both 30 and 31 stay below kCardBatch, so every card here is made without
    // scrolling.
    loadMore(page)->click();
    EXPECT_EQ(shownCards(page), 31);
    EXPECT_FALSE(loadMore(page));
    generate(page); // a new load starts again from the first 30
    EXPECT_EQ(shownCards(page), 30);
    EXPECT_TRUE(loadMore(page));
    EXPECT_EQ(page.printContent().rows.size(), 31); // the print holds every row
}

TEST_F(InventoryPagesTest, AMovementPageWithNoMatchStillMovesTheCursor) {
    addCategory("c1", "Drinks");
    addItem("c1", "tea", "Tea");
    addItem("c1", "coffee", "Coffee");
    // Times start at midnight today and go up in steps of ten seconds to 00:19:50, so all 120
    // movements lie within the page's initial range, today.
    const QDateTime start(QDate::currentDate(), QTime(0, 0));
    // Newest first: 50 of Tea, 50 of Coffee, then 20 of Tea.
    for (int i = 0; i < 120; ++i) {
        // The page reads backwards in time: indexes 119 to 70 are the first 50 (Tea), 69 to 20 the
        // next 50 (Coffee) and 19 to 0 the last 20 (Tea).
        const bool tea = i < 20 || i >= 70;
        addMovement(tea ? "c1|tea" : "c1|coffee", tea ? "Tea" : "Coffee", "stock_in", 1,
                    start.addSecs(i * 10));
    }
    auto& page = open<StockMovementReportPage>();
    generate(page);
    EXPECT_EQ(page.rows().size(), 50);
    EXPECT_EQ(shownCards(page), InventoryReportPage::kCardBatch); // the rest as it scrolls
    // The button follows the last card, and only 40 of the 50 cards exist so far. It appears once
    // scrolling has made the remaining ten.
    EXPECT_FALSE(loadMore(page));
    scrollToEnd(page);
    EXPECT_EQ(shownCards(page), 50);
    ASSERT_TRUE(loadMore(page));

    // The new search applies to the page fetched next, while the 50 rows already there stay. That
    // page is all Coffee, so the filter leaves nothing of it.
    QTest::keyClicks(page.searchField()->field(), "tea");
    page.loadMore();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(page.rows().size(), 50); // the Coffee page adds nothing
    // Whether more can follow depends on what was read, not on what matched. If an empty match
    // ended the paging, the 20 older Tea movements would never be reached.
    EXPECT_TRUE(page.hasMore());
    scrollToEnd(page);
    ASSERT_TRUE(loadMore(page));
    loadMore(page)->click();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    // 50 from the first page, none from the second and 20 from the third. The third page is
    // shorter than 50, which ends the paging.
    EXPECT_EQ(page.rows().size(), 70);
    EXPECT_FALSE(page.hasMore());
    scrollToEnd(page);
    EXPECT_EQ(shownCards(page), 70);
    EXPECT_FALSE(loadMore(page));

    // A first page on which nothing matches shows the hint and no "Load more".
    page.searchField()->field()->setText(QStringLiteral("no such item"));
    generate(page);
    EXPECT_TRUE(page.rows().isEmpty());
    EXPECT_FALSE(loadMore(page));
    EXPECT_EQ(page.hintText()->text(), QStringLiteral("Generate report to view movements."));
}

TEST_F(InventoryPagesTest, OnlyTheNewestSearchIsShown) {
    addCategory("c1", "Drinks");
    addItem("c1", "apple", "Apple juice");
    addItem("c1", "abc", "Abc cola");
    // This screen has no dates and loads by itself when opened, so the test waits without calling
    // generate. Neither item has stock, so both are listed.
    auto& page = open<LowStockReportPage>();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    ASSERT_EQ(page.rows().size(), 2);

    auto held = std::make_shared<velmora::testing::HeldStore>(env.db().store());
    docstore::Firestore::setInstance(held);
    held->holdReads(true);
    // A search for "a" matches both items, while "abc" matches one. If the late result of the
    // first search were put in place, two rows would show instead of one.
    QTest::keyClicks(page.searchField()->field(), "a"); // held: ends after the newer ones
    ASSERT_TRUE(waitUntil([&] { return held->waitingReads() > 0; }));
    held->holdReads(false);
    QTest::keyClicks(page.searchField()->field(), "bc");
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && held->waitingReads() == 0; }));
    // Gives the released read time to travel through the rest of its load. Without the pause the
    // test could pass before the outdated result had a chance to overwrite the newer one.
    velmora::testing::spinFor(50);
    ASSERT_EQ(page.rows().size(), 1);
    EXPECT_EQ(page.rows()[0].itemName, QStringLiteral("Abc cola"));
}

TEST_F(InventoryPagesTest, DashboardColumnsAndBars) {
    // The change from two to four columns lies between 600 and 601 pixels, with 600 still counting
    // as narrow.
    for (const auto& [width, columns] : {std::pair{600, 2}, {601, 4}, {320, 2}, {1200, 4}}) {
        EXPECT_EQ(DashboardSummaryGrid::columnsFor(width), columns) << width;
    }
    struct Bars {
        double in, out, inFill, outFill;
    };
    // The expected fills come from dividing by the largest of stock in, stock out and 1. So 10
    // against 40 gives 0.25, two zeros give 0 without a division by zero, and 0.5 against 0 fills
    // half the bar, not all of it.
    for (const Bars b :
         {Bars{40, 10, 1, 0.25}, Bars{0, 0, 0, 0}, Bars{10, 40, 0.25, 1}, Bars{0.5, 0, 0.5, 0}}) {
        EXPECT_DOUBLE_EQ(DashboardBar::fillFor(b.in, b.in, b.out), b.inFill) << b.in;
        EXPECT_DOUBLE_EQ(DashboardBar::fillFor(b.out, b.in, b.out), b.outFill) << b.out;
    }

    addCategory("c1", "Drinks");
    addItem("c1", "tea", "Tea");
    auto& page = open<InventoryDashboardPage>();
    generate(page);
    auto* grid = page.findChild<DashboardSummaryGrid*>("summaryGrid");
    ASSERT_TRUE(grid);
    // Resizing the grid itself tests the rule on the live widget, whatever width the page layout
    // gave it.
    grid->resize(600, grid->height());
    EXPECT_EQ(grid->columns(), 2);
    grid->resize(601, grid->height());
    EXPECT_EQ(grid->columns(), 4);
    EXPECT_EQ(page.findChild<DashboardBar*>("stockInBar")->fill(), 0.0);
    EXPECT_TRUE(page.findChild<QLabel*>("emptyHint"));
    // A quick filter chip clears the dashboard until it is generated again.
    page.filterBar()->chip(QuickDateFilter::yesterday)->click();
    EXPECT_FALSE(page.data());
    EXPECT_EQ(page.hintText()->text(),
              QStringLiteral("Select a date range and tap Generate Report."));
}

// One month of one restaurant, worked out by hand: 20 Tea received at ₹5 through the add-stock
// page, then 3 Tea (₹10 each) and 2 Coffee (₹20 each) sold and 1 Tea wasted.
TEST_F(InventoryPagesTest, ReportsOfTheMonthAgreeWithTheFiguresWorkedByHand) {
    // The bills and the wastage are dated up to 90 seconds ahead of the clock. Near midnight they
    // could fall on another day or even another month, so the test is skipped within ten minutes
    // of it.
    const QTime now = QTime::currentTime();
    if (now < QTime(0, 10) || now > QTime(23, 50)) {
        GTEST_SKIP() << "the month's figures need the whole test on one day";
    }
    addCategory("c1", "Drinks");
    addItem("c1", "tea", "Tea");
    addItem("c1", "coffee", "Coffee");

    auto& add = open<AddQuantityStockPage>();
    ASSERT_TRUE(waitUntil([&] { return !add.isLoading(); }));
    add.findChild<QLineEdit*>("itemSearchField")->setText(QStringLiteral("tea"));
    add.selectItem(add.listedItems().value(0));
    add.findChild<QLineEdit*>("quantityField")->setText(QStringLiteral("20"));
    add.findChild<QLineEdit*>("costField")->setText(QStringLiteral("5"));
    add.findChild<QLineEdit*>("supplierField")->setText(QStringLiteral("Leaf & Co"));
    add.findChild<QPushButton*>("addStockButton")->click();
    ASSERT_TRUE(waitUntil([&] {
        return ui::Navigator::root().currentRouteName() != AddQuantityStockPage::kRouteName;
    }));

    // A minute ahead places the sales after the stock just received. The figures below hold only
    // if this month's range reaches past the present moment.
    const QDateTime later = QDateTime::currentDateTime().addSecs(60);
    addBill(later, QStringLiteral("Tea"), 3, 10);
    // The lower case name with a trailing blank differs on purpose from the menu's "Coffee". The
    // row counts and the stock-out total below include this sale.
    addBill(later, QStringLiteral("coffee "), 2, 20);
    addMovement("c1|tea", "Tea", "wastage", -1, later.addSecs(30),
                {{"wastageReason", "expired"}, {"purchasePrice", 5}, {"addedBy", "Asha"}});

    // The chip comes first because choosing a range empties the report; generating afterwards
    // fills it for the new range.
    const auto thisMonth = [this](InventoryReportPage& page) {
        page.filterBar()->chip(QuickDateFilter::thisMonth)->click();
        page.generate();
        EXPECT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    };

    auto& current = open<CurrentStockReportPage>();
    thisMonth(current);
    ASSERT_EQ(current.rows().size(), 2);
    // Coffee is listed first, so Tea is the second row. Its figures add up as 0 opening + 20
    // received - 3 used - 1 wasted = 16. The wastage was stored as -1 but is reported as 1.
    const CurrentStockRow& tea = current.rows()[1];
    EXPECT_EQ(tea.itemName, QStringLiteral("Tea"));
    EXPECT_EQ(tea.stockIn, 20);
    EXPECT_EQ(tea.used, 3);
    EXPECT_EQ(tea.wastage, 1);
    EXPECT_EQ(tea.current, 16);
    EXPECT_EQ(tea.opening, 0);
    // Filters: the status drop-down narrows the rows and shows in the print.
    auto* status = current.findChild<QComboBox*>("statusBox");
    // Setting the index from code does not make a QComboBox emit activated, which is sent for a
    // user's choice. The signal is therefore emitted by hand, and the page loads again as if the
    // entry had been picked. Only Tea is left, because Coffee has nothing in stock.
    status->setCurrentIndex(1);
    emit status->activated(1);
    ASSERT_TRUE(waitUntil([&] { return !current.isLoading(); }));
    ASSERT_EQ(current.rows().size(), 1);
    current.exportPdf();
    ASSERT_TRUE(waitUntil([&] { return !current.isExporting(); }));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].rows[0],
              (QStringList{"Tea", "Drinks", "0", "20", "3", "1", "0", "16", "0", "In Stock"}));
    EXPECT_EQ(printed[0].filters, (FilterLines{{"Status", "In Stock"}}));
    ui::Navigator::root().back();

    auto& stockIn = open<StockInReportPage>();
    thisMonth(stockIn);
    ASSERT_EQ(stockIn.rows().size(), 1);
    // 20 received at ₹5 make ₹100. Coffee was never received, so it has no row here.
    EXPECT_EQ(stockIn.totalLabel()->text(), QStringLiteral("Total Cost: ₹100.00"));
    EXPECT_EQ(stockIn.findChild<QLabel*>("detailLine")->text(),
              QStringLiteral("20 pcs · Leaf & Co · ₹100.00"));
    ui::Navigator::root().back();

    auto& wastage = open<WastageReportPage>();
    thisMonth(wastage);
    ASSERT_EQ(wastage.rows().size(), 1);
    EXPECT_EQ(wastage.totalLabel()->text(), QStringLiteral("Total Wastage Cost: ₹5.00"));
    EXPECT_EQ(WastageReportPage::reasonText(wastage.rows()[0]), QStringLiteral("Expired"));
    ui::Navigator::root().back();

    auto& consumption = open<ItemConsumptionReportPage>();
    thisMonth(consumption);
    ASSERT_EQ(consumption.rows().size(), 2);
    // Sorted by highest consumption, Tea with 3 sold stands before Coffee with 2. Tea's revenue is
    // 3 × 10 = 30, and taking off the purchase cost of 3 × 5 = 15 leaves a profit of 15.
    EXPECT_EQ(consumption.rows()[0].itemName, QStringLiteral("Tea"));
    EXPECT_EQ(consumption.findChild<QLabel*>("detailLine")->text(),
              QStringLiteral("Qty 3.0 · Revenue ₹30.00 · Profit ₹15.00"));
    EXPECT_EQ(consumption.filterLines(), (FilterLines{{"Sort", "Highest Consumption"}}));
    ui::Navigator::root().back();

    auto& valuation = open<InventoryValuationPage>();
    // No range is chosen and generate is not called, because this screen loads when it opens. The
    // value is the 16 Tea left at ₹5 each; Coffee, without a purchase cost, adds nothing.
    ASSERT_TRUE(waitUntil([&] { return !valuation.isLoading(); }));
    EXPECT_EQ(valuation.totalLabel()->text(), QStringLiteral("Total Inventory Value: ₹80.00"));
    ui::Navigator::root().back();

    auto& dashboard = open<InventoryDashboardPage>();
    thisMonth(dashboard);
    ASSERT_TRUE(dashboard.data());
    // Stock in is 20 and stock out 5, so the larger fills its bar and the other reaches 5 / 20 =
    // 0.25.
    EXPECT_EQ(dashboard.findChild<DashboardBar*>("stockInBar")->fill(), 1.0);
    EXPECT_EQ(dashboard.findChild<DashboardBar*>("stockOutBar")->fill(), 0.25);
    // A date picked afterwards keeps the figures, and the print carries the range of the load.
    const ExportDateRange loaded = dashboard.data()->range;
    dashboard.exportPdf();
    ASSERT_TRUE(waitUntil([&] { return !dashboard.isExporting(); }));
    const PrintedReport& print = printed.last();
    EXPECT_EQ(print.range->from, loaded.from);
    EXPECT_EQ(print.rows.value(3), (QStringList{"Total Inventory Value", "₹80"}));
    EXPECT_EQ(print.rows.value(4), (QStringList{"Stock In", "20"}));
    // Stock out counts what was sold, 3 Tea + 2 Coffee. The wasted Tea is not part of it and
    // appears only as a cost of 1 × ₹5.
    EXPECT_EQ(print.rows.value(5), (QStringList{"Stock Out", "5"}));
    EXPECT_EQ(print.rows.value(7), (QStringList{"Wastage Cost", "₹5"}));

    // A workbook whose save dialog is cancelled reports it and frees the buttons.
    int dialogs = 0;
    // Without a value the save dialog counts as cancelled. The dialog function refers to this
    // variable, so giving it a path later changes the answer without installing a new desktop.
    std::optional<QString> answer;
    ExportDesktop desktop;
    desktop.saveDialog = [&](const QString&, const ExportFileType&) {
        ++dialogs;
        dashboard.exportExcel(); // a second press while the dialog is open does nothing
        dashboard.exportPdf();
        return answer;
    };
    desktop.reveal = [](const QString&) { return false; };
    setReportExportDesktop(desktop);
    const int prints = int(printed.size());
    dashboard.exportExcel();
    ASSERT_TRUE(waitUntil([&] { return !dashboard.isExporting(); }));
    // One dialog and an unchanged number of prints show that both presses made inside the dialog
    // were ignored while the first export was still running.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(printed.size(), prints);
    EXPECT_EQ(ui::MessageBar::currentTitle(), QStringLiteral("Export failed"));
    EXPECT_EQ(ui::MessageBar::currentMessage(), QStringLiteral("Export cancelled."));
    EXPECT_TRUE(dashboard.exportBar()->excelButton()->isEnabled());

    // Saved but not shown in the file manager: reported as saved, with its path.
    answer = env.dir() + QStringLiteral("/dashboard.xlsx");
    dashboard.exportExcel();
    ASSERT_TRUE(waitUntil([&] { return !dashboard.isExporting(); }));
    EXPECT_EQ(ui::MessageBar::currentTitle(), QStringLiteral("Export saved"));
    EXPECT_TRUE(ui::MessageBar::currentMessage().startsWith(*answer));
    EXPECT_TRUE(QFile::exists(*answer));
    // The desktop's functions refer to local variables of this test, so they must be removed
    // before those go out of scope.
    setReportExportDesktop({});

    // Through the print dialog: a cancelled dialog and a printed job show nothing, a job the
    // print system refused shows "Print failed"; the buttons are free again after each.
    InventoryReportPage::setPrinter({});
    printing::testing::FakePrinterBackend printers;
    const struct {
        printing::DialogPrintResult result;
        QString title;
    } outcomes[] = {
        {printing::DialogPrintResult::cancelled, QString()},
        {printing::DialogPrintResult::printed, QString()},
        {printing::DialogPrintResult::failed, QStringLiteral("Print failed")},
    };
    for (const auto& c : outcomes) {
        SCOPED_TRACE(int(c.result));
        // Two of the outcomes expect no message at all. A title left from the export above or from
        // an earlier round would make that check fail, so the bar is emptied first.
        ui::MessageBar::cancelAll();
        printers.dialogResult = c.result;
        printers.calls.clear();
        dashboard.exportPdf();
        ASSERT_TRUE(waitUntil([&] { return !dashboard.isExporting(); }));
        EXPECT_EQ(printers.calls, QStringList{QStringLiteral("dialog")});
        EXPECT_EQ(ui::MessageBar::currentTitle(), c.title);
        EXPECT_TRUE(dashboard.exportBar()->pdfButton()->isEnabled());
    }
    // The refused job is the last outcome in the table and nothing clears the bar after it, so its
    // message can still be read here.
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              QStringLiteral("The printer did not accept the report."));

    // A print that fails before the dialog (no report font, say) says so too.
    InventoryReportPage::setPrinter([](PrintedReport) -> QCoro::Task<void> {
        throw AppError(QStringLiteral("Unable to load asset: assets/fonts/NotoSans-Regular.ttf"));
        // Never reached, but it makes the lambda a coroutine. The exception is then stored in the
        // task and arrives where the page awaits it, instead of being thrown at the call.
        co_return;
    });
    dashboard.exportPdf();
    ASSERT_TRUE(waitUntil([&] { return !dashboard.isExporting(); }));
    EXPECT_EQ(ui::MessageBar::currentTitle(), QStringLiteral("Print failed"));
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              QStringLiteral("Unable to load asset: assets/fonts/NotoSans-Regular.ttf"));
}

TEST_F(InventoryPagesTest, QuickFiltersEmptyTheReportAndPickedDatesMakeItCustom) {
    addCategory("c1", "Drinks");
    addItem("c1", "tea", "Tea");
    QList<QDate> asked;
    // Stands in for the calendar: it notes the day and the limits it was asked with and always
    // answers 10 March 2024.
    const DayPicker picker = [&](QDate initial, QDate first,
                                 QDate last) -> QCoro::Task<std::optional<QDate>> {
        asked = {initial, first, last};
        co_return QDate(2024, 3, 10);
    };
    // Built directly, not through its route, so that the picker can be passed in. The page is
    // declared after the picker and the list it writes to, and is therefore destroyed before them.
    CurrentStockReportPage page(picker);
    const ExportDateRange today = page.range();
    generate(page);
    ASSERT_FALSE(page.rows().isEmpty());

    // "Custom" keeps the range and empties the report, without loading.
    page.filterBar()->chip(QuickDateFilter::custom)->click();
    EXPECT_EQ(page.quickFilter(), QuickDateFilter::custom);
    EXPECT_EQ(page.range().from, today.from);
    EXPECT_TRUE(page.rows().isEmpty());
    EXPECT_FALSE(page.isLoading());
    EXPECT_TRUE(page.filtersPanel()->isHidden());
    EXPECT_EQ(page.hintText()->text(), QStringLiteral("Generate report to view stock."));

    // False picks the end of the range. The picker opens on the current end date and allows days
    // from 1 January 2023 to today.
    runTask(page.pickDate(false));
    EXPECT_EQ(asked, (QList<QDate>{today.to.date(), QDate(2023, 1, 1), QDate::currentDate()}));
    // An end date covers its whole day, up to the last millisecond, and a start date begins at
    // midnight. After this first pick the end lies before the start, and the page leaves the start
    // alone until it is picked too.
    EXPECT_EQ(page.range().to, QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59, 999)));
    EXPECT_EQ(page.range().from, today.from);
    runTask(page.pickDate(true));
    EXPECT_EQ(page.range().from, QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    EXPECT_EQ(page.quickFilter(), QuickDateFilter::custom);
    EXPECT_EQ(page.filterBar()->toTile()->text(), QStringLiteral("10 Mar 2024"));

    page.filterBar()->chip(QuickDateFilter::yesterday)->click();
    // The chip replaces both ends, so nothing of the dates picked by hand remains.
    EXPECT_EQ(page.range().from.date(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(page.range().to, QDateTime(QDate::currentDate().addDays(-1), QTime(23, 59, 59, 999)));
}

TEST_F(InventoryPagesTest, TheSupplierFilterTakesEffectWhenSubmitted) {
    addCategory("c1", "Drinks");
    addItem("c1", "tea", "Tea");
    const QDateTime now = QDateTime::currentDateTime();
    // Neither movement has a purchase price, which is why the total cost further down is ₹0.00.
    addMovement("c1|tea", "Tea", "stock_in", 5, now, {{"supplier", "Leaf & Co"}});
    addMovement("c1|tea", "Tea", "stock_in", 2, now, {{"supplier", "Metro"}});
    auto& page = open<StockInReportPage>();
    generate(page);
    ASSERT_EQ(page.rows().size(), 2);

    // The blanks around the name and its lower case test the matching: the filter is trimmed,
    // still finds "Leaf & Co", and is shown in the letter case typed.
    QTest::keyClicks(page.supplierField(), "  leaf & co ");
    EXPECT_TRUE(page.filterLines().isEmpty()); // typed, not submitted
    QTest::keyClick(page.supplierField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    ASSERT_EQ(page.rows().size(), 1);
    EXPECT_EQ(page.filterLines(), (FilterLines{{"Supplier", "leaf & co"}}));
    EXPECT_EQ(page.printContent().summaryLines, QStringList{"Total Cost: ₹0.00"});

    // A supplier of blanks only counts as no filter, so submitting it brings both rows back.
    page.supplierField()->setText(QStringLiteral("   "));
    QTest::keyClick(page.supplierField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(page.rows().size(), 2);
    EXPECT_TRUE(page.filterLines().isEmpty());
}

TEST_F(InventoryPagesTest, HubListsNineRowsThatOpenTheirScreens) {
    auto& hub = open<InventoryReportsHubPage>();
    // Pairs the object name of each row in the hub with the route its press must open.
    const char* rows[][2] = {
        {"hubAddQuantityStockRow", AddQuantityStockPage::kRouteName},
        {"hubDashboardRow", InventoryDashboardPage::kRouteName},
        {"hubCurrentStockRow", CurrentStockReportPage::kRouteName},
        {"hubStockMovementRow", StockMovementReportPage::kRouteName},
        {"hubStockInRow", StockInReportPage::kRouteName},
        {"hubWastageRow", WastageReportPage::kRouteName},
        {"hubLowStockRow", LowStockReportPage::kRouteName},
        {"hubValuationRow", InventoryValuationPage::kRouteName},
        {"hubConsumptionRow", ItemConsumptionReportPage::kRouteName},
    };
    for (const auto& row : rows) {
        auto* button = hub.findChild<QAbstractButton*>(QString::fromLatin1(row[0]));
        ASSERT_TRUE(button) << row[0];
        button->click();
        EXPECT_EQ(ui::Navigator::root().currentRouteName(), QString::fromLatin1(row[1]));
        ui::Navigator::root().currentWidget()->findChild<QToolButton*>("backButton")->click();
        // Lets the event loop finish closing the screen before the route is checked. The next
        // round needs the hub on top again, and the hub reference stays usable because the hub
        // remains below the opened screen.
        velmora::testing::spinFor(5);
        EXPECT_EQ(ui::Navigator::root().currentRouteName(),
                  QString::fromLatin1(InventoryReportsHubPage::kRouteName));
    }
    EXPECT_EQ(hub.findChild<QLabel*>("hubNote")->text(),
              QString::fromUtf8(InventoryReportsHubPage::kNote));
}

} // namespace
} // namespace velmora::inventory
