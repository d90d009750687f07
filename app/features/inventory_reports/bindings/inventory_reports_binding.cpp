/*
 * Hooks the inventory reports into the application's shared registry and settings menu: services
 * go in as factories, screens as callbacks that push a route on the root navigator.
 */
#include "app/features/inventory_reports/bindings/inventory_reports_binding.h"

#include "app/core/services/menu_cache_service.h"
#include "app/core/services/shell_pages.h"
#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "app/features/inventory_reports/views/add_quantity_stock_page.h"
#include "app/features/inventory_reports/views/inventory_reports_hub_page.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

void InventoryReportsBinding::dependencies() {
    using ui::LazyKind;
    using ui::Registry;
    // The menu cache may already be registered elsewhere; the check leaves that registration in
    // place instead of putting a second one over it.
    if (!Registry::isRegistered<MenuCacheService>()) {
        Registry::lazyPut<MenuCacheService>([] { return std::make_unique<MenuCacheService>(); },
                                            LazyKind::reCreatable);
    }
    Registry::lazyPut<InventoryReportsRepository>(
        [] { return std::make_unique<InventoryReportsRepository>(); }, LazyKind::reCreatable);
    // route() is called inside the callback, so registering a screen builds no page and needs no
    // navigator yet.
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenInventoryReports), [] {
        ui::Navigator::root().push(inventory::InventoryReportsHubPage::route());
    });
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenAddQuantityStock), [] {
        ui::Navigator::root().push(inventory::AddQuantityStockPage::route());
    });
}

} // namespace velmora
