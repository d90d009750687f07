/*
 * Builds the settings sections from three shared parts: navigation rows filtered by role, switch
 * rows tied to an observable, and a radio list. Sections that only navigate describe their rows as
 * data and pass them to addNavRows(). The navigation and kitchen sections start loading their
 * settings without waiting and build their widgets from the values held at that moment; bindings
 * then move the widgets when a value changes. User input goes the other way, through the
 * controller's setters, so the observable stays the one source of what is shown.
 */
#include "app/features/settings/views/settings_section_pages.h"

#include "app/core/services/shell_pages.h"
#include "app/features/settings/controllers/settings_controller.h"
#include "app/features/settings/views/profile_view.h"
#include "app/features/settings/views/screen_not_built_page.h"
#include "app/features/settings/views/settings_permissions_section_page.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Passed to runDetached() for the background tasks started in this file.
constexpr auto kTag = "Settings";

// Looked up on each call, so a handler such as the sign-out row's needs no captured reference.
SettingsController& controller() {
    return ui::Registry::find<SettingsController>();
}

// A navigation row of a section: who sees it and what it opens.
struct NavRowSpec {
    // The texts are raw pointers, so they must point to strings that last, such as literals.
    // addNavRows() reads this one as Latin-1 and the title and subtitle as UTF-8.
    const char* objectName;
    AppIcon icon;
    const char* title;
    const char* subtitle;
    // When true, the row is not created at all for a user who is not an admin, rather than shown
    // disabled.
    bool adminsOnly;
    std::function<void()> open;
    // Rows that leave this out pass no accent to the nav row; the sign-out row sets the error
    // colour.
    std::optional<QColor> accent = std::nullopt;
};

// The closure keeps the two pointers, not copies of the text, and turns them into strings at the
// click. Callers must therefore pass strings that outlive the row, as the literals and screen keys
// used here do.
std::function<void()> openScreenOf(const char* key, const char* title) {
    return [key, title] { openSettingsScreen(QString::fromLatin1(key), QString::fromUtf8(title)); };
}

// The role is read once, while the page is being built, so a later role change does not alter a
// page that is already open. Rows keep the order of the specs.
void addNavRows(SettingsSectionScaffold* page, const QList<NavRowSpec>& specs) {
    const bool admin = controller().isAdmin();
    QList<QWidget*> rows;
    for (const NavRowSpec& spec : specs) {
        if (spec.adminsOnly && !admin) {
            continue;
        }
        auto* row = new SettingsNavRow(spec.icon, QString::fromUtf8(spec.title),
                                       QString::fromUtf8(spec.subtitle), spec.open, spec.accent);
        row->setObjectName(QString::fromLatin1(spec.objectName));
        rows.append(row);
    }
    // The section is added even when the filter left no rows, in which case it gets an empty list.
    page->addToBody(new SettingsGroupedSection(rows, page));
}

// Only stores the builder, so making a route creates no widget. The page is built when the builder
// runs, which is also when it reads the role and starts its loads.
ui::RouteSpec routeOf(const char* name, std::function<QWidget*()> build) {
    return ui::RouteSpec{QString::fromLatin1(name), std::move(build)};
}

} // namespace

// Ties a switch to an observable in both directions: a change by the user runs the setter, and a
// change of the observable moves the switch. The value and the setter must belong to the same
// setting, or the switch would change one thing and show another.
SettingsSwitchRow* boundSwitchRow(const QString& objectName, AppIcon icon, const QString& title,
                                  const QString& subtitle, ui::Observable<bool>& value,
                                  std::function<QCoro::Task<void>(bool)> setter, QWidget* context) {
    auto* row = new SettingsSwitchRow(icon, title, subtitle, value.value(),
                                      [setter = std::move(setter)](bool newValue) {
                                          // The setter only returns a task; runDetached() takes it
                                          // over, so the click handler returns without waiting for
                                          // the change to be stored.
                                          runDetached(setter(newValue), QString::fromLatin1(kTag),
                                                      QStringLiteral("Changing a setting"));
                                      });
    row->setObjectName(objectName);
    // The first value came through the constructor above; this covers later ones. If the row is
    // built with false and a load then sets true, the callback switches it on. The callback holds
    // a raw pointer, so the row must live as long as the binding made for the context.
    value.bind(context, [row](bool v) { row->setValue(v); });
    return row;
}

// A choice's position is its identity throughout: choice i gets button i, choose receives i, and
// selected must return the same numbering. Reordering the choices therefore means reordering what
// both callbacks map to.
SettingsRadioList::SettingsRadioList(const QList<SettingsRadioChoice>& choices,
                                     std::function<int()> selected, std::function<void(int)> choose,
                                     QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_selected(std::move(selected)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);
    for (int i = 0; i < choices.size(); ++i) {
        const SettingsRadioChoice& choice = choices[i];
        auto* block = new QWidget(this);
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 2, 0, 2);
        blockLayout->setSpacing(0);
        // A radio button's text treats a single ampersand as a shortcut mark, so titles go through
        // literalAmpersands() to show it as written.
        auto* radio = new QRadioButton(AppStyle::literalAmpersands(choice.title), block);
        radio->setObjectName(choice.objectName);
        radio->setCursor(Qt::PointingHandCursor);
        radio->setStyleSheet(MyFont::semiBold(AppColors::navy, 14).styleSheet());
        blockLayout->addWidget(radio);
        auto* subtitle =
            AppStyle::label(choice.subtitle, MyFont::regular(12, AppColors::muted), block);
        subtitle->setWordWrap(true);
        // The left indent sets the subtitle in from the radio's round indicator, towards its
        // title.
        subtitle->setContentsMargins(26, 0, 0, 0);
        blockLayout->addWidget(subtitle);
        layout->addWidget(block);
        // Each radio sits in its own block widget, and Qt's automatic exclusivity works only among
        // buttons with the same parent. The group is what makes checking one button uncheck the
        // others.
        m_group->addButton(radio, i);
        m_buttons.append(radio);
        // The button shows the value, not the click: it moves once the value has changed.
        connect(radio, &QRadioButton::clicked, this, [this, choose, i] {
            // Qt has already checked the clicked button by now, so this puts the mark back. With
            // choice 0 selected and 2 clicked, the mark returns to 0, then choose(2) runs, and it
            // moves to 2 when the owner calls refresh() after the value has changed.
            refresh();
            // Clicking the choice that is already selected starts no change.
            if (choose && i != m_selected()) {
                choose(i);
            }
        });
    }
    // Shows the current value from the start, without waiting for a change.
    refresh();
}

// Only ever checks a button, because the exclusive group unchecks the previous one by itself.
// Without a selected callback the index is -1; that, or any index outside the list, matches no
// button and leaves the marks as they are.
void SettingsRadioList::refresh() {
    const int selected = m_selected ? m_selected() : -1;
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (i == selected) {
            m_buttons[i]->setChecked(true);
        }
    }
}

SettingsBusinessSectionPage::SettingsBusinessSectionPage(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("Business"), BackArrow::shown, parent) {
    // These rows are all for admins, so for anybody else the section comes out empty.
    addNavRows(this, {
                         {"businessDashboardRow", AppIcon::dashboard, "Dashboard",
                          "Sales, expenses & reserved tables overview", true,
                          openScreenOf(settingsScreenAdminDashboard, "Dashboard")},
                         {"businessTransactionsRow", AppIcon::currencyRupee, "Transactions",
                          "View sales and payment history", true,
                          openScreenOf(settingsScreenBillHistory, "Transactions")},
                         {"businessActivityLogRow", AppIcon::schedule, "Activity Log",
                          "Audit trail of deletes and key actions", true,
                          openScreenOf(settingsScreenActivityLog, "Activity Log")},
                         {"businessExpensesRow", AppIcon::payments, "Expenses",
                          "Track and add business expenses", true,
                          openScreenOf(settingsScreenExpenses, "Expenses")},
                         {"businessExportRow", AppIcon::upload, "Export",
                          "Download transactions & expenses to Excel", true,
                          openScreenOf(settingsScreenExport, "Export")},
                         {"businessItemSalesRow", AppIcon::restaurantMenu, "Item Sales Report",
                          "Quantity sold per menu item by date range", true,
                          openScreenOf(settingsScreenItemSalesReport, "Item Sales Report")},
                         {"businessInventoryReportsRow", AppIcon::folder, "Inventory Reports",
                          "Stock, movements, wastage, valuation & consumption", true,
                          openScreenOf(settingsScreenInventoryReports, "Inventory Reports")},
                     });
}

ui::RouteSpec SettingsBusinessSectionPage::route() {
    return routeOf(kRouteName, [] { return new SettingsBusinessSectionPage; });
}

SettingsRestaurantSectionPage::SettingsRestaurantSectionPage(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("Restaurant setup"), BackArrow::shown, parent) {
    // For a user who is not an admin, two of the seven rows remain: Tables and Stock Management.
    // The Permissions row pushes its own page on the root navigator; the others open a screen by
    // key.
    addNavRows(
        this,
        {
            {"restaurantTablesRow", AppIcon::tableRestaurant, "Tables",
             "Add or manage dining tables", false, openScreenOf(settingsScreenTables, "Tables")},
            {"restaurantMenuRow", AppIcon::menuBook, "Menu", "Categories and menu items", true,
             openScreenOf(settingsScreenMenu, "Menu")},
            {"restaurantStaffRow", AppIcon::login, "Staff",
             "Add staff, send password reset & remove access", true,
             openScreenOf(settingsScreenStaff, "Staff")},
            {"restaurantPermissionsRow", AppIcon::lock, "Permissions",
             "Staff edit limits & mark-as-delivered per user", true,
             [] { ui::Navigator::root().push(SettingsPermissionsSectionPage::route()); }},
            {"restaurantImageKitRow", AppIcon::cloudUpload, "Zomato / ImageKit",
             "Screenshot uploads for delivery orders", true,
             openScreenOf(settingsScreenImageKit, "Zomato / ImageKit")},
            {"restaurantStockRow", AppIcon::category, "Stock Management",
             "Mark menu items in stock or out of stock", false,
             openScreenOf(settingsScreenStockManagement, "Stock Management")},
            {"restaurantAddQuantityStockRow", AppIcon::add, "Add Quantity Stock",
             "Add purchase qty for inventory reports (not menu availability)", true,
             openScreenOf(settingsScreenAddQuantityStock, "Add Quantity Stock")},
        });
}

ui::RouteSpec SettingsRestaurantSectionPage::route() {
    return routeOf(kRouteName, [] { return new SettingsRestaurantSectionPage; });
}

SettingsNavigationSectionPage::SettingsNavigationSectionPage(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("Navigation"), BackArrow::shown, parent) {
    // The lambdas below capture this reference by reference, which binds them to the controller
    // itself and not to the local name, so they stay valid after the constructor returns as long
    // as the controller lives.
    auto& c = controller();
    // Started before the widgets exist, which loses nothing: a value that is already there is read
    // when the widgets are built, and a later one arrives through the bindings.
    runDetached(c.loadAppTabSettings(), QString::fromLatin1(kTag),
                QStringLiteral("Loading the tab mode"));
    runDetached(c.loadDashboardSettings(), QString::fromLatin1(kTag),
                QStringLiteral("Loading the dashboard settings"));

    // Static, so the choose callback can still index it after the constructor has ended. The order
    // must match the radio choices below and also the enum's numeric values, because the selected
    // callback casts the mode to an index. Index 1, for example, must be kitchenOnly in all three
    // places.
    static const AppTabMode modes[] = {AppTabMode::dashboardOnly, AppTabMode::kitchenOnly,
                                       AppTabMode::dashboardAndKitchen};
    auto* radios = new SettingsRadioList(
        {
            {QStringLiteral("tabMode_dashboardOnly"), QStringLiteral("Dashboard Only"),
             QStringLiteral("Kitchen tab will be hidden")},
            {QStringLiteral("tabMode_kitchenOnly"), QStringLiteral("Kitchen Only"),
             QStringLiteral("Dashboard tab will be hidden")},
            {QStringLiteral("tabMode_dashboardAndKitchen"), QStringLiteral("Dashboard + Kitchen"),
             QStringLiteral("Both tabs will be visible")},
        },
        [&c] { return static_cast<int>(c.appTabMode.value()); },
        [&c](int index) {
            // The index comes from one of the three buttons, so it stays within 0 to 2.
            runDetached(c.setAppTabMode(modes[index]), QString::fromLatin1(kTag),
                        QStringLiteral("Changing the tab mode"));
        },
        this);
    // Completes the click: the radio list put its mark back, and this moves it once the mode has
    // really changed. The new mode is ignored because refresh() reads it again through the
    // selected callback.
    c.appTabMode.bind(this, [radios](AppTabMode) { radios->refresh(); });

    auto* serve = boundSwitchRow(
        QStringLiteral("dashboardServeRingtoneRow"), AppIcon::restaurant,
        QStringLiteral("Dashboard serve ringtone"),
        QStringLiteral("Play a sound when items are marked served on the Dashboard"),
        c.dashboardServeRingtoneEnabled,
        [&c](bool v) { return c.setDashboardServeRingtoneEnabled(v); }, this);
    auto* completion = boundSwitchRow(
        QStringLiteral("orderCompletionNotificationRow"), AppIcon::check,
        QStringLiteral("Order Completion Notification"),
        QStringLiteral("Show a Notify Admin button on the Dashboard so staff can alert admin when "
                       "an order is ready for billing"),
        c.orderCompletionNotificationEnabled,
        [&c](bool v) { return c.setOrderCompletionNotificationEnabled(v); }, this);
    // The radio list and both switches share one card, in this order.
    addToBody(new SettingsGroupedSection({radios, serve, completion}, this));
}

ui::RouteSpec SettingsNavigationSectionPage::route() {
    return routeOf(kRouteName, [] { return new SettingsNavigationSectionPage; });
}

SettingsKitchenSectionPage::SettingsKitchenSectionPage(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("Kitchen"), BackArrow::shown, parent) {
    auto& c = controller();
    // Not awaited, so the switches first show the values the controller already holds and follow
    // when the load changes them.
    runDetached(c.loadKitchenSettings(), QString::fromLatin1(kTag),
                QStringLiteral("Loading the kitchen settings"));
    // Each row pairs an observable with its own setter, and the page is the context of the
    // bindings. A new switch needs both halves, and its value has to be covered by the load above
    // to be fresh on opening.
    QList<QWidget*> rows{
        boundSwitchRow(
            QStringLiteral("kitchenShowTableAllOrdersRow"), AppIcon::tableRestaurant,
            QStringLiteral("Show all table orders"),
            QStringLiteral("Group items by table with time for each round"),
            c.kitchenShowTableAllOrders, [&c](bool v) { return c.setKitchenShowTableAllOrders(v); },
            this),
        boundSwitchRow(
            QStringLiteral("kitchenPreparationViewRow"), AppIcon::soupKitchen,
            QStringLiteral("Enable Kitchen Preparation View"),
            QStringLiteral("Group kitchen orders by item with qty \u00D7 table lines"),
            c.kitchenPreparationViewEnabled,
            [&c](bool v) { return c.setKitchenPreparationViewEnabled(v); }, this),
        boundSwitchRow(
            QStringLiteral("kitchenShowServeOrderScreenRow"), AppIcon::check,
            QStringLiteral("Show Serve Orders screen"),
            QStringLiteral("When off, hide Served Orders tab and combine all items in All Orders"),
            c.kitchenShowServeOrderScreen,
            [&c](bool v) { return c.setKitchenShowServeOrderScreen(v); }, this),
        boundSwitchRow(
            QStringLiteral("kitchenVoiceAnnouncementRow"), AppIcon::restaurantMenu,
            QStringLiteral("Speaker / Voice Announcement"),
            QStringLiteral("When on, a speaker icon is shown on kitchen orders and "
                           "preparation cards so staff can hear the items read aloud."),
            c.kitchenVoiceAnnouncementEnabled,
            [&c](bool v) { return c.setKitchenVoiceAnnouncementEnabled(v); }, this),
        boundSwitchRow(
            QStringLiteral("kitchenBackgroundRingtoneRow"), AppIcon::schedule,
            QStringLiteral("Enable Order Ringtone in Background"),
            QStringLiteral("When on, new and updated order bells also play if the app is locked "
                           "or in the background. When off, bells play only while the Kitchen "
                           "screen is open."),
            c.kitchenBackgroundOrderRingtoneEnabled,
            [&c](bool v) { return c.setKitchenBackgroundOrderRingtoneEnabled(v); }, this),
    };
    addToBody(new SettingsGroupedSection(rows, this));
}

ui::RouteSpec SettingsKitchenSectionPage::route() {
    return routeOf(kRouteName, [] { return new SettingsKitchenSectionPage; });
}

SettingsAccountSectionPage::SettingsAccountSectionPage(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("Account"), BackArrow::shown, parent) {
    // Needed for the profile subtitle only; neither row is limited to admins, so both appear for
    // everybody.
    const bool admin = controller().isAdmin();
    addNavRows(
        this,
        {
            {"accountProfileRow", AppIcon::login, "My Profile",
             admin ? "View account details and change password" : "View your name and email", false,
             [] { ui::Navigator::root().push(ProfileView::route()); }},
            {"accountSignOutRow", AppIcon::logout, "Sign out", "Log out of your account", false,
             [] {
                 // Runs detached and captures nothing from the page, so signing out can carry on
                 // even if this page is closed in the meantime.
                 runDetached(controller().signOut(), QString::fromLatin1(kTag),
                             QStringLiteral("Signing out"));
             },
             AppColors::error},
        });
}

ui::RouteSpec SettingsAccountSectionPage::route() {
    return routeOf(kRouteName, [] { return new SettingsAccountSectionPage; });
}

} // namespace velmora
