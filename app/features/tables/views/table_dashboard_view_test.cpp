/*
 * Drives the dashboard page end to end against an in-process store: a test writes order documents,
 * `sync` fetches them through the repository and hands them to the view's controller, and the
 * checks then read the cards, pills and sheets found by object name. No listener carries a write
 * to the page, so a change shows after the next `sync`. Widgets replaced during a redraw can
 * linger as children until their deferred deletion is delivered, which is why several tests flush
 * those events before searching. The sheet tests also push the view on the shared root navigator
 * and clear it at the end.
 */
#include "app/features/tables/views/table_dashboard_view.h"

#include "app/core/services/restaurant_session.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/orders/widgets/order_item_row.h"
#include "app/features/orders/widgets/table_item_selection_action_bar.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/widgets/order_card.h"
#include "app/styles/app_colors.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/testing/manual_timers.h"
#include "platform/ui/testing/window_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;
using testing::runTask;

// The rows of a card that show a check box.
int checkboxRows(const OrderCard* card) {
    // Visibility counts as well as the check box flag, and Qt reports a child of an unshown window
    // as invisible, so a view must be shown before this can return anything but 0.
    int shown = 0;
    for (const OrderItemRow* row : card->findChildren<OrderItemRow*>()) {
        shown += row->showsCheckbox() && row->isVisible() ? 1 : 0;
    }
    return shown;
}

class DashboardViewTest : public testing::TablesTestFixture {
protected:
    void putTable(const QString& id, const QString& name, const QList<docstore::Map>& orderLines,
                  qint64 created) {
        // Writing an id that was used before stands for an edit of that order, which is how the
        // tests below serve a line, add one or rename a table.
        putOrder(id, {{"name", name},
                      {"items", items(orderLines)},
                      {"createdAt", Value(Timestamp{created, 0})}});
    }
    void sync(TableDashboardView& view) {
        // The fetch is run to its result before the controller gets it, so callers can read the
        // cards right after this returns.
        view.controller().handleSnapshot(runTask(m_repository.fetchAllTablesFresh()));
    }
    static QStringList cardNames(const TableDashboardView& view) {
        QStringList names;
        for (OrderCard* card : view.cards()) {
            names.append(card->name());
        }
        return names;
    }
};

TEST_F(DashboardViewTest, ColumnsTabsAndTheAppBarFollowTheWidth) {
    // Creation times run against the expected card order (10, A, 2), so a board sorted by age
    // would be noticed.
    putTable("a", "Table 10", {line("Dal", 0)}, 1);
    putTable("b", "Table A", {}, 2);
    putTable("c", "Table 2", {}, 3);
    putTable("d", "Take Away 3", {line("Tea", 0)}, 4);
    TableDashboardView view;
    sync(view);
    // Each pair of neighbours straddles a limit: 600 is the last width with 2 columns and 601 the
    // first with 3, and likewise at 900/901 and 1200/1201.
    const QList<std::pair<int, int>> widths{{600, 2}, {601, 3},  {900, 3},
                                            {901, 4}, {1200, 4}, {1201, 5}};
    for (const auto& [width, columns] : widths) {
        // The view is still hidden here, and Qt holds back resize events until a widget is shown,
        // so `columnCount()` has to answer from the current width and not from a value stored by
        // `resizeEvent`.
        view.resize(width, 700);
        EXPECT_EQ(view.columnCount(), columns) << width;
    }
    view.resize(600, 700);
    view.show();
    EXPECT_TRUE(view.findChild<QToolButton*>("layoutToggle")->isVisible());
    EXPECT_FALSE(view.findChild<QLabel*>("countPill")->isVisible());
    view.resize(601, 700);
    EXPECT_FALSE(view.findChild<QToolButton*>("layoutToggle")->isVisible());
    // The take-away order is counted as an order, not as a table.
    EXPECT_EQ(view.findChild<QLabel*>("countPill")->text(), "3 tables \u00B7 1 order");

    view.findChild<QPushButton*>("tab_Tables")->click();
    // Numbers compare as numbers, so 2 comes before 10 although "10" sorts first as text; the name
    // without a number comes last.
    EXPECT_EQ(cardNames(view), (QStringList{"Table 2", "Table 10", "Table A"}));
    view.findChild<QPushButton*>("tab_TakeAway")->click();
    EXPECT_EQ(cardNames(view), QStringList{"Take Away 3"});
    EXPECT_EQ(view.findChild<QLabel*>("countPill")->text(), "1 order");
    view.findChild<QPushButton*>("tab_Zomato")->click();
    // With nothing to count the noun still follows the tab: the Zomato tab says orders, not
    // tables.
    EXPECT_EQ(view.findChild<QLabel*>("countPill")->text(), "0 orders");
    view.findChild<QPushButton*>("tab_Tables")->click();
    // The pill counts what passes both tab and filter: three tables shrink to the one selected,
    // which also brings the singular form.
    runTask(view.controller().updateFilter([](QSet<QString>& s) { s = {"Table 2"}; }));
    EXPECT_EQ(view.findChild<QLabel*>("countPill")->text(), "1 table");
}

// A paid order left open shows what its bill came to (a manual total, tax), not its lines' sum.
TEST_F(DashboardViewTest, APaidOrdersPillShowsItsBillTotal) {
    // The three candidate amounts differ on purpose: the two lines sum to 200, the subtotal is 310
    // and the total 340, so the pill's text tells which one was used.
    m_env.setDoc("restaurants/default/transactions/bill-1",
                 {{"billId", "BILL-20261219-0001"}, {"subtotal", 310}, {"total", 340}});
    putOrder("t1", {{"name", "Table 1"},
                    {"items", items({line("Dal", 0), line("Roti", 0)})},
                    {"isPaid", true},
                    {"lastTransactionId", "bill-1"},
                    {"createdAt", Value(Timestamp{1, 0})}});
    putTable("t2", "Table 2", {line("Dal", 0)}, 2);
    TableDashboardView view;
    view.resize(1200, 800);
    sync(view);
    ASSERT_EQ(view.cards().size(), 2);
    auto pillOf = [&](int i) {
        // Without this flush `findChild` could return the pill of the old header, which stays a
        // child of the card until it is deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // replaced headers
        return view.cards()[i]->findChild<QLabel*>("totalPill")->text();
    };
    // The total lives in a separate bill document, so the pill is polled instead of being read
    // once after the sync.
    EXPECT_TRUE(testing::waitUntil([&] { return pillOf(0) == "\u20B9340"; }))
        << pillOf(0).toStdString();
    EXPECT_EQ(pillOf(1), "\u20B9100");
    // Marked unpaid again: the lines' total.
    putOrder("t1", {{"name", "Table 1"},
                    {"items", items({line("Dal", 0), line("Roti", 0)})},
                    {"isPaid", false},
                    {"createdAt", Value(Timestamp{1, 0})}});
    // The rewritten order has no `lastTransactionId` either, so the pill must drop the 340 it
    // showed and return to 100 + 100 = 200.
    sync(view);
    EXPECT_EQ(pillOf(0), "\u20B9200");
}

// On the compact grid of a narrow page the name gives way: the badge, the total, the bill icon
// and the FUTURE pill of an admin's scheduled take-away order show whole.
TEST_F(DashboardViewTest, HeaderPillsShowWholeOnTheCompactGrid) {
    UserProfile profile;
    profile.uid = QStringLiteral("u1");
    profile.role = QStringLiteral("Admin");
    m_env.session().profile.set(profile);
    Map tea = line("Tea", 0);
    // Ten at 100 each make 1000, a four-digit total that widens the pill and leaves less room for
    // the other header parts.
    tea.insert("qty", 10);
    putOrder("f", {{"name", "Take Away 4"},
                   {"items", items({tea})},
                   {"isFutureOrder", true},
                   {"createdAt", Value(Timestamp{1, 0})}});
    // A page in the window, as the shell holds it (a window of its own keeps its minimum width).
    QWidget window;
    window.resize(420, 860);
    // The window on the stack is the parent and deletes the view, hence a plain reference to a
    // heap object and no delete here.
    auto& view = *new TableDashboardView(&window);
    view.setGeometry(0, 0, 420, 860);
    window.show();
    sync(view);
    // The page may come up as a list at this width; the toggle is clicked just in that case, since
    // an unconditional click could switch the grid off.
    if (view.showsList()) {
        view.findChild<QToolButton*>("layoutToggle")->click();
    }
    // Layout requests are posted events, so widths read before they are delivered would be those
    // from before the cards were laid out.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(view.cards().size(), 1);
    const OrderCard* card = view.cards().first();
    // Half of 420 is 210, so a narrower card proves that two columns are in use; a card in the
    // list would span the page.
    ASSERT_LT(card->width(), 210);
    auto* header = card->findChild<QWidget*>("cardHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>("totalPill")->text(), "\u20B91000");
    QList<QWidget*> parts{
        card->findChild<QLabel*>("takeAwayNumber"), card->findChild<QLabel*>("totalPill"),
        card->findChild<QToolButton*>("billButton"), card->findChild<QLabel*>("futurePill")};
    for (QWidget* part : parts) {
        ASSERT_NE(part, nullptr);
        SCOPED_TRACE(part->objectName().toStdString());
        // A part at least as wide as its size hint is not squeezed, and the check of its right
        // edge catches one that keeps its width by running out of the header.
        EXPECT_GE(part->width(), part->sizeHint().width());
        EXPECT_LE(part->geometry().right(), header->width());
    }
}

TEST_F(DashboardViewTest, EmptyStatesAndTheFilterMessage) {
    TableDashboardView view;
    view.resize(1000, 700);
    sync(view);
    // The label is looked up once and read again after later syncs, so it must survive rebuilds
    // with just its text changed.
    auto* message = view.findChild<QLabel*>("dashboardMessage");
    EXPECT_TRUE(message->text().contains("No tables yet"));
    // The hint names the button that adds tables, shown on the same page.
    EXPECT_TRUE(message->text().contains("Manage Tables")) << message->text().toStdString();
    EXPECT_FALSE(message->text().contains("Table tab"));
    EXPECT_EQ(view.findChild<QPushButton*>("manageTablesButton")->text(), "Manage Tables");

    putTable("a", "Table 1", {}, 1);
    putTable("b", "Take Away 2", {}, 2);
    sync(view);
    // The order on the take-away tab exists but is filtered out, which must give a different
    // message from a board with no orders at all.
    runTask(view.controller().updateFilter([](QSet<QString>& s) { s = {"Table 1"}; }));
    view.findChild<QPushButton*>("tab_TakeAway")->click();
    EXPECT_TRUE(message->text().contains("Your filter has no tables on this tab."));
    // The tooltip counts the names selected in the filter, not the cards shown: 1 here, while the
    // tab shows none.
    EXPECT_EQ(view.findChild<QToolButton*>("filterButton")->toolTip(),
              "Filter active (1 selected)");
    auto* clear = view.findChild<QPushButton*>("clearFilterButton");
    view.show();
    ASSERT_TRUE(clear->isVisible());
    clear->click();
    // An empty filter lets everything through, and clearing it leaves the tab alone, so the
    // take-away order appears and Table 1 does not.
    EXPECT_EQ(cardNames(view), QStringList{"Take Away 2"});
}

TEST_F(DashboardViewTest, FilterSheetOfManyOrdersScrollsAndKeepsItsButtonInView) {
    // Twenty-four rows are meant to be more than the sheet can hold, so that the last one has to
    // be scrolled to.
    for (int i = 1; i <= 24; ++i) {
        putTable(QStringLiteral("t%1").arg(i), QStringLiteral("Table %1").arg(i), {}, i);
    }
    putOrder("t2", {{"name", "Table 2"}, {"isPaid", true}, {"createdAt", Value(Timestamp{2, 0})}});
    ui::NavigatorHost host;
    host.resize(1000, 700);
    auto* view = new TableDashboardView;
    ui::Navigator::root().push({QStringLiteral("dashboard"), [view] { return view; }});
    host.show();
    sync(*view);
    view->showFilterSheet();
    auto* sheet = qobject_cast<ui::BottomSheet*>(ui::Navigator::root().currentWidget());
    ASSERT_NE(sheet, nullptr);
    // The panel moves to its place over time; measuring before it reaches `panelRect()` would give
    // a position on the way.
    ASSERT_TRUE(
        testing::waitUntil([sheet] { return sheet->panel()->geometry() == sheet->panelRect(); }));
    EXPECT_EQ(sheet->panel()->geometry().bottom(), host.rect().bottom()) << "rises from the edge";
    // 72 % of the 700 px host height is 504.
    EXPECT_EQ(sheet->panel()->height(), 504) << "opens at 72 % of the window";
    EXPECT_TRUE(sheet->options().draggable);

    auto* done = sheet->findChild<QPushButton*>("showTablesButton");
    ASSERT_NE(done, nullptr);
    // `geometry()` would be relative to the button's own parent, so the corner is mapped to the
    // host before it is compared with the host's rectangle.
    const QRect button(done->mapTo(&host, QPoint(0, 0)), done->size());
    EXPECT_TRUE(host.rect().contains(button)) << "the button is not cut off";
    const QList<QCheckBox*> rows = sheet->content()->findChildren<QCheckBox*>();
    ASSERT_EQ(rows.size(), 24);
    // A paid order's row says so in red under its name.
    const QList<QLabel*> paid = sheet->content()->findChildren<QLabel*>("paidSubtitle");
    ASSERT_EQ(paid.size(), 1);
    EXPECT_EQ(paid[0]->text(), "PAID");
    EXPECT_EQ(paid[0]->palette().color(QPalette::WindowText), AppColors::error);
    EXPECT_GT(paid[0]->mapTo(sheet, QPoint(0, 0)).y(), rows[1]->mapTo(sheet, QPoint(0, 0)).y());
    EXPECT_EQ(rows[1]->text(), "Table 2");
    sheet->scrollArea()->ensureWidgetVisible(rows.last());
    // Viewport coordinates already include the scroll offset, so containment here means the row is
    // in sight and not merely part of the scrolled content.
    const QRect last(rows.last()->mapTo(sheet->scrollArea()->viewport(), QPoint(0, 0)),
                     rows.last()->size());
    EXPECT_TRUE(sheet->scrollArea()->viewport()->rect().contains(last))
        << "the last row scrolls in";

    rows.last()->click();
    EXPECT_EQ(done->text(), "Show 1 selected");
    done->click();
    // Closing the sheet takes time as well; the dashboard is the current route again once it has
    // gone.
    EXPECT_TRUE(
        testing::waitUntil([] { return ui::Navigator::root().currentRouteName() == "dashboard"; }));
    EXPECT_EQ(cardNames(*view), QStringList{"Table 24"});
    // The root navigator is shared by the tests in this process, so a route left on it would still
    // be there for the next one.
    ui::Navigator::root().clear();
}

TEST_F(DashboardViewTest, TheBoardUnderAnOpenSheetIsDimmedAlsoWhenItsCardsAreRedrawn) {
    putTable("t1", "Table 1", {line("Butter Naan", 0)}, 1);
    putTable("t2", "Table 2", {}, 2);
    ui::NavigatorHost host;
    host.resize(1000, 700);
    auto* view = new TableDashboardView;
    ui::Navigator::root().push({QStringLiteral("dashboard"), [view] { return view; }});
    host.show();
    // The lightness of the shown window is sampled below, which needs the window to be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    sync(*view);
    ASSERT_FALSE(view->cards().isEmpty());
    OrderCard* card = view->cards().first();
    // A point inside the first card, left of where the sheet's panel rises.
    const QPoint spot = card->mapTo(&host, QPoint(12, card->height() - 12));
    const auto lightness = [&host, spot](const QImage& picture) {
        return QColor(picture.pixel(spot)).lightness();
    };
    int bright = 0;
    ASSERT_TRUE(ui::testing::waitForShownLightness(
        host, spot, [](int l) { return l > 200; }, &bright))
        << "a card's body is light";
    // `grab()` paints the widgets into a pixmap, apart from what the window shows, so each way of
    // looking gets its own bright value to compare with.
    const int rendered = lightness(host.grab().toImage());

    view->showFilterSheet();
    auto* sheet = qobject_cast<ui::BottomSheet*>(ui::Navigator::root().currentWidget());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(
        testing::waitUntil([sheet] { return sheet->panel()->geometry() == sheet->panelRect(); }));
    // The spot must lie beside the panel; under it, the sample would measure the panel's colour
    // and not the dimming.
    ASSERT_LT(spot.x(), sheet->panel()->geometry().left());
    // The limit is relative to the measured card: a lightness of 240 must fall below 160. As the
    // card was above 200, the limit is at least 134.
    const auto dimmed = [bright](int l) { return l < bright * 2 / 3; };
    int shown = 0;
    EXPECT_TRUE(ui::testing::waitForShownLightness(host, spot, dimmed, &shown)) << shown;
    EXPECT_LT(lightness(host.grab().toImage()), rendered * 2 / 3) << "rendered";

    // A change of the orders redraws the cards under the sheet; they stay behind the dimming.
    putTable("t1", "Table 1", {line("Butter Naan", 0), line("Dal", 0)}, 1);
    putTable("t3", "Table 3", {}, 3);
    sync(*view);
    // Cards whose order did not change would not repaint by themselves, so a repaint is requested
    // for all of them to test the stacking under the sheet.
    for (OrderCard* each : view->cards()) {
        each->update();
    }
    EXPECT_TRUE(ui::testing::waitForShownLightness(host, spot, dimmed, &shown))
        << shown << " after a redraw";
    EXPECT_LT(lightness(host.grab().toImage()), rendered * 2 / 3) << "rendered after a redraw";
    ui::Navigator::root().clear();
}

TEST_F(DashboardViewTest, OnlyTheChangedOrdersCardIsRebuilt) {
    for (int i = 1; i <= 6; ++i) {
        putTable(QString("t%1").arg(i), QString("Table %1").arg(i), {line("Dal", 0)}, i);
    }
    TableDashboardView view;
    view.resize(1200, 800);
    sync(view);
    EXPECT_EQ(view.cards().size(), 6);
    // Serving the line changes what the card shows but not its price, so the footer further down
    // still reads 1 item and 100.
    putTable("t3", "Table 3", {line("Dal", 0, true)}, 3);
    sync(view);
    EXPECT_EQ(view.cardsBuiltLastTime(), 1);
    // A snapshot that changes nothing shown rebuilds nothing.
    sync(view);
    // The count stays at 1 instead of falling to 0 because it describes the last rebuild that did
    // something; a sync without changes leaves it untouched.
    EXPECT_EQ(view.cardsBuiltLastTime(), 1);
    const auto* card = view.cards()[2];
    EXPECT_EQ(card->name(), "Table 3");
    EXPECT_EQ(card->findChild<QLabel*>("cardFooter")->text(), "1 item \u00B7 \u20B9100");
}

TEST_F(DashboardViewTest, ADoubleTapOnPaidAsksToMarkTheOrderUnpaid) {
    putOrder("t1", {{"name", "Table 1"},
                    {"items", items({line("Dal", 0)})},
                    {"isPaid", true},
                    {"lastTransactionId", "bill-1"},
                    {"createdAt", Value(Timestamp{1, 0})}});
    // Declared before the view, so it is destroyed after it and the callback below never holds a
    // dangling reference.
    QStringList asked;
    TableDashboardView view;
    // Replacing this hook records the request in place of opening a screen, and the document id
    // and name are joined so that one comparison checks both.
    view.controller().screens().reverseBilling = [&](QString docId, QString name) {
        asked.append(docId + "|" + name);
    };
    view.resize(1200, 800);
    view.show();
    sync(view);
    ASSERT_EQ(view.cards().size(), 1);
    auto* paid = view.cards()[0]->findChild<QLabel*>("paidPill");
    ASSERT_NE(paid, nullptr);
    QTest::mouseDClick(paid, Qt::LeftButton);
    EXPECT_TRUE(testing::waitUntil([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringList{"t1|Table 1"});
}

TEST_F(DashboardViewTest, ACardIsRedrawnInPlaceAndItsRowsFollowItsOwnSelection) {
    putTable("t1", "Table 1", {line("Dal", 0), line("Roti", 0), line("Tea", 0)}, 1);
    putTable("t2", "Table 2", {line("Lassi", 0)}, 2);
    TableDashboardView view;
    view.resize(1200, 800);
    view.show();
    sync(view);
    ASSERT_EQ(view.cards().size(), 2);
    // The pointers are kept to compare identity later: a card that was deleted and built again
    // with equal content would fail these checks.
    OrderCard* first = view.cards()[0];
    OrderCard* second = view.cards()[1];

    // A line served elsewhere: the same card, one row built anew.
    putTable("t1", "Table 1", {line("Dal", 0, true), line("Roti", 0), line("Tea", 0)}, 1);
    sync(view);
    EXPECT_EQ(view.cards()[0], first);
    EXPECT_EQ(view.cards()[1], second);
    EXPECT_EQ(view.cardsBuiltLastTime(), 1);
    EXPECT_EQ(first->rowsBuiltLastTime(), 1);

    // Tapping a line selects on that card only: its waiting lines show check boxes, the bar
    // shows; the other card is left alone.
    QList<OrderItemRow*> rows = first->findChildren<OrderItemRow*>();
    // Dal is served by now, so the tap has to go to a line that is still waiting.
    auto waiting = std::find_if(rows.begin(), rows.end(), [](auto* r) { return !r->isServed(); });
    ASSERT_NE(waiting, rows.end());
    (*waiting)->tap();
    // Roti and Tea get check boxes although one of them was tapped; the served Dal gets none.
    EXPECT_EQ(checkboxRows(first), 2);
    EXPECT_EQ(checkboxRows(second), 0);
    EXPECT_EQ(second->rowsBuiltLastTime(), 0);
    auto* bar = first->findChild<TableItemSelectionActionBar*>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // The selection belongs to the controller, and the card follows it at once, without a sync.
    view.controller().selection().cancel();
    EXPECT_EQ(checkboxRows(first), 0);
    EXPECT_FALSE(bar->isVisible());

    // A rename keeps the order's card.
    putTable("t2", "Table 7", {line("Lassi", 0)}, 2);
    sync(view);
    // The rename replaces header parts, and the old title must be gone before `cardTitle` is
    // looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(view.cards().size(), 2);
    EXPECT_EQ(view.cards()[1], second);
    EXPECT_EQ(second->name(), "Table 7");
    // The title is shortened for display while `name()` keeps the full "Table 7".
    EXPECT_EQ(second->findChild<QLabel*>("cardTitle")->text(), "T7");
}

TEST_F(DashboardViewTest, StaffLoseDeleteOnTheThirtySecondRedrawOnceTheEditLimitPassed) {
    testing::ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    // Set up before any view exists, so that the views' timers run on the manual clock and no real
    // time has to pass.
    ui::testing::ManualTimerBackend timers(clock);
    auto signInAs = [this](const QString& role, int limit) {
        UserProfile profile;
        profile.uid = QStringLiteral("u1");
        profile.role = role;
        m_env.session().profile.set(profile);
        Restaurant restaurant;
        restaurant.id = QStringLiteral("r1");
        restaurant.staffEditDeleteLimitMinutes = limit;
        m_env.session().currentRestaurant.set(restaurant);
    };
    // The redraw runs only for staff with a limit.
    const struct {
        const char* role;
        int limit;
        bool runs;
    } cases[] = {{"Staff", 10, true}, {"Staff", 0, false}, {"Admin", 10, false}};
    for (const auto& c : cases) {
        signInAs(c.role, c.limit);
        // A fresh view per case, because the signed-in role and limit are in the session before it
        // is built; a limit of 0 means no redraw even for staff.
        TableDashboardView view;
        EXPECT_EQ(view.controller().isStaffRefreshRunning(), c.runs) << c.role << c.limit;
    }

    // The loop ended signed in as Admin, so the staff role is restored before the view under test
    // is created.
    signInAs("Staff", 10);
    Map sent = line("Dal", 0);
    // 9 min 45 s is 585 s, 15 s short of the 600 s limit; the 30 s step below brings it to 615 s
    // and past it.
    sent.insert("addedAt", Value(Timestamp::fromDateTime(clock.now().addSecs(-9 * 60 - 45))));
    putTable("t1", "Table 1", {sent}, 1);
    TableDashboardView view;
    view.resize(1200, 800);
    view.show();
    sync(view);
    OrderCard* card = view.cards().first();
    card->findChild<OrderItemRow*>()->tap();
    auto* bar = card->findChild<TableItemSelectionActionBar*>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->deleteButton());

    // No order changes and no sync follows, so the timed redraw alone has to take the button away.
    clock.advanceSeconds(30); // 10 min 15 s after the round was sent
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Replaced or unused bars may still be children of the card; `isHidden()` sorts out those
    // hidden explicitly, and exactly one must remain.
    QList<TableItemSelectionActionBar*> bars;
    for (auto* b : card->findChildren<TableItemSelectionActionBar*>()) {
        if (!b->isHidden()) {
            bars.append(b);
        }
    }
    ASSERT_EQ(bars.size(), 1);
    EXPECT_FALSE(bars.first()->deleteButton());
    EXPECT_TRUE(bars.first()->isVisible()); // still selecting
}

} // namespace
} // namespace velmora
