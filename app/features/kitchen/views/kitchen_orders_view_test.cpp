/*
 * Drives the kitchen orders page as a user would see it and checks the widgets that come out. A
 * test usually builds orders in memory, hands the whole list to the view's controller with
 * handleOrders, lets the event loop run with settle, and then looks for cards, rows, badges and
 * buttons. Identity matters as much as content here: pointers taken before an update are compared
 * with those found after it, to tell a widget kept in place from one made anew. The dialog and
 * viewer tests also need a NavigatorHost on screen, and the priority tests read the result back
 * from the stored order.
 */
#include "app/features/kitchen/views/kitchen_orders_view.h"

#include "app/core/services/kitchen_settings.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/kitchen/widgets/kitchen_cross_table_pending_sheet.h"
#include "app/features/kitchen/widgets/kitchen_order_card.h"
#include "app/features/orders/controllers/table_item_selection_controller.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/orders/widgets/order_item_row.h"
#include "app/features/orders/widgets/table_item_selection_action_bar.h"
#include "app/features/zomato/testing/media_test_environment.h"
#include "app/features/zomato/widgets/zomato_order_card_body.h"
#include "platform/audio/testing/fake_bell_player.h"
#include "platform/testing/test_support.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Value;
using testing::runTask;
using testing::spinFor;

// Runs what waits for the next frame.
void settle() {
    // The later passes run what handlers of the first one posted, so a rebuild that is queued by a
    // change of orders is done before the test looks.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// An order of one Dal line in round 0. Every order made here has the same item, so the orders
// differ by id, name, quantity and served state alone.
TableOrder kitchenOrder(const QString& id, const QString& name, int qty = 1, bool served = false) {
    Map line{{"name", "Dal"}, {"qty", qty}, {"groupIndex", 0}, {"itemId", "dal"}};
    // The key is added only for a served line; a pending line is one without it.
    if (served) {
        line.insert("isServed", true);
    }
    return TableOrder::decode(id, {{"name", name}, {"items", Value(Array{Value(line)})}});
}

// Gives each test a fresh view, along with the stored orders and the session of the base fixture.
class KitchenOrdersViewTest : public testing::TablesTestFixture {
protected:
    // Tests that depend on the role set it first and then make a new view, so that the view starts
    // out with that role.
    void setRole(const QString& role) {
        UserProfile profile;
        profile.uid = "u1";
        profile.email = "cook@example.com";
        profile.role = role;
        m_env.session().profile.set(profile);
    }
    // The size is set before the rebuild, because the number of columns comes from the width.
    // Rebuilding directly means the cards are laid out for this width when settle returns, even if
    // the orders did not change.
    void show(int width) {
        view->resize(width, 800);
        view->show();
        view->rebuild();
        settle();
    }
    // Order "d1" ("Table 1", one line of Dal, revision 2) stored and on the board, in a window
    // that shows dialogs.
    void showOneStoredOrder(ui::NavigatorHost& host) {
        host.resize(1366, 800);
        host.show();
        // The order is stored first and then read back for the board, so that both hold the same
        // document and an action on the card finds its order in the store.
        putOrder("d1", {{"name", "Table 1"},
                        {"orderRevision", 2},
                        {"items", items({testing::TablesTestFixture::line("Dal", 0)})}});
        view->controller().handleOrders({TableOrder::decode("d1", order("d1"))});
        show(1366);
    }
    // Declared before the view, so the fake players are in place when the view is constructed and
    // outlive it: members are destroyed in reverse order.
    audio::testing::ScopedFakeBellPlayers bells;
    std::unique_ptr<KitchenOrdersView> view = std::make_unique<KitchenOrdersView>();
};

// The widths sit on the edges of the steps: 599 is still a narrow page with one column and the
// toggle, 600 already has two columns without it, and 601 has three. One view goes through all the
// widths, so each step is also a change from the layout before.
TEST_F(KitchenOrdersViewTest, ColumnsAndToggleByWidth) {
    view->controller().handleOrders({kitchenOrder("a", "Table 1"), kitchenOrder("b", "Table 2")});
    const struct {
        int width;
        int columns;
        bool list;
        bool toggle;
    } cases[] = {{599, 1, true, true},
                 {600, 2, false, false},
                 {601, 3, false, false},
                 {901, 4, false, false},
                 {1201, 5, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        show(c.width);
        EXPECT_EQ(view->columnCount(), c.columns);
        EXPECT_EQ(view->showsList(), c.list);
        EXPECT_EQ(view->findChild<QToolButton*>("kitchenLayoutToggle")->isVisible(), c.toggle);
    }
    // On a narrow page the toggle makes two columns and keeps the choice.
    show(420);
    // On a narrow page the list is what is shown first, so one click turns it off.
    view->findChild<QToolButton*>("kitchenLayoutToggle")->click();
    settle();
    EXPECT_EQ(view->columnCount(), 2);
    EXPECT_FALSE(view->showsList());
    // The fallback given here is false, so a true result can only come from a stored value.
    EXPECT_TRUE(
        settings::SettingsStore::instance().getBool("kitchen_mobile_orders_grid_layout", false));
}

// The controller gets complete lists, not changes. Telling which order is new or different is left
// to the code under test.
TEST_F(KitchenOrdersViewTest, OnlyChangedCardsAreRebuilt) {
    show(1366);
    view->controller().handleOrders(
        {kitchenOrder("a", "Table 1"), kitchenOrder("b", "Table 2"), kitchenOrder("c", "Table 3")});
    settle();
    ASSERT_EQ(view->cards().size(), 3);
    // Only the quantity of "b" differs from the list before, 1 against 3, so one card out of three
    // counts as built.
    view->controller().handleOrders({kitchenOrder("a", "Table 1"), kitchenOrder("b", "Table 2", 3),
                                     kitchenOrder("c", "Table 3")});
    settle();
    EXPECT_EQ(view->cards().size(), 3);
    EXPECT_EQ(view->cardsBuiltLastTime(), 1);
    // The changed card is drawn again in its place in the grid.
    ASSERT_EQ(view->cards()[1]->state().key(), "b");
    EXPECT_EQ(view->cards()[1]->state().table->rounds.first().items.first().quantity(), 3);
    // Two orders with the same name stay two cards.
    view->controller().handleOrders({kitchenOrder("a", "Table 1"), kitchenOrder("b", "Table 2", 3),
                                     kitchenOrder("c", "Table 3"), kitchenOrder("d", "Table 1")});
    settle();
    EXPECT_EQ(view->cards().size(), 4);
}

// Another order taking or serving an item changes the pending badge on every card showing it:
// the badges take the new number in place, and only the order that changed is drawn again.
TEST_F(KitchenOrdersViewTest, APendingCountChangeRenumbersTheBadgesInPlace) {
    // The kitchen's badge on order lines (what its binding installs).
    OrderItemRow::setPendingBadgeFactory([](int count, std::function<void()>, QWidget* parent) {
        return new KitchenCrossTablePendingBadge(count, parent);
    });
    // The callback holds this variable by reference, so a new value is seen the next time the view
    // asks for the count. Changing it alone tells the view nothing; the handleOrders call after it
    // does.
    int pendingDal = 3;
    view->setPendingCounts(
        [&pendingDal](const QString& name) { return name == "Dal" ? pendingDal : 0; },
        [](const QString&) {});
    show(1366);
    view->controller().handleOrders(
        {kitchenOrder("a", "Table 1"), kitchenOrder("b", "Table 2"), kitchenOrder("c", "Table 3")});
    settle();
    ASSERT_EQ(view->cards().size(), 3);
    // The badge shown on a card (a replaced row goes later).
    auto badgeOf = [](KitchenOrderCard* card) -> KitchenCrossTablePendingBadge* {
        for (auto* badge : card->findChildren<KitchenCrossTablePendingBadge*>()) {
            if (badge->isVisibleTo(card)) {
                return badge;
            }
        }
        return nullptr;
    };
    // QPointer turns null when its widget is deleted. That lets the checks below tell a badge that
    // lived through the update from a new one at the same address.
    QPointer<KitchenCrossTablePendingBadge> first = badgeOf(view->cards()[0]);
    QPointer<QWidget> firstRow = view->cards()[0]->findChild<QWidget*>("kitchenLine");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count(), 3);

    // The count drops from 3 to 2 while only "c" changes, by being served. Cards "a" and "b" have
    // unchanged orders and yet must show the new number.
    pendingDal = 2;
    view->controller().handleOrders({kitchenOrder("a", "Table 1"), kitchenOrder("b", "Table 2"),
                                     kitchenOrder("c", "Table 3", 1, true)});
    settle();
    // Only "c" is counted: giving a badge a new number does not count as building a card.
    EXPECT_EQ(view->cardsBuiltLastTime(), 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(badgeOf(view->cards()[0]), first.data());
    EXPECT_EQ(view->cards()[0]->findChild<QWidget*>("kitchenLine"), firstRow.data());
    EXPECT_EQ(first->count(), 2);
    EXPECT_EQ(badgeOf(view->cards()[1])->count(), 2);
    // The card's state has to follow the badge as well, not just the number on screen.
    EXPECT_EQ(view->cards()[0]->state().pendingCounts.value("Dal"), 2);

    // Pending on one order only: the badges go (their rows are drawn again).
    pendingDal = 1;
    // The quantity of "b" goes from 1 to 2, which makes this list differ from the one before.
    view->controller().handleOrders({kitchenOrder("a", "Table 1"), kitchenOrder("b", "Table 2", 2),
                                     kitchenOrder("c", "Table 3", 1, true)});
    settle();
    EXPECT_EQ(badgeOf(view->cards()[0]), nullptr);
    EXPECT_EQ(badgeOf(view->cards()[1]), nullptr);
    // The factory is set on the class and not on a view, so it would stay in force for later tests
    // if it were not cleared here.
    OrderItemRow::setPendingBadgeFactory({});
}

// An order of Dal and Rice in one round; `riceQty` and `riceServed` change the second line.
TableOrder twoLineOrder(int riceQty, bool riceServed, bool priority = false) {
    // The Dal line is the same in every call, so its row has no reason to be replaced.
    Map dal{{"name", "Dal"}, {"qty", 1}, {"groupIndex", 0}, {"itemId", "dal"}};
    Map rice{{"name", "Rice"}, {"qty", riceQty}, {"groupIndex", 0}, {"itemId", "rice"}};
    if (riceServed) {
        rice.insert("isServed", true);
    }
    Map data{{"name", "Table 5"}, {"items", Value(Array{Value(dal), Value(rice)})}};
    if (priority) {
        data.insert("kitchenPriority", true);
    }
    // The id is fixed, so calls with other arguments give later states of one and the same order.
    return TableOrder::decode("e", data);
}

// Takes one card through three updates, from the smallest to the largest: a single line, then the
// header and the place in the grid, then the number of lines. Each step compares with the widgets
// left by the step before.
TEST_F(KitchenOrdersViewTest, ChangedCardRedrawsOnlyWhatChanged) {
    show(1366);
    view->controller().handleOrders({kitchenOrder("a", "Table 1"), twoLineOrder(1, false)});
    settle();
    ASSERT_EQ(view->cards().size(), 2);
    QPointer<KitchenOrderCard> card = view->cards()[1];
    // Looks the rows up anew at each call and skips hidden ones, since a replaced row may stay a
    // child of the card for a while after it is taken out of view.
    auto rows = [&card] {
        QList<QWidget*> found;
        for (QWidget* row : card->findChildren<QWidget*>("kitchenLine")) {
            if (row->isVisible()) {
                found.append(row);
            }
        }
        return found;
    };
    auto visibleChild = [&card](const char* name) -> QWidget* {
        for (QWidget* child : card->findChildren<QWidget*>(name)) {
            if (child->isVisible()) {
                return child;
            }
        }
        return nullptr;
    };
    QPointer<QWidget> header = visibleChild("kitchenCardHeader");
    const QList<QWidget*> before = rows();
    ASSERT_EQ(before.size(), 2);
    QPointer<QWidget> dalRow = before[0];
    QPointer<QWidget> riceRow = before[1];
    // Height and geometry are copied as values now, because the row they come from is about to be
    // replaced.
    const int heightBefore = card->height();
    const QRect riceGeometry = riceRow->geometry();

    // Serving Rice replaces its row alone; the header and the Dal row stay.
    view->controller().handleOrders({kitchenOrder("a", "Table 1"), twoLineOrder(1, true)});
    settle();
    ASSERT_EQ(view->cards()[1], card.data());
    // The count includes a card that was updated in place: the card object is the same as before,
    // and still one is reported.
    EXPECT_EQ(view->cardsBuiltLastTime(), 1);
    EXPECT_EQ(visibleChild("kitchenCardHeader"), header.data());
    QList<QWidget*> after = rows();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], dalRow.data());
    EXPECT_NE(after[1], riceRow.data());
    EXPECT_TRUE(riceRow.isNull() || riceRow->isHidden()); // the old row is going
    // The new row carries the id of the line it stands for, worked out from the order id and the
    // item in the card's current state.
    EXPECT_EQ(after[1]->property("lineId").toString(),
              kitchen_board::lineId("e", card->state().table->rounds.first().items[1]));
    EXPECT_TRUE(card->state().table->rounds.first().items[1].isServed());
    EXPECT_EQ(card->height(), heightBefore);
    // The new row stands where the old one stood.
    EXPECT_EQ(after[1]->geometry(), riceGeometry);

    // Priority moves the order first and changes its header (ribbon in place of the serial
    // number); both cards keep their rows and the other one shows its new serial number.
    QPointer<KitchenOrderCard> other = view->cards()[0];
    QPointer<QWidget> otherRow = other->findChild<QWidget*>("kitchenLine");
    view->controller().handleOrders({kitchenOrder("a", "Table 1"), twoLineOrder(1, true, true)});
    settle();
    ASSERT_EQ(view->cards().size(), 2);
    ASSERT_EQ(view->cards()[0], card.data());
    ASSERT_EQ(view->cards()[1], other.data());
    ASSERT_NE(visibleChild("kitchenCardHeader"), nullptr);
    EXPECT_NE(visibleChild("kitchenCardHeader"), header.data());
    EXPECT_NE(visibleChild("kitchenPriorityRibbon"), nullptr);
    EXPECT_EQ(visibleChild("kitchenSerial"), nullptr);
    // The row served in the last step must be the very same widget, so the whole list is compared
    // and not just its length.
    EXPECT_EQ(rows(), after);
    EXPECT_FALSE(otherRow.isNull());
    auto* serial = other->findChild<QLabel*>("kitchenSerial");
    ASSERT_NE(serial, nullptr);
    // The priority order now takes the first place, so the card that was number 1 becomes number 2
    // without a new row.
    EXPECT_EQ(serial->text(), "2");

    // Another line changes what the card is made of: it is drawn again with three rows.
    Map data{{"name", "Table 5"},
             {"items", Value(Array{Value(Map{{"name", "Dal"}, {"qty", 1}, {"itemId", "dal"}}),
                                   Value(Map{{"name", "Rice"}, {"qty", 1}, {"itemId", "rice"}}),
                                   Value(Map{{"name", "Naan"}, {"qty", 2}, {"itemId", "naan"}})})}};
    // Measured again at this point and not taken from heightBefore, because the header has changed
    // since then.
    const int heightWithTwo = card->height();
    // This data has no priority key, so the order loses its priority in the same update that
    // brings the third line.
    view->controller().handleOrders({kitchenOrder("a", "Table 1"), TableOrder::decode("e", data)});
    settle();
    const QList<QWidget*> three = rows();
    ASSERT_EQ(three.size(), 3);
    // The card grows by the new row, the rows one below the other inside it.
    EXPECT_GT(card->height(), heightWithTwo);
    for (int i = 1; i < three.size(); ++i) {
        // QRect's bottom is top plus height minus one, so rows that touch pass this check: a row
        // at 0 with height 40 has its bottom at 39 and the next one starts at 40.
        EXPECT_GE(three[i]->geometry().top(), three[i - 1]->geometry().bottom());
        EXPECT_EQ(three[i]->height(), three[0]->height());
    }
    // A row's geometry is relative to its own parent, so its corner is mapped into the card before
    // the two are compared.
    const QRect last(three.last()->mapTo(card, QPoint(0, 0)), three.last()->size());
    EXPECT_TRUE(card->rect().contains(last));
}

TEST_F(KitchenOrdersViewTest, EmptyStatesAndServedTab) {
    show(1366);
    view->controller().handleOrders({});
    settle();
    EXPECT_EQ(view->emptyMessage(), "No orders found");
    // The setting is switched on before the served tab is chosen; switching it off at the end of
    // the test is what sends the controller back to all orders.
    runTask(KitchenSettings::setShowServeOrderScreen(true));
    // There is an order on the board but nothing in it is served, which leaves this tab empty with
    // a message of its own.
    view->controller().handleOrders({kitchenOrder("a", "Table 1")});
    view->controller().setOrderTab(KitchenTab::served);
    settle();
    EXPECT_EQ(view->emptyMessage(), "No served orders");
    // The same order, now served, fills the tab without the tab being chosen again.
    view->controller().handleOrders({kitchenOrder("a", "Table 1", 1, true)});
    settle();
    EXPECT_EQ(view->cards().size(), 1);
    runTask(KitchenSettings::setShowServeOrderScreen(false));
    EXPECT_EQ(view->controller().orderTab(), KitchenTab::allOrders);
}

// A delivery order made from a screenshot shows the screenshot (loaded from the media service)
// on its card, and a tap opens it in full; its long name is cut with an ellipsis at the header.
TEST_F(KitchenOrdersViewTest, DeliveryCardShowsItsScreenshotAndOpensTheViewer) {
    testing::MediaTestEnvironment media;
    // A plain picture is encoded to PNG in memory, so the test needs no image file on disk.
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x7D, 0x32));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    media.standIn().addFile({"f1", "/zomato-orders/default", "z1.png", "image/png", png});
    // Folder and file name have to match the file added above, or the card would ask for a picture
    // that the service does not hold.
    const QString url = media.standIn().urlEndpoint() + "/zomato-orders/default/z1.png";
    // The name is 69 characters long, 9 before the run of W, a wide letter, so it cannot fit the
    // header of a card in five columns.
    const QString name = "Zomato 1 " + QString(60, u'W');

    ui::NavigatorHost host;
    host.resize(1366, 800);
    host.show();
    // The order has no items at all; its source and the picture's address are enough to get a card
    // with a delivery body.
    view->controller().handleOrders(
        {TableOrder::decode("z1", {{"name", name}, {"source", "ZOMATO"}, {"screenshotUrl", url}})});
    show(1366);
    ASSERT_EQ(view->cards().size(), 1);
    KitchenOrderCard* card = view->cards().first();
    auto* body = card->findChild<ZomatoOrderCardBody*>();
    ASSERT_NE(body, nullptr);
    // The picture is loaded asynchronously, so the test waits for it instead of settling once.
    EXPECT_TRUE(testing::waitUntil([&] { return body->hasImage(); }));

    auto* title = card->findChild<ui::ElidedLabel*>("kitchenCardName");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fullText(), name);
    EXPECT_TRUE(title->text().endsWith(u'\u2026')) << title->text().toStdString();
    // An ellipsis alone does not prove that the text fits, so the drawn width is measured against
    // the label's inner width.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());

    auto* thumbnail = body->findChild<QLabel*>("zomatoScreenshot");
    ASSERT_NE(thumbnail, nullptr);
    QTest::mouseClick(thumbnail, Qt::LeftButton);
    EXPECT_TRUE(testing::waitUntil([] {
        QWidget* top = ui::Navigator::root().currentWidget();
        auto* heading = top ? top->findChild<QLabel*>("viewerTitle") : nullptr;
        return heading && heading->text() == "Zomato Order";
    }));
    // The root navigator is shared between tests. Clearing it closes the viewer while its host
    // still exists and leaves nothing open for the next test.
    ui::Navigator::root().clear();
    settle();
}

TEST_F(KitchenOrdersViewTest, DeleteOnTheSelectionBarOnlyForAdmins) {
    for (const QString role : {"Staff", "Admin"}) {
        SCOPED_TRACE(role.toStdString());
        setRole(role);
        // A new view for each role also starts with an empty selection, so nothing chosen in the
        // first pass carries over to the second.
        view = std::make_unique<KitchenOrdersView>();
        show(1366);
        view->controller().handleOrders({kitchenOrder("a", "Table 1")});
        settle();
        const TableGroup& round = view->controller().displayedRounds().first();
        // Lines are selected by a key made from the order's id and the item, the same for the
        // controller and the card's row.
        view->controller().selection().startSelection(
            TableItemKey::forLine(round.docId, round.items.first()));
        settle();
        auto* bar = view->cards().first()->findChild<TableItemSelectionActionBar*>();
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isVisible());
        // No delete button and a hidden one count alike, so the bar may leave it out or hide it
        // for other roles.
        EXPECT_EQ(bar->deleteButton() && bar->deleteButton()->isVisible(), role == "Admin");
    }
}

// Uses three lines with a long name in the middle, because that name would be the first to wrap if
// a check box took width from it.
TEST_F(KitchenOrdersViewTest, SelectingALineMovesNoRowAndTheBarSaysWhatItDoesAndHowMany) {
    setRole("Admin");
    view = std::make_unique<KitchenOrdersView>();
    show(1366);
    const QString longName = "Paneer Butter Masala with Garlic Naan and Jeera Rice (Full)";
    Array lines;
    for (const QString& name : {QString("Dal"), longName, QString("Lassi")}) {
        lines.append(
            Value(Map{{"name", name}, {"qty", 1}, {"groupIndex", 0}, {"itemId", name.toLower()}}));
    }
    view->controller().handleOrders(
        {TableOrder::decode("a", {{"name", "Table 1"}, {"items", Value(lines)}})});
    settle();
    KitchenOrderCard* card = view->cards().first();
    auto rowPlaces = [card] {
        QList<QRect> places;
        for (OrderItemRow* row : card->findChildren<OrderItemRow*>()) {
            auto* name = row->findChild<QWidget*>("itemName");
            // The name's place is taken in the card's coordinates. That shows both a row that
            // moved in the card and a name that was pushed aside within its row.
            places.append(QRect(name->mapTo(card, QPoint(0, 0)), name->size()));
        }
        return places;
    };
    const QList<QRect> before = rowPlaces();
    ASSERT_EQ(before.size(), 3);

    const TableGroup& round = view->controller().displayedRounds().first();
    view->controller().selection().startSelection(
        TableItemKey::forLine(round.docId, round.items.first()));
    settle();
    EXPECT_EQ(rowPlaces(), before) << "the check boxes neither push nor wrap the names";
    // Adds the last line to the first, so two of three lines are selected and both buttons have to
    // say 2.
    view->controller().selection().toggle(TableItemKey::forLine(round.docId, round.items.last()));
    settle();
    EXPECT_EQ(rowPlaces(), before);

    auto* bar = card->findChild<TableItemSelectionActionBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->mainButton()->text(), "Serve (2)");
    EXPECT_EQ(bar->deleteButton()->text(), "Delete (2)");
    // The button must be wider than its text, or the count at the end would be cut off.
    EXPECT_GT(bar->mainButton()->width(),
              bar->mainButton()->fontMetrics().horizontalAdvance("Serve (2)"));
}

TEST_F(KitchenOrdersViewTest, DoubleTapAsksThenSetsOrRemovesThePriority) {
    ui::NavigatorHost host;
    showOneStoredOrder(host);
    // Waits for the dialog and presses the named button. A failed ASSERT in here leaves only the
    // lambda, not the test that called it.
    auto answer = [](const char* button) {
        ASSERT_TRUE(testing::waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        QWidget* dialog = ui::Navigator::root().currentWidget();
        auto* pressed = dialog->findChild<QPushButton*>(button);
        ASSERT_TRUE(pressed);
        pressed->click();
    };
    KitchenOrderCard* card = view->cards().first();
    QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(20, 60));
    answer("cancelButton");
    // There is no event to wait for when nothing should happen, so the loop runs for a while to
    // let an unwanted write show up.
    spinFor(100);
    EXPECT_FALSE(order("d1").contains("kitchenPriority"));

    QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(20, 60));
    ASSERT_TRUE(testing::waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    EXPECT_EQ(ui::Navigator::root().currentWidget()->findChild<QLabel*>("dialogMessage")->text(),
              "Mark \"Table 1\" as priority for the kitchen?");
    answer("confirmButton");
    ASSERT_TRUE(testing::waitUntil([&] { return order("d1").contains("kitchenPriority"); }));
    // The revision is still the 2 it was stored with: marking an order as priority does not count
    // as a new revision.
    EXPECT_EQ(order("d1").value("orderRevision"), Value(2));
}

TEST_F(KitchenOrdersViewTest, TappingALineAsksNoPriorityButAHeldPressDoes) {
    ui::NavigatorHost host;
    showOneStoredOrder(host);
    KitchenOrderCard* card = view->cards().first();
    auto* row = card->findChild<OrderItemRow*>();
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // The wait is long so that a dialog opened late, by a timer started at the press, would still
    // be noticed.
    spinFor(900);
    EXPECT_FALSE(ui::Navigator::root().isDialogOpen());

    // The button stays down until the dialog is there, so it must open during the press and not on
    // release.
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 60));
    ASSERT_TRUE(testing::waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 60));
}

} // namespace
} // namespace velmora
