// The back office's expenses, exports, item sales report and admin dashboard over an embedded
// store seeded with a month of bills and expenses.

#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/features/admin_dashboard/views/admin_dashboard_page.h"
#include "app/features/expenses/views/add_expense_page.h"
#include "app/features/expenses/views/expenses_page.h"
#include "app/features/export/views/export_page.h"
#include "app/features/export/views/item_sales_report_page.h"
#include "platform/common/clock.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;

namespace {

// Replaces the time of day and counts back from the Clock's date: with the clock on 10 March,
// daysAgo(3, 12:00) is 7 March at 12:00.
QDateTime daysAgo(int days, const QTime& at) {
    return QDateTime(velmora::Clock::instance().now().date().addDays(-days), at);
}

docstore::Map line(const char* name, int qty, int price) {
    return docstore::Map{{"name", name}, {"qty", qty}, {"price", price}};
}

// Fills the three collections behind these pages: expenses, bills and tables. It needs the store
// that openAdminSession installs. Every date is relative to the Clock, so the records stay recent
// whenever the pictures are made.
void seedBackOffice(ScreenshotContext& ctx) {
    // Four expenses in four categories, 6190.5 in all. One amount has a fraction and two notes are
    // empty, so both forms appear in the list.
    const struct {
        int daysAgo;
        const char* title;
        double amount;
        const char* category;
        const char* note;
    } expenses[] = {
        {0, "Vegetables", 1850.5, "Supplies", "Onions, tomatoes and coriander from the market"},
        {1, "Gas cylinder", 1200, "Utilities", ""},
        {3, "Staff lunch", 640, "Staff", ""},
        {6, "Chimney cleaning", 2500, "Maintenance", "Quarterly service"},
    };
    auto expenseDocs = velmora::FirestorePaths::scoped("expenses");
    for (const auto& e : expenses) {
        ctx.run(expenseDocs.add(docstore::Map{
            {"title", e.title},
            {"amount", e.amount},
            {"category", e.category},
            {"note", e.note},
            {"createdBy", "u1"},
            {"createdAt", docstore::Timestamp::fromDateTime(daysAgo(e.daysAgo, QTime(12, 0)))}}));
    }
    // Each total is the sum of the lines plus 5 %, rounded to a whole number: "Table 3" has 2 ×
    // 120 + 2 × 40 = 320, which gives 336, and "Take Away 4" has 310, which gives 325.5 and so
    // 326. A change to a line needs its total changed by hand. Masala Dosa and Masala Tea each
    // occur in two bills, so a report by item has quantities to add up across bills: 3 and 7.
    const struct {
        int daysAgo;
        const char* table;
        docstore::Array items;
        int total;
    } bills[] = {
        {0, "Table 3", {line("Masala Dosa", 2, 120), line("Filter Coffee", 2, 40)}, 336},
        {0, "Take Away 4", {line("Veg Biryani", 1, 220), line("Masala Tea", 3, 30)}, 326},
        {1, "Table 7", {line("Paneer Tikka", 1, 260), line("Butter Naan", 4, 45)}, 462},
        {2, "Table 1", {line("Masala Tea", 4, 30), line("Tea Biscuit", 2, 20)}, 168},
        {4, "Table 5", {line("Masala Dosa", 1, 120), line("Dosa, plain", 2, 90)}, 315},
    };
    auto billDocs = velmora::FirestorePaths::scoped("transactions");
    for (const auto& b : bills) {
        // The bills are paid wholly in cash, so cashAmount plus onlineAmount equals the total. The
        // two bills of today come to 662.
        ctx.run(billDocs.add(docstore::Map{
            {"table", b.table},
            {"items", b.items},
            {"subtotal", b.total},
            {"total", b.total},
            {"cashAmount", b.total},
            {"onlineAmount", 0},
            {"createdAt", docstore::Timestamp::fromDateTime(daysAgo(b.daysAgo, QTime(13, 15)))}}));
    }
    auto tables = velmora::FirestorePaths::scoped("tables");
    // Tables t1 to t8 are written under fixed ids. The first three hold one tea each, and the
    // other five have no items field at all, which gives three tables with an order and five
    // without.
    for (int i = 1; i <= 8; ++i) {
        docstore::Map order{{"name", QStringLiteral("Table %1").arg(i)}};
        if (i <= 3) {
            order.insert(QStringLiteral("items"), docstore::Array{line("Masala Tea", 1, 30)});
        }
        ctx.run(tables.doc(QStringLiteral("t%1").arg(i)).set(order));
    }
}

// The common path of the pictures here: session, optional seed, then the page. The route argument
// is evaluated before this body runs, so a route() function is called before the session exists;
// the page itself is pushed after everything is in place.
QWidget* open(ScreenshotContext& ctx, const velmora::ui::RouteSpec& route, bool seed = true) {
    velmora::screenshots::openAdminSession(ctx, "r1");
    if (seed) {
        seedBackOffice(ctx);
    }
    auto& host = ctx.navigatorHost();
    host.navigator().push(route);
    return &host;
}

} // namespace

VELMORA_SCREENSHOT("expenses", 900, 720, [](ScreenshotContext& ctx) -> QWidget* {
    return open(ctx, velmora::ExpensesPage::route());
});

// Passing false leaves the store without records, so the page shows its empty state.
VELMORA_SCREENSHOT("expenses_empty", 600, 600, [](ScreenshotContext& ctx) -> QWidget* {
    return open(ctx, velmora::ExpensesPage::route(), false);
});

// The form starts a new expense and needs no earlier ones, so the seed is skipped.
VELMORA_SCREENSHOT("add_expense", 600, 760, [](ScreenshotContext& ctx) -> QWidget* {
    return open(ctx, velmora::AddExpensePage::route(), false);
});

VELMORA_SCREENSHOT("export", 900, 640, [](ScreenshotContext& ctx) -> QWidget* {
    return open(ctx, velmora::ExportPage::route());
});

VELMORA_SCREENSHOT("item_sales_report", 900, 760, [](ScreenshotContext& ctx) -> QWidget* {
    QWidget* host = open(ctx, velmora::ItemSalesReportPage::route());
    // The page is fetched back from the navigator to reach its controller. If the current widget
    // is of another type the cast gives null, and the picture is taken without the report.
    if (auto* page = qobject_cast<velmora::ItemSalesReportPage*>(
            ctx.navigatorHost().navigator().currentWidget())) {
        ctx.run(page->controller().generateReport());
    }
    return host;
});

// No report is generated here, unlike in the picture above: the page appears as it opens, over an
// empty store.
VELMORA_SCREENSHOT("item_sales_report_empty", 600, 600, [](ScreenshotContext& ctx) -> QWidget* {
    return open(ctx, velmora::ItemSalesReportPage::route(), false);
});

VELMORA_SCREENSHOT("admin_dashboard", 1000, 900, [](ScreenshotContext& ctx) -> QWidget* {
    QWidget* host = open(ctx, velmora::AdminDashboardPage::route());
    if (auto* page = qobject_cast<velmora::AdminDashboardPage*>(
            ctx.navigatorHost().navigator().currentWidget())) {
        // The reload is run here explicitly, after the seed, so that the dashboard's figures come
        // from the seeded records.
        ctx.run(page->controller().reload());
    }
    return host;
});

// The same steps as the wide dashboard at a width of 420, including the reload.
VELMORA_SCREENSHOT("admin_dashboard_narrow", 420, 900, [](ScreenshotContext& ctx) -> QWidget* {
    QWidget* host = open(ctx, velmora::AdminDashboardPage::route());
    if (auto* page = qobject_cast<velmora::AdminDashboardPage*>(
            ctx.navigatorHost().navigator().currentWidget())) {
        ctx.run(page->controller().reload());
    }
    return host;
});
