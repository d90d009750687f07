#include "app/features/inventory_reports/bindings/inventory_reports_binding.h"

#include "app/core/services/menu_cache_service.h"
#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

void InventoryReportsBinding::dependencies() {
    using ui::LazyKind;
    using ui::Registry;
    if (!Registry::isRegistered<MenuCacheService>()) {
        Registry::lazyPut<MenuCacheService>([] { return std::make_unique<MenuCacheService>(); },
                                            LazyKind::reCreatable);
    }
    Registry::lazyPut<InventoryReportsRepository>(
        [] { return std::make_unique<InventoryReportsRepository>(); }, LazyKind::reCreatable);
}

} // namespace velmora
