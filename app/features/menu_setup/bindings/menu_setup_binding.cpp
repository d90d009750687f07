/*
 * Registers the menu services and gives the restaurant session its steps for pausing, resuming,
 * rebinding and resetting them. The hooks hold no service pointer: each looks its service up when
 * it runs and does nothing if none is found. The cache and the re-stock service are registered as
 * factories, while the coordinator is built at once.
 */
#include "app/features/menu_setup/bindings/menu_setup_binding.h"

#include "app/core/services/menu_cache_service.h"
#include "app/core/services/menu_sync_auto_stock_restock_service.h"
#include "app/core/services/menu_sync_coordinator.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/services/shell_pages.h"
#include "app/features/menu_setup/views/add_category_page.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

namespace {

// The registration check comes first, so a hook that runs before dependencies() gets null and
// skips its step.
MenuCacheService* registeredCache() {
    return ui::Registry::isRegistered<MenuCacheService>()
               ? ui::Registry::tryFind<MenuCacheService>()
               : nullptr;
}

void installSessionHooks() {
    // Taken by reference, since the hooks must land in the shared instance and not in a copy.
    auto& hooks = RestaurantScopeHooks::instance();
    hooks.pauseMenuAutoSync = [] {
        if (auto* cache = registeredCache()) {
            cache->pauseAutoSync();
        }
    };
    hooks.resumeMenuAutoSync = []() -> QCoro::Task<void> {
        if (auto* cache = registeredCache()) {
            co_await cache->resumeAutoSync();
        }
    };
    hooks.rebindMenuCache = []() -> QCoro::Task<void> {
        if (auto* cache = registeredCache()) {
            co_await cache->rebindToCurrentRestaurant();
        }
    };
    hooks.onRestaurantChanged = []() -> QCoro::Task<void> {
        if (auto* coordinator = ui::Registry::tryFind<MenuSyncCoordinator>()) {
            co_await coordinator->onRestaurantChanged();
        }
    };
    hooks.resetMenuCacheForLogout = [] {
        if (auto* cache = registeredCache()) {
            cache->resetForLogout();
        }
    };
}

} // namespace

void MenuSetupBinding::dependencies() {
    using ui::LazyKind;
    ui::Registry::lazyPut<MenuCacheService>([] { return std::make_unique<MenuCacheService>(); },
                                            LazyKind::reCreatable);
    ui::Registry::lazyPut<AutoStockRestockService>(
        [] { return std::make_unique<AutoStockRestockService>(); }, LazyKind::reCreatable);
    // The argument is built before the registry is asked, so a repeated call constructs a second
    // coordinator even though the first stays registered.
    ui::Registry::put<MenuSyncCoordinator>(std::make_unique<MenuSyncCoordinator>());
    installSessionHooks();
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenMenu),
                                  [] { AddCategoryPage::open(); });
}

} // namespace velmora
