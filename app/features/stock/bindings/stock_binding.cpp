/*
 * Wires the stock feature into the registry, the restaurant-switch hooks and the settings hub.
 * Only builders and callbacks are stored here; the repository, controller and page are made when
 * something asks for them.
 */
#include "app/features/stock/bindings/stock_binding.h"

#include "app/core/services/restaurant_session.h"
#include "app/core/services/shell_pages.h"
#include "app/features/stock/controllers/stock_controller.h"
#include "app/features/stock/repositories/stock_repository.h"
#include "app/features/stock/views/stock_management_page.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

void StockBinding::dependencies() {
    using ui::LazyKind;
    using ui::Registry;
    Registry::lazyPut<StockRepository>([] { return std::make_unique<StockRepository>(); },
                                       LazyKind::reCreatable);
    // The repository is looked up inside the builder, so it is resolved when the controller is
    // built and not at registration.
    Registry::lazyPut<StockController>(
        [] { return std::make_unique<StockController>(Registry::find<StockRepository>()); },
        LazyKind::reCreatable);
    RestaurantScopeHooks::instance().clearStockSelection = [] {
        // The check keeps a restaurant switch from building a controller merely to empty its
        // selection.
        if (Registry::isCreated<StockController>()) {
            Registry::find<StockController>().clearSelection();
        }
    };
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenStockManagement),
                                  [] { ui::Navigator::root().push(StockManagementPage::route()); });
}

} // namespace velmora
