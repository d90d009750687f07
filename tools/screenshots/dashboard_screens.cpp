// The tables dashboard: the board wide and narrow, each tab, the empty states, cards in their
// states (paid, future, blinking, selecting), the filter sheet, the switcher and the completion
// dialog.
#include "app/core/services/restaurant_session.h"
#include "app/features/orders/services/round_outbox.h"
#include "app/features/orders/widgets/order_completion_notification_dialog.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/views/add_table_page.h"
#include "app/features/tables/views/table_dashboard_view.h"
#include "platform/common/detached_task.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/store_error.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/service_registry.h"
#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/order_seeding.h"
#include "tools/screenshots/screenshot_registry.h"

#include <QDateTime>
#include <QTimer>
#include <QVBoxLayout>

using velmora::screenshots::minutesAgo;
using velmora::screenshots::orderLine;
using velmora::screenshots::orderLines;
using velmora::screenshots::putOrder;
using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;

namespace {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

// Seeds one order for each card state. Table 10 and the VIP table carry no items, Table 5 is paid,
// Take Away 4 is scheduled, and the rest are open orders with lines. Other screens here refer to
// these orders by name, so renaming one changes what they show.
void seedBoard(ScreenshotContext& ctx) {
    putOrder(
        ctx, "t2",
        {{"name", "Table 2"},
         {"orderRevision", 2},
         {"items", orderLines({orderLine("Paneer Tikka (Half)", 2, 180, 0, 42, true),
                               orderLine("Butter Naan", 4, 45, 0, 42, true),
                               orderLine("Dal Makhani (Full)", 1, 260, 1, 7, false, "less spicy"),
                               orderLine("Masala Chaas", 2, 60, 1, 7)})}},
        60);
    putOrder(ctx, "t10", {{"name", "Table 10"}}, 55);
    // Table 5's bill came to more than its lines (tax): its pill shows the bill.
    ctx.run(docstore::Firestore::instance()
                .doc("restaurants/r1/transactions/bill-7")
                .set({{"billId", "BILL-20260309-0007"}, {"subtotal", 540}, {"total", 567}}));
    // The lines come to 2 × 220 + 2 × 50 = 540, the bill's subtotal, while its total is 567.
    // lastTransactionId holds the bill's document id, not its billId, and the bill is stored
    // before the order that points to it.
    putOrder(ctx, "t5",
             {{"name", "Table 5"},
              {"isPaid", true},
              {"lastTransactionId", "bill-7"},
              {"items", orderLines({orderLine("Veg Biryani", 2, 220, 0, 95),
                                    orderLine("Raita", 2, 50, 0, 95)})}},
             120);
    putOrder(ctx, "t7",
             {{"name", "Table 7"},
              {"items", orderLines({orderLine("Jeera Rice", 1, 150, 0, 3),
                                    orderLine("Gulab Jamun", 2, 70, 0, 3)})}},
             30);
    putOrder(ctx, "a3",
             {{"name", "Take Away 3"},
              {"items", orderLines({orderLine("Chicken Roll", 2, 140, 0, 12, false, "extra sauce"),
                                    orderLine("Cold Coffee", 1, 120, 0, 12)})}},
             12);
    // The scheduled time is two hours after the moment of the run, so the order is still in the
    // future whenever the pictures are made.
    putOrder(ctx, "a4",
             {{"name", "Take Away 4"},
              {"isFutureOrder", true},
              {"scheduledAt",
               Value(Timestamp::fromDateTime(QDateTime::currentDateTime().addSecs(7200)))},
              {"items", orderLines({orderLine("Family Thali", 3, 320, 0, 2)})}},
             2);
    putOrder(ctx, "vip", {{"name", "VIP Table"}}, 200);
}

// Prepares the session, the data and the registrations, in that order, then builds the view. The
// view is not shown yet: callers adjust its controller or set timers on it before passing it to
// hosted.
velmora::TableDashboardView* dashboard(ScreenshotContext& ctx, bool seed = true,
                                       bool twoRestaurants = false) {
    velmora::screenshots::openAdminSession(ctx, "r1");
    // The session is looked up after openAdminSession has run, and is then pointed at r1, the
    // restaurant whose orders are seeded.
    auto& session = velmora::ui::Registry::find<velmora::RestaurantSession>();
    velmora::Restaurant restaurant;
    restaurant.id = "r1";
    restaurant.name = "Spice Route";
    session.currentRestaurant.set(restaurant);
    if (twoRestaurants) {
        velmora::Restaurant other;
        other.id = "r2";
        other.name = "Spice Route Express";
        session.assignedRestaurants.set({restaurant, other});
        // This copies the profile, changes the copy and sets it back, so the change goes through
        // the session's own setter. The dereference needs a profile to be present already, which
        // is why it follows openAdminSession.
        auto profile = *session.profile.value();
        profile.restaurantRoles = {{"r1", "Admin"}, {"r2", "Admin"}};
        session.profile.set(profile);
    }
    // Seeding happens before the view is built. Callers pass false for an empty board or to put
    // their own orders.
    if (seed) {
        seedBoard(ctx);
    }
    velmora::TablesBinding::dependencies();
    // Timers in the screens below fire at 400 or 500 ms, which leaves at least 400 ms of this for
    // their dialogs and sheets to appear.
    ctx.setSettleMs(900);
    return new velmora::TableDashboardView;
}

// The builder returns a page that already exists instead of making one, so the route can be built
// only once. The host is what gets returned, so dialogs and sheets over the page are in the
// picture too.
QWidget* hosted(ScreenshotContext& ctx, QWidget* page) {
    auto& host = ctx.navigatorHost();
    velmora::ui::Navigator::root().push({"dashboard", [page] { return page; }});
    return &host;
}

// Holds just what a cart knows about a line: name, quantity and price. Nothing in it says which
// round it belongs to.
velmora::OrderLine cartLine(const QString& name, int qty, int price) {
    return velmora::OrderLine(
        Map{{"name", Value(name)}, {"qty", Value(qty)}, {"price", Value(price)}});
}

// Two rounds the store does not take: one refused, one waiting.
QCoro::Task<void> sendPendingRounds(velmora::TableDashboardController* controller) {
    // The list is a named local, so it lives in the coroutine's frame until the send has finished.
    // The controller is a plain pointer and must outlive both sends.
    const QList<velmora::OrderLine> refused{cartLine(QStringLiteral("Masala Chaas"), 2, 60)};
    co_await controller->sendRound(QStringLiteral("Take Away 3"), refused);
    const QList<velmora::OrderLine> waiting{cartLine(QStringLiteral("Butter Naan"), 3, 45),
                                            cartLine(QStringLiteral("Dal Makhani (Full)"), 1, 260)};
    // Starts only after the first send has completed. The order matters to
    // dashboard_rounds_pending, whose store refuses the first attempt and is unreachable for later
    // ones.
    co_await controller->sendRound(QStringLiteral("Table 7"), waiting);
}

} // namespace

// The one screen with two assigned restaurants, which gives the switcher something to switch
// between.
VELMORA_SCREENSHOT("dashboard_wide", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    return hosted(ctx, dashboard(ctx, true, true));
});

VELMORA_SCREENSHOT("dashboard_tables_tab", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    auto* view = dashboard(ctx);
    // The tab is chosen before the view is hosted, so the first frame already shows it.
    view->controller().setSelectedTab(velmora::DashboardTab::tables);
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("dashboard_take_away_tab", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    auto* view = dashboard(ctx);
    view->controller().setSelectedTab(velmora::DashboardTab::takeAway);
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("dashboard_zomato_tab_empty", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    auto* view = dashboard(ctx);
    // None of the seeded orders is a Zomato order, so this tab is empty while the board itself is
    // not.
    view->controller().setSelectedTab(velmora::DashboardTab::zomato);
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("dashboard_empty_board", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    return hosted(ctx, dashboard(ctx, false));
});

VELMORA_SCREENSHOT("dashboard_narrow_grid", 420, 860,
                   [](ScreenshotContext& ctx) -> QWidget* { return hosted(ctx, dashboard(ctx)); });

VELMORA_SCREENSHOT("dashboard_narrow_list", 420, 860, [](ScreenshotContext& ctx) -> QWidget* {
    // Written before dashboard builds the view, so the narrow layout starts as a list.
    ctx.seedSetting("dashboard_mobile_grid_layout", false);
    return hosted(ctx, dashboard(ctx));
});

VELMORA_SCREENSHOT("dashboard_filter_empty_tab", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    // The filter lets only Table 2 through. The tab chosen below would otherwise show Take Away 3
    // and Take Away 4, so it is the filter that empties it.
    ctx.seedSetting("dashboard_table_filter_selection", QStringList{"Table 2"});
    auto* view = dashboard(ctx);
    view->controller().setSelectedTab(velmora::DashboardTab::takeAway);
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("dashboard_selecting_and_blinking", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       auto* view = dashboard(ctx);
                       // Runs 500 ms after the view is made, giving the board time to load, and is
                       // dropped with the view.
                       QTimer::singleShot(500, view, [view] {
                           auto& c = view->controller();
                           // A board that has not loaded yet has no such order, and the selection
                           // is then skipped. Table 2 is seeded with four lines, so last() and
                           // first() below have something to return.
                           if (const auto* order = c.board().order("Table 2")) {
                               const auto& round = order->rounds.last();
                               c.selection().startSelection(
                                   velmora::TableItemKey::forLine(order->id, round.lines.first()));
                           }
                           // A copy, so the board handed in is separate from the one the
                           // controller holds.
                           auto board = c.board();
                           c.handleBoard(board); // unchanged: nothing moves
                           view->rebuild();
                       });
                       return hosted(ctx, view);
                   });

VELMORA_SCREENSHOT("dashboard_filter_sheet", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    auto* view = dashboard(ctx);
    QTimer::singleShot(500, view, [view] { view->showFilterSheet(); });
    return hosted(ctx, view);
});

// A board of many orders: the sheet scrolls its rows and keeps its button in view.
VELMORA_SCREENSHOT(
    "dashboard_filter_sheet_long", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
        // The view is built on an empty board, so the sheet lists just the 22 orders put below.
        auto* view = dashboard(ctx, false);
        for (int i = 1; i <= 22; ++i) {
            // Every seventh table is paid: 7, 14 and 21. The names run from Table 1 to Table 22,
            // mixing one-digit and two-digit numbers in the sheet's order.
            putOrder(ctx, QStringLiteral("t%1").arg(i),
                     {{"name", QStringLiteral("Table %1").arg(i)}, {"isPaid", i % 7 == 0}}, i);
        }
        QTimer::singleShot(500, view, [view] { view->showFilterSheet(); });
        return hosted(ctx, view);
    });

VELMORA_SCREENSHOT("dashboard_completion_dialog", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       auto* view = dashboard(ctx);
                       // The dialog's task is detached, so the timer callback returns at once and
                       // the dialog stays open for the picture.
                       QTimer::singleShot(400, view, [] {
                           velmora::runDetached(velmora::OrderCompletionNotificationDialog::show(
                                                    "Take Away 3", "Ravi"),
                                                QStringLiteral("Screenshots"));
                       });
                       return hosted(ctx, view);
                   });

VELMORA_SCREENSHOT("add_table_page", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    // Called for the session, the seeded orders and the registrations; the page shown is the one
    // made on the next line.
    dashboard(ctx);
    return hosted(ctx, new velmora::AddTablePage);
});

VELMORA_SCREENSHOT("add_table_page_narrow", 420, 860, [](ScreenshotContext& ctx) -> QWidget* {
    dashboard(ctx);
    return hosted(ctx, new velmora::AddTablePage);
});

// Rounds sent from this device that the server has not taken: one refused (with the server's
// reason, Retry and Discard), one waiting while the server cannot be reached.
VELMORA_SCREENSHOT("dashboard_rounds_pending", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    auto* view = dashboard(ctx);
    // The count is shared through a pointer, so every copy of the callback sees the same number.
    auto attempts = std::make_shared<int>(0);
    auto outbox = std::make_shared<velmora::RoundOutbox>(
        nullptr, [attempts]() -> std::shared_ptr<docstore::Store> {
            using docstore::StoreErrorCode;
            // The first call finds 0, raises the count to 1 and is refused. Every later call, a
            // retry included, finds 1 or more and reports the server as unreachable. Neither
            // branch returns a store, so no round can get through.
            if ((*attempts)++ == 0) {
                throw docstore::StoreError(StoreErrorCode::permissionDenied,
                                           QStringLiteral("Only an admin can mark an order as "
                                                          "unpaid."));
            }
            throw docstore::StoreError(StoreErrorCode::unavailable,
                                       QStringLiteral("The server cannot be reached."));
        });
    // The outbox is replaced before the timer below sends anything, so both rounds go through the
    // failing callback.
    view->controller().setOutbox(outbox);
    QTimer::singleShot(400, view, [view] {
        auto& c = view->controller();
        velmora::runDetached(sendPendingRounds(&c), QStringLiteral("Screenshots"));
    });
    return hosted(ctx, view);
});
