// The kitchen display: the board wide (cards per order and per round), narrow (list and grid),
// the served tab, the empty states and cards in their states (new, update, serve blink, delayed,
// priority, paid delivery order, selection).
#include "app/core/services/restaurant_session.h"
#include "app/features/kitchen/bindings/kitchen_binding.h"
#include "app/features/kitchen/controllers/kitchen_orders_controller.h"
#include "app/features/kitchen/views/kitchen_display_controls.h"
#include "app/features/kitchen/views/kitchen_orders_view.h"
#include "app/features/kitchen/widgets/kitchen_order_card.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "platform/common/detached_task.h"
#include "platform/docstore/docstore.h"
#include "platform/media/testing/imagekit_stand_in.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/service_registry.h"
#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/order_seeding.h"
#include "tools/screenshots/screenshot_registry.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimer>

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

// The delivery order's screenshot, drawn here and served by the media service's stand-in for as
// long as the screenshot runs; its address.
QString servedScreenshot(ScreenshotContext& ctx) {
    using StandIn = velmora::media::testing::ImageKitStandIn;
    auto* standIn = new StandIn(QStringLiteral("private_") + QString(32, QLatin1Char('s')));
    standIn->installEnvironment();
    ctx.onFinished([standIn] { delete standIn; });
    QImage image(540, 340, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 540, 80), QColor(0xE5, 0x39, 0x35));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(28, 0, 480, 80), Qt::AlignVCenter, QStringLiteral("Order #8812"));
    font.setPixelSize(24);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(0x33, 0x33, 0x33));
    // This is a text baseline, not a top edge. The four lines land at 130, 180, 230 and 280, all
    // inside the 340 pixel high picture; a fifth at 330 would touch the bottom.
    int y = 130;
    for (const char* line :
         {"2 x Paneer Butter Masala", "3 x Butter Naan", "1 x Jeera Rice", "1 x Gulab Jamun"}) {
        p.drawText(QPoint(36, y), QString::fromUtf8(line));
        y += 50;
    }
    // The painter would otherwise stay active on the image until the function returns, so it is
    // ended before the image is encoded below.
    p.end();
    StandIn::StoredFile file;
    file.fileId = QStringLiteral("shot8812");
    file.folder = QStringLiteral("/zomato-orders/r1");
    file.name = QStringLiteral("order_8812.png");
    file.contentType = QStringLiteral("image/png");
    QBuffer buffer(&file.bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    standIn->addFile(file);
    return standIn->urlEndpoint() + file.filePath();
}

// Seeds five orders that the screens below count on by id, name and content: t5 and t7 are
// rewritten later through their document paths, and others are looked up by name or by source. The
// fourth argument of orderLine tells rounds apart (0 is the first), and the sixth is the served
// flag that kitchen_serve_blink turns on.
void seedBoard(ScreenshotContext& ctx) {
    // The only seeded order with two rounds: two lines in round 0 at 24 minutes, one of them
    // already served, and two in round 1 at 6 minutes. It shows whether cards are made per order
    // or per round.
    putOrder(
        ctx, "t2",
        {{"name", "Table 2"},
         {"items", orderLines({orderLine("Paneer Tikka (Half)", 2, 120, 0, 24, true),
                               orderLine("Butter Naan", 4, 120, 0, 24),
                               orderLine("Dal Makhani (Full)", 1, 120, 1, 6, false, "less spicy"),
                               orderLine("Masala Chaas", 2, 120, 1, 6)})}},
        30);
    putOrder(ctx, "t5",
             {{"name", "Table 5"},
              {"kitchenPriority", true},
              {"items", orderLines({orderLine("Veg Biryani", 2, 120, 0, 4),
                                    orderLine("Raita", 2, 120, 0, 4)})}},
             5);
    putOrder(ctx, "t7",
             {{"name", "Table 7"},
              {"items", orderLines({orderLine("Jeera Rice", 1, 120, 0, 2),
                                    orderLine("Gulab Jamun", 2, 120, 0, 2),
                                    orderLine("Butter Naan", 2, 120, 0, 2)})}},
             3);
    // kitchen_cards_states finds this card by its exact name, so renaming it here would leave that
    // picture without a selection and raise no error.
    putOrder(ctx, "a3",
             {{"name", "Take Away 3"},
              {"isPaid", true},
              {"items", orderLines({orderLine("Chicken Roll", 2, 120, 0, 9, false, "extra sauce"),
                                    orderLine("Cold Coffee", 1, 120, 0, 9)})}},
             9);
    // This order has no items, just the address of its picture, which is drawn while the field
    // list is being built. It also supplies the Zomato card that kitchen_zomato_serve_dialog taps.
    putOrder(ctx, "z1",
             {{"name", "Zomato 8812"},
              {"source", "ZOMATO"},
              {"isPaid", true},
              {"zomatoStatus", "Pending"},
              {"screenshotUrl", servedScreenshot(ctx)}},
             11);
}

// Builds the page in a fixed order: the admin session first, because the registry lookup below
// needs its RestaurantSession, then the orders, the bindings and at last the view. Settings for a
// screen must be seeded before this call, and the caller still has to pass the view to hosted() to
// get it on display. With seed false the same page comes up without orders.
velmora::KitchenOrdersView* kitchen(ScreenshotContext& ctx, bool seed = true) {
    velmora::screenshots::openAdminSession(ctx, "r1");
    auto& session = velmora::ui::Registry::find<velmora::RestaurantSession>();
    // The profile is dereferenced, so openAdminSession must already have filled it. The change is
    // made on a copy and put back through set(), not written into the stored profile.
    auto profile = *session.profile.value();
    profile.allowMarkAsDelivered = true;
    session.profile.set(profile);
    if (seed) {
        seedBoard(ctx);
    }
    velmora::TablesBinding::dependencies();
    velmora::KitchenBinding::dependencies();
    // The event loop runs for this long before the picture is taken. The delayed steps below fire
    // between 400 and 550 ms, which leaves them some 350 ms to take effect; a later step would
    // need a larger value here.
    ctx.setSettleMs(900);
    // The page as the shell builds it, with its filters, read-out and preparation view.
    auto* view = new velmora::KitchenOrdersView;
    velmora::KitchenDisplayControls::attach(view);
    view->setActive(true);
    return view;
}

// Puts a finished page on the root navigator and returns the navigator's host, which is the widget
// that gets photographed. The route's builder hands back the page it was given and does not create
// one, so it can serve a single showing only.
QWidget* hosted(ScreenshotContext& ctx, QWidget* page) {
    auto& host = ctx.navigatorHost();
    velmora::ui::Navigator::root().push({"kitchen", [page] { return page; }});
    return &host;
}

// Replays the board's own alert for a card after the first snapshot.
void later(velmora::KitchenOrdersView* view,
           std::function<void(velmora::KitchenOrdersController&)> fn) {
    // Passing the view as context object drops the call if the view is destroyed first, so the
    // captured pointer is not used after that. The rebuild makes the cards follow what fn changed
    // in the controller.
    QTimer::singleShot(500, view, [view, fn] {
        fn(view->controller());
        view->rebuild();
    });
}

} // namespace

VELMORA_SCREENSHOT("kitchen_wide", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* { return hosted(ctx, kitchen(ctx)); });

// A long order name is cut with an ellipsis at its card's header.
VELMORA_SCREENSHOT("kitchen_long_name", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    auto* view = kitchen(ctx);
    // This order is added to the five of seedBoard after the view has been built, but before the
    // event loop has run, so it is there for the picture.
    putOrder(ctx, "t9",
             {{"name", "Table 9 - Birthday party of the Sharma family, upstairs terrace"},
              {"items", orderLines({orderLine("Veg Manchurian", 3, 120, 0, 1),
                                    orderLine("Hakka Noodles", 2, 120, 0, 1)})}},
             1);
    return hosted(ctx, view);
});

// The preparation view of the page as the shell builds it, the delivery order after the blocks.
VELMORA_SCREENSHOT("kitchen_preparation_delivery", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       ctx.seedSetting("kitchen_preparation_view", true);
                       ctx.seedSetting("kitchen_mobile_orders_grid_layout", true);
                       return hosted(ctx, kitchen(ctx));
                   });

VELMORA_SCREENSHOT("kitchen_rounds_wide", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    // Gives each round its own card. Table 2 is the seeded order where this shows, since its lines
    // are split over rounds 0 and 1.
    ctx.seedSetting("kitchen_show_table_all_orders", false);
    return hosted(ctx, kitchen(ctx));
});

// Same page and data as kitchen_wide; the width of 420 alone brings out the narrow layout. With
// the grid setting left unset, the cards form a list.
VELMORA_SCREENSHOT("kitchen_narrow_list", 420, 860,
                   [](ScreenshotContext& ctx) -> QWidget* { return hosted(ctx, kitchen(ctx)); });

VELMORA_SCREENSHOT("kitchen_narrow_grid", 420, 860, [](ScreenshotContext& ctx) -> QWidget* {
    ctx.seedSetting("kitchen_mobile_orders_grid_layout", true);
    return hosted(ctx, kitchen(ctx));
});

VELMORA_SCREENSHOT("kitchen_all_orders_tab", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    ctx.seedSetting("kitchen_show_serve_order_screen", true);
    return hosted(ctx, kitchen(ctx));
});

VELMORA_SCREENSHOT("kitchen_served_tab", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    ctx.seedSetting("kitchen_show_serve_order_screen", true);
    auto* view = kitchen(ctx);
    // The tab is switched 500 ms in, once the page is up and the orders have had time to arrive,
    // instead of before it is shown.
    later(view,
          [](velmora::KitchenOrdersController& c) { c.setOrderTab(velmora::KitchenTab::served); });
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("kitchen_empty", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    return hosted(ctx, kitchen(ctx, false));
});

VELMORA_SCREENSHOT("kitchen_served_tab_empty", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    ctx.seedSetting("kitchen_show_serve_order_screen", true);
    auto* view = kitchen(ctx, false);
    later(view,
          [](velmora::KitchenOrdersController& c) { c.setOrderTab(velmora::KitchenTab::served); });
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("kitchen_cards_states", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    auto* view = kitchen(ctx);
    // A new round on Table 7 (update: yellow blink, new lines highlighted), then a new order
    // (green blink) on another card; Table 2's older round is delayed.
    QTimer::singleShot(400, view, [&ctx] {
        Q_UNUSED(ctx);
        docstore::Firestore db = docstore::Firestore::instance();
        velmora::runDetached(
            [](docstore::Firestore store) -> QCoro::Task<void> {
                // The whole list of lines is written again, not just the addition. Compared with
                // seedBoard, Jeera Rice goes from 1 to 2, Butter Naan is gone and Masala Papad
                // arrives in round 1.
                const Map table7{{"items", orderLines({orderLine("Jeera Rice", 2, 120, 0, 2),
                                                       orderLine("Gulab Jamun", 2, 120, 0, 2),
                                                       orderLine("Masala Papad", 1, 120, 1, 0)})}};
                co_await store.doc("restaurants/r1/tables/t7").update(table7);
            }(db),
            QStringLiteral("Screenshots"));
    });
    // Runs 150 ms after the update of Table 7, so both states end up in one picture. Taking the
    // first round and its first line needs both lists to be filled, which seedBoard ensures with
    // the two lines of this order.
    QTimer::singleShot(550, view, [view] {
        auto& c = view->controller();
        for (const auto& card : c.tableCards()) {
            if (card.name == "Take Away 3") {
                c.selection().startSelection(
                    velmora::TableItemKey::forLine(card.docId, card.rounds.first().items.first()));
            }
        }
    });
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("kitchen_serve_blink", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    auto* view = kitchen(ctx);
    // The wait lets the board take in the unserved lines first, because the blink answers a
    // change. The new list equals the seeded one except for the served flag on Veg Biryani.
    QTimer::singleShot(400, view, [] {
        velmora::runDetached(
            [](docstore::Firestore store) -> QCoro::Task<void> {
                const Map table5{{"items", orderLines({orderLine("Veg Biryani", 2, 120, 0, 4, true),
                                                       orderLine("Raita", 2, 120, 0, 4)})}};
                co_await store.doc("restaurants/r1/tables/t5").update(table5);
            }(docstore::Firestore::instance()),
            QStringLiteral("Screenshots"));
    });
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("kitchen_filtered_all_hidden", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       ctx.seedSetting("kitchen_filter_show_all_categories", false);
                       ctx.seedSetting("kitchen_filter_selected_categories", QStringList{"Soups"});
                       ctx.seedSetting("kitchen_filter_show_zomato_in_all", false);
                       auto* view = kitchen(ctx);
                       // Has to follow kitchen(), which switches the view to active.
                       view->setActive(false); // no new-order pop-up over the banner
                       return hosted(ctx, view);
                   });

VELMORA_SCREENSHOT("kitchen_order_type_take_away", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       // The order type is stored as a position, so this picture depends on take
                       // away staying at index 2.
                       ctx.seedSetting("kitchen_filter_order_type_index", 2);
                       ctx.seedSetting("kitchen_filter_show_zomato_in_all", false);
                       auto* view = kitchen(ctx);
                       view->setActive(false); // no new-order pop-up over the banner
                       return hosted(ctx, view);
                   });

VELMORA_SCREENSHOT("kitchen_preparation_page", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    ctx.seedSetting("kitchen_preparation_view", true);
    ctx.seedSetting("kitchen_mobile_orders_grid_layout", true);
    // The other two settings are those of kitchen_preparation_delivery; voice announcement is what
    // this screen adds.
    ctx.seedSetting("kitchen_voice_announcement", true);
    return hosted(ctx, kitchen(ctx));
});

VELMORA_SCREENSHOT("kitchen_preparation_page_list", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       ctx.seedSetting("kitchen_preparation_view", true);
                       return hosted(ctx, kitchen(ctx));
                   });

VELMORA_SCREENSHOT("kitchen_priority_dialog", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    auto* view = kitchen(ctx);
    // The dialog waits for the timer because the page is not on the navigator yet at this point;
    // hosted() pushes it further down.
    QTimer::singleShot(500, view, [view] {
        view->showPriorityDialog(QStringLiteral("t7"), false, QStringLiteral("Table 7"));
    });
    return hosted(ctx, view);
});

VELMORA_SCREENSHOT("kitchen_zomato_serve_dialog", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* {
                       auto* view = kitchen(ctx);
                       QTimer::singleShot(500, view, [view] {
                           // The cards are looked up when the timer fires, as they come from the
                           // orders the view has received by then. Tapping the header name takes
                           // the same path as a user's tap.
                           for (auto* card : view->cards()) {
                               if (card->state().isZomato()) {
                                   card->tapHeaderName();
                               }
                           }
                       });
                       return hosted(ctx, view);
                   });

// Line selection does not move the rows: the same card before a tap and with two lines selected,
// its bar saying what it does and how many.
namespace {

// Zero leaves the card untouched, 1 selects the first line, and any higher number selects the
// first and the last. With 2, Dal Makhani and Sweet Lassi are selected and the long, wrapping name
// between them is not.
QWidget* kitchenSelection(ScreenshotContext& ctx, int selected) {
    auto* view = kitchen(ctx, false);
    putOrder(ctx, "t3",
             {{"name", "Table 3"},
              {"items", orderLines({orderLine("Dal Makhani", 1, 120, 0, 4),
                                    orderLine("Paneer Butter Masala with Garlic Naan and Jeera "
                                              "Rice (Full)",
                                              2, 120, 0, 4),
                                    orderLine("Sweet Lassi", 2, 120, 0, 4)})}},
             4);
    if (selected > 0) {
        later(view, [selected](velmora::KitchenOrdersController& c) {
            // first() must not be called on an empty list, so without a displayed round the
            // picture is simply taken with no selection.
            if (c.displayedRounds().isEmpty()) {
                return;
            }
            const auto& round = c.displayedRounds().first();
            c.selection().startSelection(
                velmora::TableItemKey::forLine(round.docId, round.items.first()));
            // toggle() adds the last line to the selection just started. The order needs at least
            // two lines for this, or the same key would be toggled back off.
            if (selected > 1) {
                c.selection().toggle(
                    velmora::TableItemKey::forLine(round.docId, round.items.last()));
            }
        });
    }
    return hosted(ctx, view);
}

} // namespace

// Size and seeded order must stay the same as in kitchen_selection_after, so that any shift of the
// rows between the two pictures comes from the selection.
VELMORA_SCREENSHOT("kitchen_selection_before", 1366, 768,
                   [](ScreenshotContext& ctx) { return kitchenSelection(ctx, 0); });
VELMORA_SCREENSHOT("kitchen_selection_after", 1366, 768,
                   [](ScreenshotContext& ctx) { return kitchenSelection(ctx, 2); });
