// The ordering screen over the demo restaurant's menu (an embedded store seeded with a preset
// menu, the menu cache filled from it): a dining table with earlier rounds and a new round
// picked, wide and narrow; a new take-away order with its details dialog; the WhatsApp phone
// dialog.

#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include "app/core/services/menu_cache_service.h"
#include "app/core/widgets/whatsapp_share_phone_dialog.h"
#include "app/features/menu_setup/models/preset_menu.h"
#include "app/features/menu_setup/services/menu_seeder.h"
#include "app/features/ordering/views/cart_page.h"
#include "app/features/ordering/views/menu_page.h"
#include "app/features/ordering/widgets/take_away_name_dialog.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/service_registry.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QTimer>

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;

namespace {

// Must also outlast the timers below, the latest of which fires at 600 ms, so that what they open
// or expand has time to be drawn.
constexpr int kSettleMs = 1200;

// Marks "Kokum Sherbet" of the first category out of stock (as the stock screen does).
QCoro::Task<void> markOneItemOutOfStock() {
    const auto db = docstore::Firestore::instance();
    // Ordering by sortOrder makes the first document the category with the lowest position,
    // independent of document ids.
    const docstore::Query categories =
        db.collection(QStringLiteral("restaurants/r1/menus")).orderBy(QStringLiteral("sortOrder"));
    const docstore::QuerySnapshot menus = co_await categories.get();
    // Taking the first document of an empty list is not allowed, so an unseeded menu ends the task
    // here.
    if (menus.docs().isEmpty()) {
        co_return;
    }
    const docstore::CollectionReference itemsOfFirst =
        menus.docs().first().reference().collection(QStringLiteral("items"));
    const docstore::QuerySnapshot items = co_await itemsOfFirst.get();
    for (const docstore::DocumentSnapshot& item : items.docs()) {
        // If no item has this name nothing is written, and the menu simply stays fully in stock.
        if (item.get(QStringLiteral("name")).toString() == QLatin1String("Kokum Sherbet")) {
            const docstore::Map update{{"inStock", false}};
            // The map and the reference are named locals, so they live in the coroutine's frame
            // until the awaited update has finished.
            const docstore::DocumentReference reference = item.reference();
            co_await reference.update(update);
        }
    }
}

// The order of steps matters: the menu must exist before an item can be marked, and the mark must
// be stored before the cache is filled, or the ordering page would show that item as available.
void openDemoRestaurant(ScreenshotContext& ctx) {
    velmora::screenshots::openAdminSession(ctx, QStringLiteral("r1"));
    ctx.run(velmora::MenuSeeder::run(*velmora::presetMenuById("tavorine"), {}));
    ctx.run(markOneItemOutOfStock());
    // Only registers how to make the cache service; the find below asks for the instance.
    velmora::ui::Registry::lazyPut<velmora::MenuCacheService>(
        [] { return std::make_unique<velmora::MenuCacheService>(); },
        velmora::ui::LazyKind::reCreatable, velmora::ui::Lifetime::longLived);
    // Waits for the refresh, so the page finds a filled cache when it is built.
    ctx.run(velmora::ui::Registry::find<velmora::MenuCacheService>().refreshFromNetwork());
    ctx.setSettleMs(kSettleMs);
}

// Makes an order line from the same kind of map a stored order holds. The remarks key is added
// only when there is a remark, and the time is always the present moment, also for lines used as
// earlier rounds.
velmora::OrderLine line(const QString& name, int qty, double price, const QString& remarks = {}) {
    docstore::Map l{{"name", name}, {"qty", qty}, {"price", price}, {"categoryId", "c"}};
    if (!remarks.isEmpty()) {
        l.insert("remarks", remarks);
    }
    l.insert("addedAt", docstore::Timestamp::fromDateTime(QDateTime::currentDateTime()));
    return velmora::OrderLine(l);
}

// A table with two groups of lines. The earlier rounds come to 270 + 2 × 70 + 180 = 590 and the
// newly picked ones to 2 × 80 + 150 + 270 = 580, which helps when checking the sums in the
// picture.
velmora::MenuPage::Arguments tableWithRounds() {
    velmora::MenuPage::Arguments arguments;
    arguments.tableName = QStringLiteral("Table 4");
    arguments.pastItems = {line("Paneer Makhani (Full)", 1, 270), line("Jaljeera", 2, 70),
                           line("Murgh Malai Kabab (Half)", 1, 180, "extra spicy")};
    arguments.orderItems = {line("Aam Panna", 2, 80), line("Tandoori Paneer Tikka (Half)", 1, 150),
                            line("Tandoori Paneer Tikka (Full)", 1, 270)};
    arguments.namesInUse = {QStringLiteral("Table 4"), QStringLiteral("Take Away 2")};
    // The callbacks finish at once without doing anything: the screen is only drawn, and nothing
    // is to be written to the store.
    arguments.onConfirm = [](velmora::OrderConfirmation) -> QCoro::Task<void> { co_return; };
    arguments.onDeleteTable = [](QString) -> QCoro::Task<void> { co_return; };
    return arguments;
}

// Shared by all ordering screens: puts the menu page over an empty home route and, if asked, opens
// the list of earlier rounds once the page is running.
QWidget* menuPageOver(ScreenshotContext& ctx, velmora::MenuPage::Arguments arguments,
                      bool expandPast) {
    auto& host = ctx.navigatorHost();
    host.navigator().push({"home", [] { return new QWidget; }});
    // The builder keeps its own copy of the arguments, so it does not depend on this function's
    // parameter.
    host.navigator().push({"menu_page", [arguments] { return new velmora::MenuPage(arguments); }});
    if (expandPast) {
        // Delayed so that it runs inside the event loop, after the page is shown. With 1200 ms to
        // settle, 600 ms remain for the cart to expand.
        QTimer::singleShot(600, [&host] {
            auto* page = qobject_cast<velmora::MenuPage*>(host.navigator().currentPage());
            // The cast gives null if another kind of page is on top. The check of the present
            // state matters because togglePast flips it and would close a list that is already
            // open.
            if (page && page->cart() && !page->cart()->pastExpanded()) {
                page->cart()->togglePast();
            }
        });
    }
    return &host;
}

} // namespace

VELMORA_SCREENSHOT("ordering_table", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openDemoRestaurant(ctx);
    return menuPageOver(ctx, tableWithRounds(), true);
});

// A round sent from this device still waits for the server: the cart shows its lines apart.
VELMORA_SCREENSHOT("ordering_round_waiting", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openDemoRestaurant(ctx);
    velmora::MenuPage::Arguments arguments = tableWithRounds();
    // Added beside the past and picked lines of the same table, not in place of them: 3 × 60 + 220
    // = 400 is still waiting.
    arguments.waitingItems = {line("Garlic Naan", 3, 60), line("Dal Tadka (Full)", 1, 220)};
    return menuPageOver(ctx, arguments, false);
});

// Same data as the wide table, with the earlier rounds left as the page shows them by default.
VELMORA_SCREENSHOT("ordering_table_narrow", 820, 1000, [](ScreenshotContext& ctx) -> QWidget* {
    openDemoRestaurant(ctx);
    return menuPageOver(ctx, tableWithRounds(), false);
});

VELMORA_SCREENSHOT("ordering_new_take_away", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openDemoRestaurant(ctx);
    // Neither past nor picked lines are set, so the order starts with an empty cart.
    velmora::MenuPage::Arguments arguments;
    arguments.tableName = QStringLiteral("Take Away 3");
    arguments.allowDeleteEmptyTakeAway = true;
    arguments.billFromCart = true;
    arguments.onConfirm = [](velmora::OrderConfirmation) -> QCoro::Task<void> { co_return; };
    arguments.onDeleteTable = [](QString) -> QCoro::Task<void> { co_return; };
    return menuPageOver(ctx, arguments, false);
});

VELMORA_SCREENSHOT("ordering_take_away_dialog", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openDemoRestaurant(ctx);
    velmora::MenuPage::Arguments arguments;
    arguments.tableName = QStringLiteral("Take Away 3");
    arguments.orderItems = {line("Aam Panna", 1, 80)};
    arguments.onConfirm = [](velmora::OrderConfirmation) -> QCoro::Task<void> { co_return; };
    QWidget* host = menuPageOver(ctx, arguments, false);
    // The dialog is opened from the running event loop, 400 ms in, when the menu page is already
    // on the stack, and 800 ms are left for it to appear.
    QTimer::singleShot(400, [] {
        []() -> QCoro::Task<void> {
            // The name offered is not among those in use, so the dialog opens without a clash.
            // These values are locals of the coroutine and therefore last as long as the dialog is
            // awaited.
            const QSet<QString> inUse{QStringLiteral("Take Away 2")};
            const QString name = QStringLiteral("Take Away 3");
            co_await velmora::TakeAwayNameDialog::show(name, inUse, name);
        }();
    });
    return host;
});

// A line's comment, in the sheet that rises from the bottom of the window.
VELMORA_SCREENSHOT("ordering_comment_sheet", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openDemoRestaurant(ctx);
    velmora::MenuPage::Arguments arguments;
    arguments.tableName = QStringLiteral("Table 4");
    arguments.orderItems = {line("Paneer Tikka", 2, 220), line("Aam Panna", 1, 80)};
    arguments.onConfirm = [](velmora::OrderConfirmation) -> QCoro::Task<void> { co_return; };
    QWidget* host = menuPageOver(ctx, arguments, false);
    // Clicks the real button instead of opening the sheet directly, so the sheet gets its line
    // from the cart. At 500 ms the page is up, and 700 ms remain for the sheet to rise.
    QTimer::singleShot(500, [] {
        auto* page = qobject_cast<velmora::MenuPage*>(velmora::ui::Navigator::root().currentPage());
        auto* comment =
            page && page->cart()
                ? page->cart()->findChild<QAbstractButton*>(QStringLiteral("commentButton"))
                : nullptr;
        // Without a menu page, a cart or a button of that object name the click is skipped and the
        // plain page is pictured.
        if (comment) {
            comment->click();
        }
    });
    return host;
});

VELMORA_SCREENSHOT("ordering_phone_dialog", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    openDemoRestaurant(ctx);
    QWidget* host = menuPageOver(ctx, tableWithRounds(), false);
    // Two steps in turn: the dialog opens at 400 ms and its field is filled at 500 ms, since the
    // field can be looked up only once the dialog exists.
    QTimer::singleShot(400, [] {
        []() -> QCoro::Task<void> { co_await velmora::WhatsAppSharePhoneDialog::show(); }();
        QTimer::singleShot(100, [] {
            auto* dialog = velmora::ui::Navigator::root().currentWidget();
            // The lookup goes by object name and type, so renaming the field leaves it empty in
            // the picture without an error.
            if (auto* field = dialog ? dialog->findChild<QLineEdit*>("mobileField") : nullptr) {
                field->setText(QStringLiteral("98765 43210"));
            }
        });
    });
    return host;
});
