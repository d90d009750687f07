/*
 * Runs the ordering screen and its cart as real widgets in a shown window, with clicks found by
 * object name and answers read back from the widgets. The fixture supplies a session, a navigator
 * and a menu, and its callbacks record what the screen confirms or deletes. A typical path is
 * open, tap tiles, answer a dialog, send from the cart, then check the recorded round and that the
 * page is gone. Work behind a click runs in coroutines, so the tests turn the event loop before
 * they look at results. Navigator, hand-off, billing hooks and registry are reached through static
 * calls, so state left in them would carry over between tests.
 */
#include "app/features/ordering/views/menu_page.h"

#include "app/core/services/menu_cache_service.h"
#include "app/core/testing/core_test_environment.h"
#include "app/core/widgets/editable_text_field.h"
#include "app/features/ordering/services/ordering_billing_hooks.h"
#include "app/features/ordering/services/round_hand_off.h"
#include "app/features/ordering/utils/menu_item_variants.h"
#include "app/features/ordering/views/cart_page.h"
#include "app/features/ordering/widgets/take_away_name_dialog.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/settings/settings_store.h"
#include "platform/testing/test_support.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/testing/manual_timers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using velmora::testing::runTask;
using velmora::testing::spinFor;
using velmora::testing::waitUntil;

// Builds one menu entry with ids derived from the names, so "Tea" in "Curries" gets itemId "i-Tea"
// and categoryId "c-Curries"; two entries with the same name would share an id. The qty of 1 does
// not count as picked: two taps on Tea later give "Tea x2", not x3.
Map cached(const QString& category, int categoryOrder, const QString& name, double price,
           int itemOrder) {
    return {{"category", category},
            {"categoryId", "c-" + category},
            {"categorySortOrder", categoryOrder},
            {"itemSortOrder", itemOrder},
            {"name", name},
            {"price", price},
            {"itemId", "i-" + name},
            {"inStock", true},
            {"qty", 1}};
}

// Covers the kinds of entry the screen treats differently. Dal is two entries that share one tile
// and differ by the portion in brackets, Chicken Wings is one entry with a variants array and its
// own price at 0, Soup is out of stock, and Tea and Lassi are plain.
QList<Map> demoMenu() {
    Map soup = cached("Curries", 1, "Soup", 90, 4);
    soup.insert("inStock", false);
    Map wings = cached("Starters", 2, "Chicken Wings", 0, 1);
    wings.insert("variants", Array{Map{{"label", "6 pcs"}, {"price", 190}},
                                   Map{{"label", "12 pcs"}, {"price", 350}}});
    // The category orders 1, 2 and 3 fix the indexes used with selectCategory: 0 is Curries, 1 is
    // Starters and 2 is Drinks.
    return {cached("Curries", 1, "Dal (Half)", 80, 1),
            cached("Curries", 1, "Dal (Full)", 150, 2),
            cached("Curries", 1, "Tea", 20, 3),
            soup,
            wings,
            cached("Drinks", 3, "Lassi", 60, 1)};
}

// A window with the root navigator and a real store; the ordering screen is opened over a
// dashboard placeholder as the dashboard opens it.
class MenuPageTest : public ::testing::Test {
protected:
    // The hand-off store is emptied before anything else so that a round kept by an earlier test
    // is not seen here. The session has its restaurant and profile before any page is opened.
    MenuPageTest() {
        RoundHandOff::clearForTesting();
        env.session().selectedRestaurantId = QStringLiteral("r1");
        signInAs("Admin", 0);
        host.resize(1200, 800);
        host.show();
        ui::Navigator::root().push({"dashboard", [] { return new QWidget; }});
    }
    // The body runs before the members are destroyed, so the pages are removed while env and host
    // still exist. The event loop turns once more for work they left queued, and the hand-off
    // store is emptied after that so nothing added late remains.
    ~MenuPageTest() override {
        TakeAwayNameDialog::setTimePickerForTesting(nullptr);
        ui::Navigator::root().clear();
        spinFor(5);
        RoundHandOff::clearForTesting();
    }

    // Sets the profile and the restaurant together, both for "r1", which is also the selected
    // restaurant. A test may call it again between two pages to change the role or the limit, as
    // the staff test does.
    void signInAs(const QString& role, int limitMinutes) {
        UserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = role;
        profile.restaurantId = QStringLiteral("r1");
        env.session().profile.set(profile);
        Restaurant restaurant;
        restaurant.id = QStringLiteral("r1");
        restaurant.staffEditDeleteLimitMinutes = limitMinutes;
        env.session().currentRestaurant.set(restaurant);
    }

    // The callbacks capture the fixture and write to its members, so a page must not outlive it.
    // The opening name is itself listed in namesInUse, next to "Take Away 2", which gives the
    // take-away test a name that is refused.
    MenuPage::Arguments arguments(const QString& name) {
        MenuPage::Arguments a;
        a.menuItems = demoMenu();
        a.tableName = name;
        a.namesInUse = {name, QStringLiteral("Take Away 2")};
        // The confirmation is a by-value parameter and so lives in the coroutine's frame, while
        // the captured this is read through the closure, which must exist as long as the body
        // runs.
        a.onConfirm = [this](OrderConfirmation c) -> QCoro::Task<void> {
            confirmed.push_back(c);
            co_return;
        };
        a.onDeleteTable = [this](QString n) -> QCoro::Task<void> {
            deleted.append(n);
            co_return;
        };
        return a;
    }

    // The factory captures locals by reference and the page is used right after the push, so this
    // relies on push running the factory before it returns. The navigator holds the page; a test
    // that expects it to close keeps the result in a QPointer, which turns null on deletion.
    MenuPage* open(MenuPage::Arguments a) {
        MenuPage* page = nullptr;
        ui::Navigator::root().push({"menu_page", [&] { return page = new MenuPage(a); }});
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return page;
    }

    // The ASSERT leaves this helper but not the calling test, so a missing button is reported and
    // the test goes on. The short spin after the click lets the handlers and coroutines it started
    // make progress.
    void click(QWidget* parent, const QString& name) {
        auto* button = parent->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        spinFor(5);
    }
    // Waits until a dialog is on top and returns it. After a timeout the failed expectation does
    // not stop the test, and whatever widget is current is returned.
    QWidget* dialog() {
        EXPECT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        return ui::Navigator::root().currentWidget();
    }

    // Declared first so that it is built before the host and destroyed after it.
    velmora::testing::CoreTestEnvironment env;
    ui::NavigatorHost host;
    // Rounds in the order they were confirmed; a size of 1 therefore also shows that a round was
    // not sent twice.
    std::vector<OrderConfirmation> confirmed;
    QStringList deleted;
};

// Opens the comment sheet of a cart line and types into it.
void runInBackgroundForTest(CartPage* cart, int index, const QString& text) {
    // The coroutine is started and not awaited, because it stays suspended while the sheet is
    // open. Cart and index are passed as parameters, not captured: the temporary closure is gone
    // at the end of this statement, while parameters are kept in the coroutine's frame. Saving or
    // closing the sheet is left to the caller.
    [](CartPage* c, int i) -> QCoro::Task<void> { co_await c->showCommentSheet(i); }(cart, index);
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    auto* field = ui::Navigator::root().currentWidget()->findChild<QPlainTextEdit*>("commentField");
    ASSERT_NE(field, nullptr);
    field->setPlainText(text);
}

// Turns lines into texts such as "Tea x3" in their given order, so a comparison checks names,
// quantities and sequence at once.
QStringList names(const QList<OrderLine>& lines) {
    QStringList out;
    for (const OrderLine& line : lines) {
        out.append(line.name() + " x" + QString::number(line.quantity()));
    }
    return out;
}

TEST_F(MenuPageTest, PickingEveryEntryKindSendsOneRoundAndCloses) {
    // Sending closes the page, so it is held in a QPointer that the last check can see turn null.
    QPointer<MenuPage> page = open(arguments("Table 4"));
    EXPECT_EQ(page->visibleCategories(), (QStringList{"Curries", "Starters", "Drinks"}));

    click(page, "menuTile:Tea");
    click(page, "menuTile:Tea");
    click(page, "menuTile:Dal");
    // A tile with several portions adds nothing by itself; the quantity goes to the size chosen in
    // the dialog, here the entry "Dal (Full)".
    click(dialog(), "sizeOption:Full");
    click(page, "menuTile:Soup"); // out of stock: refused with a message
    EXPECT_EQ(ui::MessageBar::currentMessage(), "This item is out of stock and cannot be added.");
    page->selectCategory(1);
    click(page, "menuTile:Chicken Wings");
    click(dialog(), "sizeOption:12 pcs");
    // Dal was tapped after Tea but comes first, because the lines follow the menu's order and not
    // the order of taps. The two taps on Tea make one line, and the refused Soup is absent.
    EXPECT_EQ(names(page->selectedItems()),
              (QStringList{"Dal (Full) x1", "Tea x2", "Chicken Wings (12 pcs) x1"}));

    // The cart's stepper and the menu keep the same quantities.
    CartPage* cart = page->cart();
    ASSERT_NE(cart, nullptr);
    cart->incrementQty(1);
    EXPECT_EQ(page->itemNamed("Tea")->value("qty").toInt(), 3);
    cart->decrementQty(0); // quantity 1: the line goes
    EXPECT_EQ(MenuItemVariants::totalQty(*page->itemNamed("Dal")), 0);

    click(cart, "sendToKitchenBar");
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].tableName, "Table 4");
    EXPECT_FALSE(confirmed[0].isPaid);
    EXPECT_EQ(names(confirmed[0].lines), (QStringList{"Tea x3", "Chicken Wings (12 pcs) x1"}));
    EXPECT_EQ(confirmed[0].lines[1].itemId(), "i-Chicken Wings");
    EXPECT_TRUE(waitUntil([&] { return page.isNull(); }));
}

TEST_F(MenuPageTest, AutomaticTakeAwayNameIsAskedOnceWithAFuturePickupTime) {
    // The clock is fixed before the page opens. At 18:20:30 the picked 19:00 is still ahead, so
    // the pickup falls on the same day, 2 May.
    velmora::testing::ManualClock clock(QDateTime(QDate(2024, 5, 2), QTime(18, 20, 30)));
    // Replaces the picker with one that answers 19:00 at once, so no picker has to be operated.
    // The fixture's destructor takes it out again.
    TakeAwayNameDialog::setTimePickerForTesting(
        [](QTime) -> QCoro::Task<std::optional<QTime>> { co_return QTime(19, 0); });
    QPointer<MenuPage> page = open(arguments("Take Away 3"));
    page->selectCategory(2);
    click(page, "menuTile:Lassi");
    click(page->cart(), "sendToKitchenBar");

    QWidget* details = dialog();
    auto* field = details->findChild<QLineEdit*>("orderNameField");
    // A refused name leaves the dialog open, which is why the same field can be filled again
    // below.
    field->setText("Take Away 2"); // in use
    click(details, "continueButton");
    EXPECT_EQ(details->findChild<QLabel*>("orderNameError")->text(), "This name is already in use");
    field->setText("  Mirel ");
    // Switching on asks the picker straight away; the spin lets its answer reach the time field.
    // The spaces around "Mirel" are gone in the confirmed name.
    details->findChild<QAbstractButton*>("futureOrderSwitch")->setChecked(true);
    spinFor(5);
    EXPECT_EQ(details->findChild<QLineEdit*>("pickupTimeField")->text(), "07:00 PM");
    click(details, "continueButton");

    ASSERT_TRUE(waitUntil([&] { return confirmed.size() == 1; }));
    EXPECT_EQ(confirmed[0].tableName, "Mirel");
    EXPECT_EQ(confirmed[0].isFutureOrder, true);
    EXPECT_EQ(confirmed[0].scheduledAt, QDateTime(QDate(2024, 5, 2), QTime(19, 0)));
    EXPECT_TRUE(waitUntil([&] { return page.isNull(); }));
}

// The rule takes only its three arguments, so it is checked as a table without opening a page. It
// asks when the name is not yet confirmed, the opening name is an automatic "Take Away" one in any
// letter case, and the field still holds that name or is empty. "Take Away 3" changed to "Mirel"
// gives no prompt, but changed to "" it does.
TEST_F(MenuPageTest, TakeAwayPromptRule) {
    struct Case {
        bool confirmed;
        const char* opening;
        const char* field;
        bool prompt;
    };
    const Case cases[] = {
        {false, "Take Away 3", "Take Away 3", true}, {false, "Take Away 7", "Take Away 7", true},
        {false, "Take Away 3", "Mirel", false},      {false, "Take Away 4", "Take Away 4", true},
        {false, "take away 5", "take away 5", true}, {false, "Table 4", "Table 4", false},
        {false, "table 4", "table 4", false},        {false, "Take Away 3", "", true},
        {true, "Take Away 3", "Take Away 3", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CartPage::needsTakeAwayNamePrompt(c.confirmed, c.opening, c.field), c.prompt)
            << c.opening << " / " << c.field;
    }
}

TEST_F(MenuPageTest, AFailedRoundWriteIsReportedAndRetriedUntilStored) {
    int attempts = 0;
    MenuPage::Arguments a = arguments("Table 9");
    a.onConfirm = [this, &attempts](OrderConfirmation c) -> QCoro::Task<void> {
        // The first attempt throws before anything is written and the second one stores the
        // document, so the stored document can only come from the retry.
        if (++attempts == 1) {
            throw AppError(QStringLiteral("The server is not reachable."));
        }
        const Map doc{{"name", c.tableName}, {"items", encodeStoredLines(c.lines)}};
        co_await env.db().doc(QStringLiteral("restaurants/r1/tables/t9")).set(doc);
    };
    QPointer<MenuPage> page = open(a);
    click(page, "menuTile:Tea");
    click(page->cart(), "sendToKitchenBar");
    ASSERT_TRUE(waitUntil([&] { return attempts == 1; }));
    // This is the state between failure and retry: the round waits under its table name while the
    // document does not exist yet. Without the kept round the bar would have nothing to send.
    EXPECT_EQ(RoundHandOff::pending("Table 9").size(), 1);
    EXPECT_TRUE(ui::MessageBar::currentMessage().contains("The server is not reachable."));
    EXPECT_FALSE(env.exists("restaurants/r1/tables/t9"));

    // The bar's "Retry" sends the kept round again.
    QWidget* bar = ui::MessageBar::current();
    ASSERT_NE(bar, nullptr);
    QPushButton* retry = ui::MessageBar::currentAction();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "Retry");
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return env.exists("restaurants/r1/tables/t9"); }));
    // The stored order has the one Tea line, and the pending list is empty again, so a later
    // hand-off for this table does not repeat the round.
    EXPECT_EQ(env.getDoc("restaurants/r1/tables/t9").value("items").toArray().size(), 1);
    EXPECT_TRUE(RoundHandOff::pending("Table 9").isEmpty());
}

TEST_F(MenuPageTest, AnEmptiedOrderNameIsRefusedAndTheOldNameKept) {
    MenuPage* page = open(arguments("Table 4"));
    auto* title = page->findChild<EditableTextField*>("orderNameTitle");
    ASSERT_NE(title, nullptr);
    // The first toggle starts the edit and the next one ends it. The name is checked when the edit
    // ends, so the empty text is allowed in between and then replaced by "Table 4".
    title->toggle();
    title->field()->clear();
    page->tableNameController()->setText(QString());
    title->toggle();
    EXPECT_EQ(page->tableNameController()->text(), "Table 4");
    EXPECT_EQ(page->orderName(), "Table 4");

    // An accepted name becomes the one that a later emptied edit falls back to.
    title->toggle();
    page->tableNameController()->setText("Mirel");
    title->toggle();
    EXPECT_EQ(page->orderName(), "Mirel");

    // The same in the cart's title: typing, emptying and ending the edit keeps "Mirel".
    page->addOne("Tea");
    auto* cartTitle = page->cart()->findChild<EditableTextField*>("cartOrderName");
    ASSERT_NE(cartTitle, nullptr);
    cartTitle->toggle();
    // The passing "M" must not become the fallback name. Ending on an empty text brings back
    // "Mirel", the name from before this edit.
    page->tableNameController()->setText("M");
    page->tableNameController()->setText("");
    cartTitle->toggle();
    EXPECT_EQ(page->tableNameController()->text(), "Mirel");
    EXPECT_EQ(page->findChild<QToolButton*>("deleteAction")->toolTip(), "Delete order");
}

TEST_F(MenuPageTest, StaffLoseClearTableWhenTheLimitRunsOut) {
    velmora::testing::ManualClock clock(QDateTime(QDate(2024, 5, 2), QTime(12, 0)));
    // The timers run on the manual clock, so moving the clock also fires those that are due. Both
    // are set up before the page opens so that its refresh timer is created on this backend.
    ui::testing::ManualTimerBackend timers(clock);
    signInAs("Staff", 10);
    MenuPage::Arguments a = arguments("Table 4");
    a.pastItems = {OrderLine(Map{{"name", "Tea"}, {"qty", 1}, {"price", 20}})};
    // The order is 9 minutes 45 seconds old against a limit of 10 minutes. The 30 seconds added
    // below make it 10:15, past the limit.
    a.orderTime = Timestamp::fromDateTime(clock.now().addSecs(-9 * 60 - 45));
    MenuPage* page = open(a);
    auto* action = page->findChild<QToolButton*>("deleteAction");
    EXPECT_TRUE(page->hasStaffRefreshTimer());
    EXPECT_FALSE(action->isHidden());
    EXPECT_EQ(action->toolTip(), "Clear table");
    EXPECT_FALSE(page->findChild<QPushButton*>("billingAction")->isVisible()); // admins only
    clock.advanceSeconds(30); // redrawn without any input
    EXPECT_TRUE(action->isHidden());

    ui::Navigator::root().back();
    // With a limit of 0 staff may not delete even an empty take-away order that the opener allows
    // to be deleted; an admin may, as the cart remarks test shows. No refresh timer is needed,
    // because there is no moment at which the button would change.
    signInAs("Staff", 0);
    MenuPage::Arguments empty = arguments("Take Away 5");
    empty.allowDeleteEmptyTakeAway = true;
    MenuPage* fresh = open(empty);
    EXPECT_FALSE(fresh->canDeleteTable());
    EXPECT_FALSE(fresh->hasStaffRefreshTimer());
}

TEST_F(MenuPageTest, AdminClearsATableAndBillsFromTheMergedLines) {
    MenuPage::Arguments a = arguments("Table 4");
    // The sent Tea has the menu entry's name, category and price. The new Tea joins it in one
    // billable line of 2 + 1 = 3, and the remark of the sent line is kept.
    a.pastItems = {OrderLine(Map{{"name", "Tea"},
                                 {"categoryId", "c-Curries"},
                                 {"qty", 2},
                                 {"price", 20},
                                 {"remarks", "less sugar"}})};
    QPointer<MenuPage> page = open(a);
    EXPECT_TRUE(page->canGenerateBill());
    click(page, "menuTile:Tea");
    const QList<OrderLine> billable = page->cart()->allBillableItems();
    ASSERT_EQ(billable.size(), 1);
    EXPECT_EQ(billable[0].quantity(), 3);
    EXPECT_EQ(billable[0].remarks(), "less sugar");

    click(page, "deleteAction");
    QWidget* confirm = dialog();
    EXPECT_TRUE(
        confirm->findChild<QLabel*>("dialogMessage")
            ->text()
            .contains("All items on \"Table 4\" will be removed. No bill will be created."));
    // The confirmation calls the delete callback with the table's name and closes the page, so the
    // recorded name is read once the page is gone.
    click(confirm, "confirmButton");
    ASSERT_TRUE(waitUntil([&] { return page.isNull(); }));
    EXPECT_EQ(deleted, QStringList{"Table 4"});
}

TEST_F(MenuPageTest, CategoryFilterIsStoredPerDeviceAndLimitsSearch) {
    MenuPage* page = open(arguments("Table 4"));
    // "Gone" is not a category of this menu. It may be saved, but the reopened page shows only the
    // chosen names that exist, here Drinks.
    page->setCategoryFilter(false, {"Drinks", "Gone"});
    page->saveSelectedCategories();
    ui::Navigator::root().back();

    MenuPage* reopened = open(arguments("Table 5"));
    EXPECT_FALSE(reopened->showAllCategories());
    EXPECT_EQ(reopened->visibleCategories(), QStringList{"Drinks"});
    reopened->setSearching(true);
    reopened->setSearchQuery("LA"); // finds Lassi, not Dal in an unselected category
    QStringList hits;
    for (const Map& item : reopened->searchResults()) {
        hits.append(MenuItemVariants::displayName(item));
    }
    EXPECT_EQ(hits, QStringList{"Lassi"});
    // With all categories on, a search also matches variant labels. "12 pcs" returns the wings
    // once, as their main entry, not once for each variant.
    reopened->setCategoryFilter(true, {});
    reopened->setSearchQuery("12 pcs"); // a variant entry's name
    ASSERT_EQ(reopened->searchResults().size(), 1);
    EXPECT_EQ(MenuItemVariants::displayName(reopened->searchResults()[0]), "Chicken Wings");

    reopened->setSearching(false);
    // Choosing no category shows the message on the open page but does not carry over: the next
    // page starts with all three categories, so nobody is left with an empty menu after reopening.
    reopened->setCategoryFilter(false, {});
    reopened->saveSelectedCategories();
    spinFor(5);
    EXPECT_EQ(reopened->findChild<QLabel*>("menuMessage")->text(), "No categories selected.");
    ui::Navigator::root().back();
    EXPECT_EQ(open(arguments("Table 6"))->visibleCategories().size(), 3);
}

TEST_F(MenuPageTest, SelectionModeReturnsThePickedLines) {
    MenuPage::Arguments a = arguments("Table 4");
    a.selectionMode = true;
    // The given line has a quantity but no price. The total takes the menu's 80 for Dal (Half), so
    // 2 × 80 gives ₹160.00.
    a.orderItems = {OrderLine(Map{{"name", "Dal (Half)"}, {"qty", 2}})};
    // The outer optional is filled when the page has returned and the inner one holds what it
    // returned. This tells a page that is still open from one that ended without lines.
    std::optional<std::optional<QList<OrderLine>>> result;
    // The arguments are copied into the coroutine's frame because the closure ends with this
    // statement. The result is written through a pointer to a local, so it has to stay alive until
    // the page has returned.
    [](MenuPage::Arguments args, auto* out) -> QCoro::Task<void> {
        *out = co_await MenuPage::open(std::move(args));
    }(a, &result);
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().currentRouteName() == "menu_page"; }));
    // The page was created inside MenuPage::open, so it is taken from the navigator once its route
    // is on top.
    auto* page = qobject_cast<MenuPage*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->cart(), nullptr);
    EXPECT_FALSE(page->canDeleteTable());
    auto* bar = page->findChild<QPushButton*>("selectionTotalBar");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(page->findChild<QLabel*>("selectionTotal")->text(),
              QStringLiteral("2 items | ₹160.00"));
    click(page, "selectionTotalBar");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(names(**result), QStringList{"Dal (Half) x2"});
}

TEST_F(MenuPageTest, MenuFromTheDeviceCacheKeepsPickedPortionsAcrossARefresh) {
    env.setDoc("restaurants/r1/menus/c1", {{"name", "Curries"}, {"sortOrder", 1}});
    // The half and full prices of this one document become two entries, "Dal (Half)" and "Dal
    // (Full)", which are the names used with addOne below.
    env.setDoc("restaurants/r1/menus/c1/items/i1",
               {{"name", "Dal"}, {"halfPrice", 80}, {"fullPrice", 150}, {"sortOrder", 1}});
    ui::Registry::lazyPut<MenuCacheService>([] { return std::make_unique<MenuCacheService>(); },
                                            ui::LazyKind::reCreatable, ui::Lifetime::longLived);
    // The cache is filled before the page opens, so the page finds a menu there and does not fall
    // back to the opener's list.
    runTask(ui::Registry::find<MenuCacheService>().refreshFromNetwork());

    int reloads = 0;
    MenuPage::Arguments a = arguments("Table 4");
    a.menuItems = {cached("Opener", 1, "Only in the opener's list", 10, 1)};
    a.onMenuReload = [&reloads] { ++reloads; };
    QPointer<MenuPage> page = open(a);
    EXPECT_EQ(page->visibleCategories(), QStringList{"Curries"}); // the cache, not the opener's
    page->addOne("Dal (Half)");
    page->addOne("Dal (Full)");
    page->addOne("Dal (Full)");

    // Another device adds an item; the refresh keeps both portions' quantities.
    env.setDoc("restaurants/r1/menus/c1/items/i2",
               {{"name", "Tea"}, {"price", 20}, {"sortOrder", 2}});
    runTask(page->refreshMenuFromNetwork());
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Menu refreshed from server");
    EXPECT_FALSE(page->isRefreshing());
    // At least one call is required, not an exact number, since the opener only has to learn that
    // the menu changed.
    EXPECT_GE(reloads, 1);
    EXPECT_TRUE(page->itemNamed("Tea").has_value());
    EXPECT_EQ(names(page->selectedItems()), (QStringList{"Dal (Half) x1", "Dal (Full) x2"}));
    // Taken out again so that pages opened later use the list passed by their opener.
    ui::Registry::remove<MenuCacheService>();
}

TEST_F(MenuPageTest, CartRemarksPastLinesAndBillingOffers) {
    MenuPage::Arguments a = arguments("Take Away 3");
    a.billFromCart = true;
    a.allowDeleteEmptyTakeAway = true;
    QPointer<MenuPage> page = open(a);
    EXPECT_FALSE(page->canGenerateBill()); // billing is offered in the cart instead
    EXPECT_TRUE(page->canDeleteTable());   // an empty new take-away order
    EXPECT_EQ(page->findChild<QToolButton*>("deleteAction")->toolTip(), "Delete order");
    click(page, "menuTile:Tea");
    CartPage* cart = page->cart();
    EXPECT_TRUE(cart->findChild<QPushButton*>("cartBillingButton")->isVisible());

    // A remark saved with "Save Comment" survives the rebuild; one only typed does not.
    runInBackgroundForTest(cart, 0, "  less sugar ");
    click(dialog(), "saveCommentButton");
    EXPECT_EQ(page->itemNamed("Tea")->value("remarks").toString(), "less sugar");
    click(page, "menuTile:Tea");
    EXPECT_EQ(cart->remarkTexts().value(0), "less sugar");
    runInBackgroundForTest(cart, 0, "typed only");
    ui::Navigator::root().back(); // the sheet closed without saving
    spinFor(5);
    click(page, "menuTile:Tea");
    EXPECT_EQ(cart->remarkTexts().value(0), "less sugar");

    // Spaces only: no remark at all.
    runInBackgroundForTest(cart, 0, "   ");
    click(dialog(), "saveCommentButton");
    EXPECT_TRUE(cart->findChildren<QLabel*>("cartLineRemark").isEmpty());
    page->tableNameController()->setText("Mirel"); // a chosen name: no prompt
    click(cart, "sendToKitchenBar");
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].tableName, "Mirel");
    // A line without a remark has no "remarks" field at all, not one with an empty text.
    EXPECT_FALSE(confirmed[0].lines.value(0).fields().contains("remarks"));
}

TEST_F(MenuPageTest, TappingDeepInALongListKeepsItInView) {
    MenuPage::Arguments a = arguments("Table 4");
    a.menuItems.clear();
    // Sixty entries in one category make the list taller than the window. The check on the maximum
    // matters: without a scroll range both offsets would be 0 and the comparison would prove
    // nothing.
    for (int i = 0; i < 60; ++i) {
        a.menuItems.append(cached("Snacks", 1, QStringLiteral("Snack %1").arg(i), 30, i));
    }
    MenuPage* page = open(a);
    spinFor(20);
    auto* list = page->findChild<QScrollArea*>("itemList");
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const int offset = bar->value();
    click(page, "menuTile:Snack 59");
    spinFor(20);
    EXPECT_EQ(page->itemNamed("Snack 59")->value("qty").toInt(), 1);
    EXPECT_EQ(list->verticalScrollBar()->value(), offset);
}

TEST_F(MenuPageTest, CartBillingHandsTheMergedLinesToTheBillingFlowAndTheBillBack) {
    OrderingBillingHooks& hooks = OrderingBillingHooks::instance();
    // The hooks are one shared object and the replacement refers to locals of this test, so the
    // former hooks are copied here and put back at the end.
    const OrderingBillingHooks saved = hooks;
    QList<OrderLine> billedLines;
    std::optional<QString> billedDocId;
    QList<OrderLine> seenLines;
    bool finished = false;
    // Stands in for the billing flow: it notes the request, submits the round under a transaction
    // id and returns a function for the cart to call afterwards. Because the submit is awaited
    // first, the round is already recorded when finished becomes true.
    hooks.runCartBilling = [&](OrderingBillingHooks::CartBillingRequest request)
        -> QCoro::Task<std::optional<std::function<void()>>> {
        billedLines = request.lines;
        billedDocId = request.orderDocId;
        seenLines = request.storedLinesSeen;
        const QString transactionId = QStringLiteral("tx-42");
        co_await request.submit(request.lines, transactionId);
        std::function<void()> finish = [&finished] { finished = true; };
        co_return finish;
    };
    MenuPage::Arguments a = arguments("Table 8");
    a.billFromCart = true;
    QPointer<MenuPage> page = open(a);
    click(page, "menuTile:Tea");
    click(page, "menuTile:Tea");
    click(page->cart(), "cartBillingButton");
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(names(billedLines), QStringList{"Tea x2"});
    // This order has neither a document id nor sent lines, so the request carries no id and an
    // empty list of seen lines.
    EXPECT_EQ(billedDocId, std::nullopt);
    EXPECT_TRUE(seenLines.isEmpty());
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_TRUE(confirmed[0].fromBilling);
    EXPECT_EQ(confirmed[0].transactionId, QStringLiteral("tx-42"));
    EXPECT_EQ(confirmed[0].tableName, "Table 8");
    hooks = saved;
}

TEST_F(MenuPageTest, CartBillingPassesTheOrdersIdAndTheSentLinesItShows) {
    OrderingBillingHooks& hooks = OrderingBillingHooks::instance();
    const OrderingBillingHooks saved = hooks;
    std::optional<OrderingBillingHooks::CartBillingRequest> seen;
    hooks.runCartBilling = [&](OrderingBillingHooks::CartBillingRequest request)
        -> QCoro::Task<std::optional<std::function<void()>>> {
        seen = request;
        // Returning no function ends the flow without a bill. Nothing is submitted, so only the
        // request is checked.
        co_return std::nullopt;
    };
    MenuPage::Arguments a = arguments("Table 8");
    a.billFromCart = true;
    a.orderDocId = QStringLiteral("order-8");
    a.pastItems = {OrderLine(Map{{"name", "Lassi"}, {"qty", 1}, {"price", 60}})};
    QPointer<MenuPage> page = open(a);
    click(page, "menuTile:Tea");
    click(page->cart(), "cartBillingButton");
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
    // Sent lines come before new ones: Lassi leads although the menu lists Tea first. The list of
    // seen lines holds just the sent Lassi, which keeps what was already stored apart from what is
    // new.
    EXPECT_EQ(names(seen->lines), (QStringList{"Lassi x1", "Tea x1"}));
    EXPECT_EQ(seen->orderDocId, "order-8");
    EXPECT_EQ(names(seen->storedLinesSeen), QStringList{"Lassi x1"});
    EXPECT_EQ(seen->tableName, "Table 8");
    hooks = saved;
}

TEST_F(MenuPageTest, PastLinesOnlyShowTheHintAndNoSendBar) {
    MenuPage::Arguments a = arguments("Table 2");
    a.pastItems = {OrderLine(Map{{"name", "Tea"}, {"qty", 2}, {"price", 20}}),
                   OrderLine(Map{{"name", "Lassi"}, {"qty", 1}, {"price", 60}})};
    MenuPage* page = open(a);
    CartPage* cart = page->cart();
    ASSERT_NE(cart, nullptr);
    EXPECT_TRUE(cart->findChild<QLabel*>("addMoreHint")->isVisible());
    EXPECT_FALSE(cart->findChild<QPushButton*>("sendToKitchenBar")->isVisible());
    // The two lines have 2 + 1 = 3 pieces and cost 2 × 20 + 60 = 100. With no new line there is
    // nothing to send, so the send bar stays hidden.
    EXPECT_EQ(cart->findChild<QLabel*>("pastSummary")->text(),
              QStringLiteral("2 items · 3 qty · ₹100"));
    EXPECT_TRUE(page->canGenerateBill());
    EXPECT_TRUE(page->findChild<QPushButton*>("billingAction")->isVisible());
}

TEST_F(MenuPageTest, CartBillingButtonStaysAboveTheSendBar) {
    // Filled before it is first shown (an order opened with lines), and the send bar appearing
    // with the first new line of an order that only had sent lines.
    const OrderLine tea(cached("Curries", 1, "Tea", 20, 3));
    struct Case {
        const char* name;
        QList<OrderLine> before;
        QList<OrderLine> after;
    };
    const std::vector<Case> cases = {{"filled before shown", {tea}, {}},
                                     {"first new line after shown", {}, {tea}}};
    for (const Case& c : cases) {
        // The cart is built directly, without page or navigator, so that its inputs can be set
        // before or after the first show. The sent tea is there in both cases; only the new line
        // arrives at a different time.
        CartPage::Arguments a;
        a.tableName = QStringLiteral("Table 4");
        a.showBilling = true;
        a.pastItems = {tea};
        a.cartItems = c.before;
        CartPage cart(a);
        cart.resize(420, 700);
        cart.show();
        spinFor(5);
        if (!c.after.isEmpty()) {
            a.cartItems = c.after;
            cart.setInputs(a);
            spinFor(5);
        }
        auto* billing = cart.findChild<QPushButton*>("cartBillingButton");
        auto* bar = cart.findChild<QPushButton*>("sendToKitchenBar");
        ASSERT_TRUE(billing->isVisible()) << c.name;
        ASSERT_TRUE(bar->isVisible()) << c.name;
        // geometry() is relative to the parent, so the comparison needs both buttons in the same
        // one. The strict order also rules out an overlap.
        EXPECT_LT(billing->geometry().bottom(), bar->geometry().top()) << c.name;
    }
}

} // namespace
} // namespace velmora
