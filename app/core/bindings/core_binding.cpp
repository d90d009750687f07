/*
 * Fills the service registry with the core services and gives the export code its save dialog.
 * DeviceSessionService is built on the spot, while the others are handed over as factories for the
 * registry to call when needed. AppBinding runs this before the features' own registrations.
 */
#include "app/core/bindings/core_binding.h"

#include "app/core/exports/export_files.h"
#include "app/core/repositories/user_repository.h"
#include "app/core/services/device_session_service.h"
#include "app/core/services/firestore_sync_status_service.h"
#include "app/core/services/restaurant_print_profile_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/widgets/export_save_dialog.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

void CoreBinding::dependencies() {
    using ui::LazyKind;
    using ui::Lifetime;
    using ui::Registry;
    // Exports use this dialog when their ExportDesktop carries none. Without either, saving throws
    // an ExportException.
    setDefaultExportSaveDialog(&showExportSaveDialog);
    Registry::lazyPut<UserRepository>([] { return std::make_unique<UserRepository>(); },
                                      LazyKind::reCreatable);
    // The argument is evaluated on each call, so repeating the bindings constructs another service
    // even where the first registration is kept.
    Registry::put<DeviceSessionService>(std::make_unique<DeviceSessionService>());
    Registry::lazyPut<RestaurantSession>([] { return std::make_unique<RestaurantSession>(); },
                                         LazyKind::reCreatable, Lifetime::longLived);
    Registry::lazyPut<RestaurantPrintProfileService>(
        [] { return std::make_unique<RestaurantPrintProfileService>(); }, LazyKind::reCreatable,
        Lifetime::longLived);
    Registry::lazyPut<FirestoreSyncStatusService>(
        [] { return std::make_unique<FirestoreSyncStatusService>(); }, LazyKind::once,
        Lifetime::longLived);
}

} // namespace velmora
