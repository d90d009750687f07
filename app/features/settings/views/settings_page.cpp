/*
 * Shows the hub of settings sections, switching a two-page stack between a spinner and the rows.
 * Changes to the controller's loading flag or role lead to rebuild(), which either selects the
 * spinner or recreates the rows from a fixed table. Each row pushes its section's route on the
 * root navigator.
 */
#include "app/features/settings/views/settings_page.h"

#include "app/features/settings/controllers/settings_controller.h"
#include "app/features/settings/views/settings_billing_section_page.h"
#include "app/features/settings/views/settings_section_pages.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Turns a route function into a click handler. The route is made at click time, so each opening
// gets a new one.
std::function<void()> push(ui::RouteSpec (*route)()) {
    return [route] { ui::Navigator::root().push(route()); };
}

} // namespace

SettingsPage::SettingsPage(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("Settings"), BackArrow::hidden, parent)
    , m_controller(ui::Registry::find<SettingsController>())
    , m_stack(new QStackedWidget(this)) {
    // Added first, so the spinner is index 0 and the rows are index 1; rebuild() selects them by
    // these numbers.
    auto* spinnerPage = new QWidget(m_stack);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new ui::Spinner(spinnerPage);
    spinner->setObjectName(QStringLiteral("roleSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_stack->addWidget(spinnerPage);
    m_rows = new QWidget(m_stack);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_rows);
    addToBody(m_stack);

    // The bindings are in place before the load starts, so its changes reach the page. The direct
    // rebuild() sets the first view from the state as it stands, for instance when the role is
    // already known.
    m_controller.roleLoading.bind(this, [this](bool) { rebuild(); });
    m_controller.role.bind(this, [this](const std::optional<QString>&) { rebuild(); });
    rebuild();
    runDetached(m_controller.loadUserRole(), QStringLiteral("SettingsPage"),
                QStringLiteral("Loading the role"));
}

void SettingsPage::rebuild() {
    // While loading, the old rows stay untouched behind the spinner. A role change in this phase
    // builds nothing until the flag drops.
    if (m_controller.roleLoading.value()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // takeAt() only detaches the layout item. The widget is still a child of m_rows, so it is
    // deleted separately; otherwise old sections would pile up with each rebuild.
    while (auto* item = m_rowsLayout->takeAt(0)) {
        if (auto* widget = item->widget()) {
            delete widget;
        }
        delete item;
    }
    // The table order is the display order. A row marked adminsOnly is skipped for other roles, so
    // staff get five rows and admins six.
    struct HubRowSpec {
        const char* objectName;
        AppIcon icon;
        const char* title;
        const char* subtitle;
        bool adminsOnly;
        ui::RouteSpec (*route)();
    };
    static const HubRowSpec specs[] = {
        {"hubBusinessRow", AppIcon::dashboard, "Business",
         "Dashboard, transactions, expenses & export", true, &SettingsBusinessSectionPage::route},
        {"hubRestaurantRow", AppIcon::restaurant, "Restaurant setup",
         "Tables, menu, staff, Zomato & stock", false, &SettingsRestaurantSectionPage::route},
        {"hubBillingRow", AppIcon::payments, "Billing", "GST, printer & receipt options", false,
         &SettingsBillingSectionPage::route},
        {"hubNavigationRow", AppIcon::menu, "Navigation",
         "App tab layout & dashboard notifications", false, &SettingsNavigationSectionPage::route},
        {"hubKitchenRow", AppIcon::soupKitchen, "Kitchen", "Kitchen display & alerts", false,
         &SettingsKitchenSectionPage::route},
        {"hubAccountRow", AppIcon::lock, "Account", "Profile & sign out", false,
         &SettingsAccountSectionPage::route},
    };
    const bool admin = m_controller.isAdmin();
    QList<QWidget*> rows;
    for (const HubRowSpec& spec : specs) {
        if (spec.adminsOnly && !admin) {
            continue;
        }
        auto* row = new SettingsHubRow(spec.icon, QString::fromUtf8(spec.title),
                                       QString::fromUtf8(spec.subtitle), push(spec.route));
        row->setObjectName(QString::fromLatin1(spec.objectName));
        rows.append(row);
    }
    m_rowsLayout->addWidget(new SettingsGroupedSection(rows, m_rows));
    m_stack->setCurrentIndex(1);
}

} // namespace velmora
