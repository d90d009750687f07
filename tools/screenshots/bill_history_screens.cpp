// The bill history over an embedded store seeded with a day of bills: the bills list with its
// totals (wide and narrow), one bill's details, the bill editor, its add-from-menu sheet, and
// the reverse-billing dialog over a paid order on the dashboard.

#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/menu_setup/models/preset_menu.h"
#include "app/features/menu_setup/services/menu_seeder.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/tables/views/table_dashboard_view.h"
#include "app/features/transactions/views/bill_history_dialogs.h"
#include "app/features/transactions/views/edit_transaction_page.h"
#include "app/features/transactions/views/menu_item_picker_sheet.h"
#include "app/features/transactions/views/transaction_details_page.h"
#include "app/features/transactions/views/transactions_page.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/service_registry.h"

#include <QPushButton>

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;
using docstore::Array;
using docstore::Map;

namespace {

// The line total is derived, so it agrees with quantity and price: 2 × 260 gives 520. Without
// remarks the field is left out rather than stored empty.
Map line(const char* name, int qty, int price, const char* remarks = nullptr) {
    Map l{{"name", name}, {"qty", qty}, {"price", price}, {"total", qty * price}};
    if (remarks) {
        l.insert("remarks", remarks);
    }
    return l;
}

// The bill the details page and the editor show.
Map featuredBill() {
    const QDate today = velmora::Clock::instance().now().date();
    // The figures agree with each other and must be changed together. The lines give 520 + 180 +
    // 299 + 160 = 1159; 2.5 % of that is 28.975, rounded to 29 for each of the two taxes, so tax
    // is 58; 1159 + 58 - 50 + 20 = 1187, which is split into 600 cash and 587 online.
    return Map{{"billId", "BILL-" + today.toString("yyyyMMdd") + "-0012"},
               {"table", "Table 4"},
               {"items", Array{line("Paneer Butter Masala", 2, 260, "less spicy"),
                               line("Garlic Naan", 4, 45), line("Veg Dum Biryani", 1, 299),
                               line("Sweet Lassi", 2, 80)}},
               {"subtotal", 1159},
               {"tax", 58},
               {"cgstPercentage", 2.5},
               {"sgstPercentage", 2.5},
               {"cgstAmount", 29},
               {"sgstAmount", 29},
               {"discount", 50},
               {"extra", 20},
               {"total", 1187},
               {"cashAmount", 600},
               {"onlineAmount", 587},
               {"completedBy", "Ravi Kumar"},
               {"createdAt", docstore::Timestamp::fromDateTime(QDateTime(today, QTime(20, 41)))}};
}

// Stores eight short bills and the featured one for today, and one for yesterday. Today's nine
// bills total 5872, of which 3075 is cash and 2797 online, which is what the list's totals can be
// checked against.
void seedBills(ScreenshotContext& ctx) {
    const QDate today = velmora::Clock::instance().now().date();
    const QString day = today.toString("yyyyMMdd");
    struct Seed {
        QTime at;
        const char* table;
        int total, cash, discount;
        const char* completedBy;
        bool numbered;
    };
    // The rows cover the cases a list has to show: all cash, all online, split, a total of zero,
    // with and without a discount, with no named person, and one bill without a number.
    const Seed seeds[] = {
        {QTime(21, 15), "Take Away 7", 340, 340, 0, "Meera", true},
        {QTime(20, 58), "Table 2", 1280, 0, 120, nullptr, true},
        {QTime(20, 12), "Zomato 9921", 0, 0, 0, "Ravi Kumar", true},
        {QTime(19, 47), "Table 7", 760, 400, 40, "Meera", true},
        {QTime(19, 5), "Table 1", 455, 455, 0, nullptr, false},
        {QTime(14, 22), "Take Away 3", 260, 0, 0, nullptr, true},
        {QTime(13, 40), "Table 5", 980, 980, 60, "Ravi Kumar", true},
        {QTime(12, 55), "Table 3", 610, 300, 0, nullptr, true},
    };
    auto bills = velmora::FirestorePaths::scoped("transactions");
    // Advances for numbered bills alone. The bill of "Table 1" takes no number, so "Table 7" gets
    // 0004 and "Take Away 3" gets 0005.
    int number = 1;
    for (const Seed& s : seeds) {
        // The seed gives the final total, and the rest is worked back from it. "Table 7" has total
        // 760, discount 40 and cash 400, so its subtotal and its single line are 800 and its
        // online part is 360.
        Map bill{{"table", s.table},
                 {"items", Array{line("Thali", 1, s.total + s.discount)}},
                 {"subtotal", s.total + s.discount},
                 {"tax", 0},
                 {"discount", s.discount},
                 {"total", s.total},
                 {"cashAmount", s.cash},
                 {"onlineAmount", s.total - s.cash},
                 {"createdAt", docstore::Timestamp::fromDateTime(QDateTime(today, s.at))}};
        if (s.numbered) {
            // The number is padded with zeros to four digits, so 1 becomes "0001".
            bill.insert(
                "billId",
                QStringLiteral("BILL-%1-%2").arg(day).arg(number++, 4, 10, QLatin1Char('0')));
        }
        // A null name leaves the field out, so the list also meets bills that do not say who
        // completed them.
        if (s.completedBy) {
            bill.insert("completedBy", s.completedBy);
        }
        ctx.run(bills.add(bill));
    }
    // Written with set under a fixed id, unlike the others, because "featured" is the id that the
    // details page and the editor are given for this same bill.
    ctx.run(bills.doc("featured").set(featuredBill()));
    // Yesterday's bills stay out of today's range.
    const Map yesterday{{"billId", "BILL-old"},
                        {"table", "Table 9"},
                        {"total", 5000},
                        {"createdAt", docstore::Timestamp::fromDateTime(
                                          QDateTime(today.addDays(-1), QTime(21, 0)))}};
    // If this bill were counted, the day's total would rise from 5872 to 10872, so a wrong date
    // range is plain to see in the picture.
    ctx.run(bills.add(yesterday));
}

// Puts a menu into the store and loads it into the cache that the add-from-menu sheet uses. The
// session must be open already. The preset id has to be a known one, since the lookup result is
// dereferenced directly.
void withMenuCache(ScreenshotContext& ctx) {
    ctx.run(velmora::MenuSeeder::run(*velmora::presetMenuById("tavorine"), {}));
    velmora::ui::Registry::lazyPut<velmora::MenuCacheService>(
        [] { return std::make_unique<velmora::MenuCacheService>(); },
        velmora::ui::LazyKind::reCreatable, velmora::ui::Lifetime::longLived);
    // The service is registered lazily, so this lookup needs the registration above. The refresh
    // follows the seeding because it would otherwise run before the menu was written.
    ctx.run(velmora::ui::Registry::find<velmora::MenuCacheService>().refreshFromNetwork());
}

// Shared by the wide and the narrow list, so both show the same bills.
QWidget* list(ScreenshotContext& ctx) {
    velmora::screenshots::openAdminSession(ctx, "r1");
    seedBills(ctx);
    auto& host = ctx.navigatorHost();
    host.navigator().push(velmora::TransactionsPage::route());
    ctx.setSettleMs(800);
    return &host;
}

// No bills are seeded: the page receives its bill as a value together with the id.
QWidget* editor(ScreenshotContext& ctx) {
    velmora::screenshots::openAdminSession(ctx, "r1");
    auto& host = ctx.navigatorHost();
    host.navigator().push({"edit_transaction", [] {
                               auto* page =
                                   new velmora::EditTransactionPage("featured", featuredBill());
                               // One press of a plus button makes the editor show a bill that has
                               // been changed. click() runs its handlers at once, so the change is
                               // made before the page is handed to the navigator. The button is
                               // found by object name, so renaming it in the page breaks this
                               // step.
                               page->findChild<QPushButton*>("plus_1")->click();
                               return page;
                           }});
    return &host;
}

} // namespace

VELMORA_SCREENSHOT("bill_history_list", 1366, 768,
                   [](ScreenshotContext& ctx) -> QWidget* { return list(ctx); });

VELMORA_SCREENSHOT("bill_history_list_narrow", 420, 860,
                   [](ScreenshotContext& ctx) -> QWidget* { return list(ctx); });

// The bill is handed over directly, so the page has its content without any stored bill.
VELMORA_SCREENSHOT("bill_history_details", 900, 860, [](ScreenshotContext& ctx) -> QWidget* {
    velmora::screenshots::openAdminSession(ctx, "r1");
    auto& host = ctx.navigatorHost();
    host.navigator().push(
        {"transaction_details",
         [] { return new velmora::TransactionDetailsPage("featured", featuredBill()); }});
    return &host;
});

VELMORA_SCREENSHOT("bill_history_editor", 900, 960,
                   [](ScreenshotContext& ctx) -> QWidget* { return editor(ctx); });

VELMORA_SCREENSHOT("bill_history_add_item_sheet", 900, 960, [](ScreenshotContext& ctx) -> QWidget* {
    // The editor comes first because it opens the session and the store that withMenuCache then
    // writes to; the sheet is shown last, over the editor and with the menu loaded.
    QWidget* host = editor(ctx);
    withMenuCache(ctx);
    ctx.setSettleMs(900);
    // The sheet's task yields a choice, while this call is given a task without a result, so the
    // lambda awaits the one and drops its value. It takes the task as a parameter and captures
    // nothing: the coroutine keeps its parameters in its own frame, so it can outlive the
    // temporary lambda.
    velmora::runDetached(
        [](QCoro::Task<std::optional<velmora::MenuItemPickerSheet::Choice>> t)
            -> QCoro::Task<void> { co_await std::move(t); }(velmora::MenuItemPickerSheet::show()),
        "screenshots");
    return host;
});

VELMORA_SCREENSHOT("reverse_billing_dialog", 1366, 768, [](ScreenshotContext& ctx) -> QWidget* {
    velmora::screenshots::openAdminSession(ctx, "r1");
    auto& session = velmora::ui::Registry::find<velmora::RestaurantSession>();
    velmora::Restaurant restaurant;
    restaurant.id = "r1";
    restaurant.name = "Spice Route";
    // openAdminSession sets the profile and the selected id but no restaurant record, so the
    // record is supplied here.
    session.currentRestaurant.set(restaurant);
    const QDateTime now = velmora::Clock::instance().now();
    // A paid order opened an hour ago, with its item added 3000 seconds ago, ten minutes after the
    // opening. Both times are taken from one reading of the clock, which keeps that distance
    // exact.
    const Map paidOrder{
        {"name", "Table 5"},
        {"isPaid", true},
        {"lastTransactionId", "featured"},
        {"createdAt", docstore::Timestamp::fromDateTime(now.addSecs(-3600))},
        {"items", Array{Map{{"name", "Veg Biryani"},
                            {"qty", 2},
                            {"price", 220},
                            {"groupIndex", 0},
                            {"addedAt", docstore::Timestamp::fromDateTime(now.addSecs(-3000))}}}}};
    // The path names the restaurant selected above, and "t5" is the table id passed to the dialog
    // below; the three have to stay in step.
    ctx.run(docstore::Firestore::instance().doc("restaurants/r1/tables/t5").set(paidOrder));
    // Registered before the dashboard is pushed, so that the view finds its dependencies when it
    // is built.
    velmora::TablesBinding::dependencies();
    auto& host = ctx.navigatorHost();
    host.navigator().push({"dashboard", [] { return new velmora::TableDashboardView; }});
    ctx.setSettleMs(900);
    // The dialog takes the current page as its argument, so the dashboard must already be pushed.
    // It runs detached because waiting for an answer would hold up the picture.
    velmora::runDetached(
        velmora::showReverseBillingDialog(host.navigator().currentPage(), "t5", "Table 5"),
        "screenshots");
    return &host;
});

VELMORA_SCREENSHOT("bill_history_delete_dialog", 900, 860, [](ScreenshotContext& ctx) -> QWidget* {
    velmora::screenshots::openAdminSession(ctx, "r1");
    auto& host = ctx.navigatorHost();
    host.navigator().push(
        {"transaction_details",
         [] { return new velmora::TransactionDetailsPage("featured", featuredBill()); }});
    // The page just pushed is taken back from the navigator with its real type, because the
    // deletion is started by calling its method rather than by pressing a button.
    auto* details = qobject_cast<velmora::TransactionDetailsPage*>(host.navigator().currentPage());
    // Left running without an answer, so the confirmation stays open for the picture.
    velmora::runDetached(details->deleteTransaction(), "screenshots");
    return &host;
});
