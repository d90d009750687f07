// The settings hub in the shell (admin and staff), each of its sections, the permissions page
// with the restaurant's users, the profile (admin and staff) and the page of a screen that is
// not built yet, over an embedded store and real accounts in the screen's data folder.

#include "tools/screenshots/admin_session.h"
#include "tools/screenshots/screenshot_registry.h"

#include "app/core/bindings/core_binding.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/utils/phone_number_rule.h"
#include "app/features/settings/bindings/settings_binding.h"
#include "app/features/settings/controllers/settings_controller.h"
#include "app/features/settings/views/bill_customer_contacts_page.h"
#include "app/features/settings/views/create_staff_view.h"
#include "app/features/settings/views/profile_view.h"
#include "app/features/settings/views/screen_not_built_page.h"
#include "app/features/settings/views/settings_billing_section_page.h"
#include "app/features/settings/views/settings_permissions_section_page.h"
#include "app/features/settings/views/settings_section_pages.h"
#include "app/features/settings/views/staff_list_view.h"
#include "app/features/shell/bindings/shell_binding.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "app/features/shell/views/bottom_navigation_view.h"
#include "app/features/stock/bindings/stock_binding.h"
#include "app/features/stock/controllers/stock_controller.h"
#include "app/features/stock/views/stock_management_page.h"
#include "app/features/stock/views/stock_out_mode_sheet.h"
#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QDir>

using velmora::screenshots::ScreenshotContext;
namespace docstore = velmora::docstore;
namespace auth = velmora::auth;
namespace ui = velmora::ui;

namespace {

enum class Who { admin, staff };

// Restaurant "Spice Route" with its admin Asha and two staff members; signs in the one asked
// for and loads the role as the hub does.
ui::NavigatorHost& openSettings(ScreenshotContext& ctx, Who who) {
    // Opens the store and the accounts before the bindings register their services, and the
    // registry lookups further down rely on those bindings.
    auto accounts = velmora::screenshots::openStoreWithAccounts(ctx);
    velmora::CoreBinding::dependencies();
    velmora::ShellBinding::dependencies();
    velmora::SettingsBinding::dependencies();
    velmora::StockBinding::dependencies();

    auto db = docstore::Firestore::instance();
    // Written before any user, because the user documents refer to this restaurant by its id "r1".
    ctx.run(db.doc("restaurants/r1")
                .set({{"name", "Spice Route"},
                      {"status", "active"},
                      {"cgstPercentage", 2.5},
                      {"sgstPercentage", 2.5},
                      {"staffEditDeleteLimitMinutes", 10}}));
    struct Person {
        const char* email;
        const char* name;
        const char* role;
        bool delivered;
    };
    // The two staff members differ in their delivery permission, so the permissions page shows
    // that switch both on and off.
    const Person people[] = {
        {"asha@spiceroute.example", "Asha Menon", "Admin", true},
        {"ravi@spiceroute.example", "Ravi Kumar", "Staff", false},
        {"meera@spiceroute.example", "Meera Iyer", "Staff", true},
    };
    QString signedIn;
    for (const Person& person : people) {
        // The account's uid becomes the id of the user document, which ties the sign-in to its
        // profile.
        const QString uid = ctx.run(accounts->createAccount(person.email, "secret12"));
        ctx.run(db.doc("users/" + uid)
                    .set({{"name", person.name},
                          {"email", person.email},
                          {"role", person.role},
                          {"restaurantId", "r1"},
                          {"active", true},
                          {"allowMarkAsDelivered", person.delivered}}));
        // True when both sides agree, so anyone who is not an admin counts as staff. For
        // Who::staff, Asha gives false == true and is passed over, while Ravi gives false == false
        // and is chosen.
        const bool chosen = (who == Who::admin) == (QLatin1String(person.role) == "Admin");
        // Only the first match signs in: Meera also counts as staff, but signedIn already holds
        // Ravi's uid by then. The staff screens are thus drawn without the delivery permission.
        if (chosen && signedIn.isEmpty()) {
            signedIn = uid;
            ctx.run(accounts->signInWithEmailAndPassword(person.email, "secret12"));
        }
    }
    auto& session = ui::Registry::find<velmora::RestaurantSession>();
    const auto snapshot = ctx.run(db.doc("users/" + signedIn).get());
    // The session's profile is filled by hand from the stored document, before the controller
    // loads the role.
    session.profile.set(velmora::UserProfile::fromFirestore(snapshot.data(), signedIn));
    ctx.run(ui::Registry::find<velmora::SettingsController>().loadUserRole());
    // Longer than the default 300 ms, so the page's own loading has more time to finish.
    ctx.setSettleMs(500);
    return ctx.navigatorHost();
}

QWidget* hub(ScreenshotContext& ctx, Who who) {
    auto& host = openSettings(ctx, who);
    // Replaces the whole stack, so the shell is its only route, as opposed to the single sections,
    // which are pushed.
    host.navigator().replaceAll({"shell", [] { return new velmora::BottomNavigationView; }});
    // The shell is put in place first and then moved to the tab at index 2, which holds the
    // settings hub.
    ui::Registry::find<velmora::ShellController>().changeTab(2);
    return &host;
}

// Takes a ready route, so one function serves every section page. Accounts and session are set up
// before the push, so the page finds its user signed in when it is built.
QWidget* section(ScreenshotContext& ctx, Who who, const ui::RouteSpec& route) {
    auto& host = openSettings(ctx, who);
    host.navigator().push(route);
    return &host;
}

// A menu of three categories, some items out of stock by hand or until a restock time, the first
// two categories expanded and two entries selected.
QWidget* stockManagement(ScreenshotContext& ctx, bool withSheet) {
    // Signed in as staff, so the picture shows what a staff member sees of the stock page.
    auto& host = openSettings(ctx, Who::staff);
    auto db = docstore::Firestore::instance();
    // Tomorrow at 15:00 lies in the future whenever the tool runs, so the restock time has not
    // passed. The date shown changes from day to day.
    const QDateTime restock = QDateTime(QDate::currentDate().addDays(1), QTime(15, 0));
    struct Item {
        const char* category;
        const char* id;
        const char* name;
        int sortOrder;
        bool inStock;
        // Counts only for items that are out of stock; for the others it is never read.
        bool automatic;
    };
    // The ids and names are independent of each other; the ids build the document paths and the
    // selection keys. The soup is stored as two documents, and only its full portion is out of
    // stock.
    const Item items[] = {
        {"starters", "paneerTikka", "Paneer Tikka", 0, true, false},
        {"starters", "hummus", "Hara Bhara Kabab", 1, false, true},
        {"starters", "soupHalf", "Tomato Soup (Half)", 2, true, false},
        {"starters", "soupFull", "Tomato Soup (Full)", 3, false, true},
        {"mains", "dal", "Dal Makhani", 0, true, false},
        {"mains", "biryani", "Veg Biryani", 1, false, false},
        {"mains", "paneer", "Kadai Paneer", 2, true, false},
        {"drinks", "lassi", "Sweet Lassi", 0, true, false},
        {"drinks", "chaas", "Masala Chaas", 1, true, false},
    };
    const std::pair<const char*, const char*> categories[] = {
        {"starters", "Starters"}, {"mains", "Main Course"}, {"drinks", "Drinks"}};
    // Numbers the categories in the order of the array: starters 0, mains 1, drinks 2.
    int order = 0;
    for (const auto& [id, name] : categories) {
        ctx.run(db.doc(QStringLiteral("restaurants/r1/menus/") + id)
                    .set({{"name", name}, {"sortOrder", order++}}));
    }
    for (const Item& item : items) {
        docstore::Map fields{{"name", item.name}, {"price", 180}, {"sortOrder", item.sortOrder}};
        // Items in stock carry no stock fields at all. Those out of stock get a mode as well, and
        // only the automatic ones a restock time: the biryani is stored as "manual" without a
        // time, the full soup as "auto" with one.
        if (!item.inStock) {
            fields.insert("inStock", false);
            fields.insert("stockMode", item.automatic ? "auto" : "manual");
            if (item.automatic) {
                fields.insert("nextStockTime", docstore::Timestamp::fromDateTime(restock));
            }
        }
        // Each write is waited for, so the menu is complete before the page is pushed.
        ctx.run(
            db.doc(QStringLiteral("restaurants/r1/menus/%1/items/%2").arg(item.category, item.id))
                .set(fields));
    }
    host.navigator().push(velmora::StockManagementPage::route());
    // The page must already be built and on top when push returns, because the cast result is used
    // directly.
    auto* page = qobject_cast<velmora::StockManagementPage*>(host.navigator().currentWidget());
    // The drinks stay as they are, so the picture has both open and untouched categories.
    page->setExpanded("starters", true);
    page->setExpanded("mains", true);
    auto& controller = ui::Registry::find<velmora::StockController>();
    // Keys are the category id and the item id joined by a bar. One selected item is in stock and
    // the other is not, so the selection is a mixed one.
    controller.toggleSelection("starters|paneerTikka", true);
    controller.toggleSelection("mains|biryani", true);
    if (withSheet) {
        // Started without waiting: the sheet stays open for the picture.
        auto sheet = velmora::StockOutModeSheet::open();
        Q_UNUSED(sheet);
    }
    return &host;
}

QWidget* savedCustomers(ScreenshotContext& ctx) {
    auto& host = openSettings(ctx, Who::admin);
    auto db = docstore::Firestore::instance();
    // Read once, so all the ages below count from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    struct Contact {
        const char* name;
        const char* mobile;
        int minutesAgo;
    };
    // Covers the number with a space, with a leading zero, with a country code and plain, and one
    // contact without a name. The ages run from 5 minutes over 60 × 26 = 1560 minutes, a day and
    // two hours, to 60 × 24 × 9 = 12960 minutes, nine days.
    const Contact contacts[] = {{"Rahul Sharma", "98765 43210", 5},
                                {"", "09123456780", 90},
                                {"Priya Nair", "+91 99887 76655", 60 * 26},
                                {"Anand", "8899001122", 60 * 24 * 9}};
    for (const Contact& c : contacts) {
        // The normalised number is also the document id, so two spellings that normalise alike
        // would share one document and the later write would replace the earlier. The number as
        // typed is kept beside it.
        const QString normalized = velmora::PhoneNumberRule::normalizePhone(c.mobile);
        ctx.run(db.doc("restaurants/r1/bill_customer_contacts/" + normalized)
                    .set({{"name", c.name},
                          {"mobile", c.mobile},
                          {"mobileNormalized", normalized},
                          {"updatedAt",
                           docstore::Timestamp::fromDateTime(now.addSecs(-60 * c.minutesAgo))}}));
    }
    // Pushed only after the contacts are stored, so the page's first load can find them.
    host.navigator().push(velmora::BillCustomerContactsPage::route());
    return &host;
}

} // namespace

// The hub is drawn for both roles at the same size, so the two pictures can be compared directly.
VELMORA_SCREENSHOT("settings_hub_admin", 1100, 700,
                   [](ScreenshotContext& ctx) { return hub(ctx, Who::admin); });
VELMORA_SCREENSHOT("settings_hub_staff", 1100, 700,
                   [](ScreenshotContext& ctx) { return hub(ctx, Who::staff); });
VELMORA_SCREENSHOT("settings_business", 1100, 700, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::SettingsBusinessSectionPage::route());
});
VELMORA_SCREENSHOT("settings_restaurant_admin", 1100, 760, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::SettingsRestaurantSectionPage::route());
});
// Same route as the admin's picture; only the signed-in user differs, so what changes on the page
// comes from the role.
VELMORA_SCREENSHOT("settings_restaurant_staff", 1100, 700, [](ScreenshotContext& ctx) {
    return section(ctx, Who::staff, velmora::SettingsRestaurantSectionPage::route());
});
// Taller than most of the section screens, to get more of this page into one picture.
VELMORA_SCREENSHOT("settings_billing_admin", 1100, 1100, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::SettingsBillingSectionPage::route());
});
VELMORA_SCREENSHOT("settings_billing_staff", 1100, 900, [](ScreenshotContext& ctx) {
    return section(ctx, Who::staff, velmora::SettingsBillingSectionPage::route());
});
// The admin's billing page again at 420 pixels; the width reaches the page through the host's
// size.
VELMORA_SCREENSHOT("settings_billing_narrow", 420, 860, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::SettingsBillingSectionPage::route());
});
VELMORA_SCREENSHOT("settings_navigation", 1100, 700, [](ScreenshotContext& ctx) {
    return section(ctx, Who::staff, velmora::SettingsNavigationSectionPage::route());
});
VELMORA_SCREENSHOT("settings_kitchen", 1100, 760, [](ScreenshotContext& ctx) {
    return section(ctx, Who::staff, velmora::SettingsKitchenSectionPage::route());
});
VELMORA_SCREENSHOT("settings_account", 1100, 700, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::SettingsAccountSectionPage::route());
});
VELMORA_SCREENSHOT("settings_permissions", 1100, 900, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::SettingsPermissionsSectionPage::route());
});
VELMORA_SCREENSHOT("settings_profile_admin", 1100, 900, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::ProfileView::route());
});
VELMORA_SCREENSHOT("settings_profile_staff", 1100, 700, [](ScreenshotContext& ctx) {
    return section(ctx, Who::staff, velmora::ProfileView::route());
});
// The text handed to the route names the screen that the placeholder page stands in for.
VELMORA_SCREENSHOT("settings_screen_not_built", 1100, 700, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::ScreenNotBuiltPage::route("Expenses"));
});
VELMORA_SCREENSHOT("staff_list", 1100, 700, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::StaffListView::route());
});
// Same users and route as the wide list, so only the layout differs.
VELMORA_SCREENSHOT("staff_list_narrow", 420, 860, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::StaffListView::route());
});
VELMORA_SCREENSHOT("staff_create", 1100, 700, [](ScreenshotContext& ctx) {
    return section(ctx, Who::admin, velmora::CreateStaffView::route());
});
VELMORA_SCREENSHOT("stock_management", 1100, 800,
                   [](ScreenshotContext& ctx) { return stockManagement(ctx, false); });
// Selection and expanded categories are the same as in the wide picture.
VELMORA_SCREENSHOT("stock_management_narrow", 420, 860,
                   [](ScreenshotContext& ctx) { return stockManagement(ctx, false); });
// The only stock screen that asks for the sheet; its data and selection match the two above.
VELMORA_SCREENSHOT("stock_out_sheet", 1100, 800,
                   [](ScreenshotContext& ctx) { return stockManagement(ctx, true); });
VELMORA_SCREENSHOT("bill_customers", 1100, 700,
                   [](ScreenshotContext& ctx) { return savedCustomers(ctx); });
