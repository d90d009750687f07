/*
 * Builds a menu page whose rows each open one inventory screen through the root navigator. The
 * constructor does all the work: a local table pairs each row's texts and icon with the static
 * route() function of its target page, and a loop turns the entries into navigation rows. The rows
 * go into one grouped section, with a styled note below it. Nothing is kept in members, so once
 * built the page lives on through its child widgets and the click handlers.
 */
#include "app/features/inventory_reports/views/inventory_reports_hub_page.h"

#include "app/core/widgets/settings_rows.h"
#include "app/features/inventory_reports/views/add_quantity_stock_page.h"
#include "app/features/inventory_reports/views/current_stock_report_page.h"
#include "app/features/inventory_reports/views/inventory_dashboard_page.h"
#include "app/features/inventory_reports/views/item_consumption_report_page.h"
#include "app/features/inventory_reports/views/low_stock_report_page.h"
#include "app/features/inventory_reports/views/stock_in_report_page.h"
#include "app/features/inventory_reports/views/stock_movement_report_page.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::inventory {

InventoryReportsHubPage::InventoryReportsHubPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inventoryReportsHubPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new SettingsSectionScaffold(QStringLiteral("Inventory Reports"),
                                                 SettingsSectionScaffold::BackArrow::shown, this);
    layout->addWidget(scaffold);

    // Holds only pointers to string literals and a plain function pointer, so a static route()
    // member fits without a wrapper and no target page is built while the menu is being set up.
    struct Row {
        const char* name;
        AppIcon icon;
        const char* title;
        const char* subtitle;
        ui::RouteSpec (*route)();
    };
    // Entries are handed to the section in this order. A new screen needs just one more entry
    // here, provided its page has a static route() that takes no arguments.
    const Row rows[] = {
        {"hubAddQuantityStockRow", AppIcon::add, "Add Quantity Stock",
         "Stock in for inventory quantity & valuation reports", &AddQuantityStockPage::route},
        {"hubDashboardRow", AppIcon::dashboard, "Inventory Dashboard",
         "Summary cards, stock in/out & top consumed items", &InventoryDashboardPage::route},
        {"hubCurrentStockRow", AppIcon::category, "Current Stock",
         "Opening, movements & current stock by item", &CurrentStockReportPage::route},
        {"hubStockMovementRow", AppIcon::refresh, "Stock Movement",
         "All inventory movements with filters", &StockMovementReportPage::route},
        {"hubStockInRow", AppIcon::upload, "Stock In", "Purchases and stock received",
         &StockInReportPage::route},
        {"hubWastageRow", AppIcon::deleteBin, "Wastage Report", "Expired, damaged & other wastage",
         &WastageReportPage::route},
        {"hubLowStockRow", AppIcon::info, "Low Stock Report", "Items at or below minimum stock",
         &LowStockReportPage::route},
        {"hubValuationRow", AppIcon::payments, "Inventory Valuation", "Current stock value by item",
         &InventoryValuationPage::route},
        {"hubConsumptionRow", AppIcon::restaurantMenu, "Item Consumption",
         "Sold qty, revenue & gross profit", &ItemConsumptionReportPage::route},
    };
    QList<QWidget*> navRows;
    for (const Row& row : rows) {
        // Copies the function pointer out of the table because the click handler outlives this
        // constructor. Capturing row by reference would leave the handler pointing into a local
        // array that no longer exists.
        const auto route = row.route;
        // The handler calls route() at each click, not now, so every visit pushes a newly made
        // RouteSpec.
        auto* nav = new SettingsNavRow(row.icon, QString::fromUtf8(row.title),
                                       QString::fromUtf8(row.subtitle),
                                       [route] { ui::Navigator::root().push(route()); });
        nav->setObjectName(QString::fromLatin1(row.name));
        navRows.append(nav);
    }
    scaffold->addToBody(new SettingsGroupedSection(navRows));

    auto* note = AppStyle::label(QString::fromUtf8(kNote),
                                 MyFont::regular(13, AppColors::warningText), scaffold);
    // The style rule below selects the label by this name, so the two must change together.
    note->setObjectName(QStringLiteral("hubNote"));
    note->setWordWrap(true);
    // Appends to the label's current style sheet, since setStyleSheet replaces the whole text and
    // would drop what was there. The arg() call binds to the new literal alone, so percent signs
    // in the existing sheet are left untouched.
    note->setStyleSheet(note->styleSheet() +
                        QStringLiteral("QLabel#hubNote { background: %1; border: 1px solid %2; "
                                       "border-radius: 10px; padding: 12px 14px; }")
                            .arg(AppColors::warningFill.name(), AppColors::warningEdge.name()));
    scaffold->addToBody(note);
}

// The factory makes the page without a parent, so whoever runs it has to take ownership.
ui::RouteSpec InventoryReportsHubPage::route() {
    return {QString::fromLatin1(kRouteName), [] { return new InventoryReportsHubPage; }};
}

} // namespace velmora::inventory
