/*
 * Registers the services, sub-screens and tab page of the settings area in one static call, then
 * runs the inventory reports binding. Most services are handed over as factories, while the
 * sub-screens are handed over as callbacks that push a route on the root navigator.
 */
#include "app/features/settings/bindings/settings_binding.h"

#include "app/core/services/shell_pages.h"
#include "app/features/inventory_reports/bindings/inventory_reports_binding.h"
#include "app/features/settings/controllers/profile_controller.h"
#include "app/features/settings/controllers/settings_controller.h"
#include "app/features/settings/controllers/staff_controller.h"
#include "app/features/settings/repositories/bill_customer_contacts_repository.h"
#include "app/features/settings/repositories/staff_repository.h"
#include "app/features/settings/views/bill_customer_contacts_page.h"
#include "app/features/settings/views/settings_page.h"
#include "app/features/settings/views/staff_list_view.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

void SettingsBinding::dependencies() {
    using ui::LazyKind;
    using ui::Registry;
    Registry::lazyPut<ProfileController>([] { return std::make_unique<ProfileController>(); },
                                         LazyKind::reCreatable);
    // Unlike its neighbours, this controller is constructed right here, during registration.
    Registry::put<SettingsController>(std::make_unique<SettingsController>());
    Registry::lazyPut<StaffRepository>([] { return std::make_unique<StaffRepository>(); },
                                       LazyKind::reCreatable);
    // The repository is looked up when the factory runs, so each new controller gets the one
    // registered at that moment.
    Registry::lazyPut<StaffController>(
        [] { return std::make_unique<StaffController>(Registry::find<StaffRepository>()); },
        LazyKind::reCreatable);
    Registry::lazyPut<BillCustomerContactsRepository>(
        [] { return std::make_unique<BillCustomerContactsRepository>(); }, LazyKind::reCreatable);
    // The route is built inside the callback, so every opening pushes a fresh one.
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenBillCustomers), [] {
        ui::Navigator::root().push(BillCustomerContactsPage::route());
    });
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenStaff),
                                  [] { ui::Navigator::root().push(StaffListView::route()); });
    // Each call of this factory makes a new page without a parent.
    ShellPages::setPage(ShellTab::settings, {[] { return new SettingsPage; }, {}});
    InventoryReportsBinding::dependencies();
}

} // namespace velmora
