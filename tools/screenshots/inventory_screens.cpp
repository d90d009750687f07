// The inventory reports hub, the add-stock page and every report screen with a month of a small
// restaurant's stock, over an embedded store in the screen's data folder; and one empty state.

#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include "app/core/bindings/core_binding.h"
#include "app/core/firestore/firestore_paths.h"
#include "app/features/inventory_reports/bindings/inventory_reports_binding.h"
#include "app/features/inventory_reports/models/inventory_records.h"
#include "app/features/inventory_reports/views/add_quantity_stock_page.h"
#include "app/features/inventory_reports/views/current_stock_report_page.h"
#include "app/features/inventory_reports/views/inventory_dashboard_page.h"
#include "app/features/inventory_reports/views/inventory_reports_hub_page.h"
#include "app/features/inventory_reports/views/item_consumption_report_page.h"
#include "app/features/inventory_reports/views/low_stock_report_page.h"
#include "app/features/inventory_reports/views/stock_in_report_page.h"
#include "app/features/inventory_reports/views/stock_movement_report_page.h"
#include "app/records/bill.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QDateTime>
#include <QPushButton>

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;
namespace inventory = velmora::inventory;
namespace ui = velmora::ui;
using docstore::Map;
using docstore::Value;

namespace {

// With none, the session and the restaurant's own document are still written, but there is no
// menu, stock, movement or bill.
enum class Data { month, none };

// One row of the demo stock. The category id and the item id together form the key that links the
// menu item, its stock record and its movements.
struct Item {
    const char* categoryId;
    const char* id;
    const char* name;
    const char* unit;
    double stock;
    // In the same unit as the stock. The table has items above it, below it and exactly on it.
    double minimum;
    // Cost of one unit. It becomes both the stock record's costPerUnit and the purchase price on
    // deliveries and wastage.
    double cost;
};

// The rows cover the stock levels a report has to tell apart: Filter Coffee is below its minimum
// (12 of 15), Sweet Lassi is at zero, Onion Pakora sits exactly on its minimum (8 of 8) and the
// others are above. Stock times cost adds up to 2,426 over the table, a figure to check the
// valuation against.
const Item kItems[] = {
    {"c1", "tea", "Masala Tea", "cups", 42, 20, 8},
    {"c1", "coffee", "Filter Coffee", "cups", 12, 15, 12},
    {"c1", "lassi", "Sweet Lassi", "glasses", 0, 10, 18},
    {"c2", "samosa", "Samosa", "pcs", 60, 25, 6.5},
    {"c2", "pakora", "Onion Pakora", "plates", 8, 8, 22},
    {"c3", "paneer", "Paneer Butter Masala", "kg", 3.5, 2, 240},
    {"c3", "dal", "Dal Tadka", "kg", 6, 3, 90},
};

// Restaurant r1 ("Spice Route") with a menu in three categories, the stock of each item as of the
// start of the day and, over this month, deliveries, sales and wastage.
ui::NavigatorHost& open(ScreenshotContext& ctx, Data data, ui::RouteSpec route,
                        inventory::QuickDateFilter filter = inventory::QuickDateFilter::thisMonth) {
    // The session and the registrations come before the first write and before the route is
    // pushed, because the scoped paths and the pages used below are given no restaurant id.
    velmora::screenshots::openAdminSession(ctx, "r1");
    velmora::CoreBinding::dependencies();
    velmora::InventoryReportsBinding::dependencies();
    auto db = docstore::Firestore::instance();
    ctx.run(db.doc("restaurants/r1").set({{"name", "Spice Route"}, {"status", "active"}}));
    if (data == Data::month) {
        const char* categories[][2] = {{"c1", "Beverages"}, {"c2", "Snacks"}, {"c3", "Mains"}};
        for (const auto& category : categories) {
            ctx.run(db.doc(QStringLiteral("restaurants/r1/menus/") + category[0])
                        .set({{"name", category[1]}, {"sortOrder", 0}}));
        }
        // Times are counted from midnight today and from nine o'clock on the first of this month,
        // not from the current moment, so the data falls in this month on whatever day it runs. On
        // the first, both dates are the same day.
        const QDateTime dayStart(QDate::currentDate(), QTime(0, 0));
        const QDateTime monthStart(QDate(dayStart.date().year(), dayStart.date().month(), 1),
                                   QTime(9, 0));
        int n = 0;
        for (const Item& item : kItems) {
            const QString key = inventory::menuItemKey(item.categoryId, item.id);
            // n++ gives the menu position, 0 to 6. Everything after this statement in the loop
            // sees the raised value, so Masala Tea is n = 1 and Dal Tadka is n = 7.
            ctx.run(db.doc(QStringLiteral("restaurants/r1/menus/%1/items/%2")
                               .arg(item.categoryId, item.id))
                        .set({{"name", item.name}, {"sortOrder", n++}}));
            ctx.run(velmora::FirestorePaths::scopedDoc("inventory_items",
                                                       inventory::inventoryItemDocId(key))
                        .set({{"menuItemKey", key},
                              {"itemName", item.name},
                              {"unit", item.unit},
                              {"currentStock", item.stock},
                              {"minimumStock", item.minimum},
                              {"costPerUnit", item.cost}}));
            // Adds the fields all movements share to the ones passed in extra. It captures the
            // current item and key by reference and is used only within this turn of the loop.
            const auto movement = [&](const char* type, double qty, const QDateTime& at,
                                      Map extra) {
                extra.insert("menuItemKey", Value(key));
                extra.insert("itemName", Value(item.name));
                // Repeats the category names listed above. A new category must be added here as
                // well, or its movements are filed under Mains.
                extra.insert("categoryName",
                             Value(QString::fromLatin1(item.categoryId) == "c1"   ? "Beverages"
                                   : QString::fromLatin1(item.categoryId) == "c2" ? "Snacks"
                                                                                  : "Mains"));
                extra.insert("movementType", Value(type));
                extra.insert("quantity", Value(qty));
                // Each movement is counted from the table's stock, not from the movement before
                // it. For Masala Tea the delivery records 42 to 84 and the wastage 42 to 41.
                extra.insert("previousStock", Value(item.stock));
                extra.insert("currentStock", Value(item.stock + qty));
                extra.insert("unit", Value(item.unit));
                extra.insert("addedBy", Value("Asha Menon"));
                extra.insert("createdAt", Value(docstore::Timestamp::fromDateTime(at)));
                ctx.run(velmora::FirestorePaths::scoped("inventory_movements").add(extra));
            };
            // The delivery is as large as the stock, or 10 where the stock is zero, so Sweet Lassi
            // does not get an empty delivery. The times are ten minutes apart, from 09:10 to
            // 10:10, and the invoice numbers run from INV-101 to INV-107. Odd and even rows
            // alternate between the two suppliers.
            movement("stock_in", item.stock > 0 ? item.stock : 10, monthStart.addSecs(n * 600),
                     {{"supplier", n % 2 ? "Fresh Farms" : "Metro Wholesale"},
                      {"purchasePrice", item.cost},
                      {"invoiceNumber", QStringLiteral("INV-%1").arg(100 + n)},
                      {"reason", "Weekly purchase"}});
            // True for n = 1, 4 and 7: Masala Tea, Samosa and Dal Tadka. The reasons are then
            // expired, damaged and expired, so both kinds appear. The quantity is negative because
            // a loss lowers the stock.
            if (n % 3 == 1) {
                movement("wastage", -1, dayStart.addSecs(8 * 3600 + n * 60),
                         {{"wastageReason", n % 2 ? "expired" : "damaged"},
                          {"purchasePrice", item.cost},
                          {"reason", "Found at closing"}});
            }
        }
        // Stores a bill with a single line, at the given number of minutes after midnight today.
        // The creation time is added to the encoded map, not set on the bill.
        const auto bill = [&](int minutes, const QString& name, qint64 qty, double price) {
            velmora::Bill b;
            velmora::BillLine line;
            line.name = name;
            line.qty = qty;
            line.price = price;
            line.total = double(qty) * price;
            b.items = {line};
            Map doc = b.encode();
            doc.insert("createdAt",
                       Value(docstore::Timestamp::fromDateTime(dayStart.addSecs(minutes * 60))));
            ctx.run(velmora::FirestorePaths::scoped("transactions").add(doc));
        };
        // Masala Tea is sold twice, 6 and 3 cups, so a report by item has to add two bills into 9
        // cups and 270. The lines carry only a name, so the names here must be spelled as in the
        // table. All five bills come to 1,170.
        bill(9 * 60, "Masala Tea", 6, 30);
        bill(9 * 60 + 20, "Samosa", 8, 20);
        bill(10 * 60, "Filter Coffee", 4, 45);
        bill(10 * 60 + 30, "Paneer Butter Masala", 2, 280);
        bill(11 * 60, "Masala Tea", 3, 30);
    }
    auto& host = ctx.navigatorHost();
    ui::Navigator::root().push(std::move(route));
    // Read straight after the push, so this relies on the page being current by then.
    QWidget* page = ui::Navigator::root().currentWidget();
    // The hub and other pages that are not reports fail the cast and are left as they opened. A
    // report without a filter bar is left alone too, as is any report opened without data.
    if (auto* report = qobject_cast<inventory::InventoryReportPage*>(page);
        report && report->filterBar() && data == Data::month) {
        // The period is chosen by clicking its chip, as a user would, and the report is generated
        // after that so it covers the chosen period.
        report->filterBar()->chip(filter)->click();
        report->generate();
    }
    return host;
}

} // namespace

VELMORA_SCREENSHOT("inventory_hub", 1100, 900, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::InventoryReportsHubPage::route());
});
VELMORA_SCREENSHOT("inventory_add_stock", 1100, 800, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::AddQuantityStockPage::route());
});
VELMORA_SCREENSHOT("inventory_add_stock_form", 1100, 980, [](ScreenshotContext& ctx) {
    // The host is kept because the page still has to be changed before the picture is taken.
    auto& host = open(ctx, Data::month, inventory::AddQuantityStockPage::route());
    auto* page =
        qobject_cast<inventory::AddQuantityStockPage*>(ui::Navigator::root().currentWidget());
    // With nothing listed the page stays as it opened. Otherwise the first item is selected, which
    // brings up the form; the screen is 180 pixels taller than the one without it.
    if (page && !page->listedItems().isEmpty()) {
        page->selectItem(page->listedItems().first());
    }
    return &host;
});
VELMORA_SCREENSHOT("inventory_dashboard", 1100, 1100, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::InventoryDashboardPage::route());
});
// The same page and data as the wide dashboard, at less than half its width.
VELMORA_SCREENSHOT("inventory_dashboard_narrow", 480, 1000, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::InventoryDashboardPage::route());
});
VELMORA_SCREENSHOT("inventory_current_stock", 1100, 900, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::CurrentStockReportPage::route());
});
VELMORA_SCREENSHOT("inventory_stock_movement", 1100, 900, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::StockMovementReportPage::route());
});
VELMORA_SCREENSHOT("inventory_stock_in", 1100, 900, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::StockInReportPage::route());
});
// Shows the three wastage movements of one unit each.
VELMORA_SCREENSHOT("inventory_wastage", 1100, 800, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::WastageReportPage::route());
});
// Filter Coffee and Sweet Lassi are below their minimum, and Onion Pakora tests the case of stock
// equal to it.
VELMORA_SCREENSHOT("inventory_low_stock", 1100, 800, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::LowStockReportPage::route());
});
VELMORA_SCREENSHOT("inventory_valuation", 1100, 900, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::InventoryValuationPage::route());
});
VELMORA_SCREENSHOT("inventory_item_consumption", 1100, 800, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::month, inventory::ItemConsumptionReportPage::route());
});
// With no data the filter chip is not clicked and no report is generated, so this is the page just
// as it opens.
VELMORA_SCREENSHOT("inventory_current_stock_empty", 1100, 700, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::none, inventory::CurrentStockReportPage::route());
});
VELMORA_SCREENSHOT("inventory_valuation_empty", 1100, 700, [](ScreenshotContext& ctx) {
    return &open(ctx, Data::none, inventory::InventoryValuationPage::route());
});
