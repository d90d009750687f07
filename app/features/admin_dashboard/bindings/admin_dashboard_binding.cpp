/*
 * Gives the settings hub a callback for its admin dashboard screen; the route is built and pushed
 * on the root navigator only when that callback runs.
 */
#include "app/features/admin_dashboard/bindings/admin_dashboard_binding.h"

#include "app/core/services/shell_pages.h"
#include "app/features/admin_dashboard/views/admin_dashboard_page.h"
#include "platform/ui/navigator.h"

namespace velmora {

void AdminDashboardBinding::dependencies() {
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenAdminDashboard),
                                  [] { ui::Navigator::root().push(AdminDashboardPage::route()); });
}

} // namespace velmora
