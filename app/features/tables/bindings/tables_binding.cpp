/*
 * Registers the tables feature's services as lazy factories, so that nothing is built until the
 * first lookup, and then wires two outside users to them. The restaurant session gets hooks that
 * pause and resume the shared open-order query, and the shell gets the dashboard page and the
 * settings screen that adds tables. The factories find their dependencies when they run, so the
 * order of the registrations does not matter among themselves.
 */
#include "app/features/tables/bindings/tables_binding.h"

#include "app/core/services/restaurant_session.h"
#include "app/core/services/shell_pages.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/orders/services/order_completion_alert_service.h"
#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/services/shared_tables_snapshot_service.h"
#include "app/features/tables/views/add_table_page.h"
#include "app/features/tables/views/table_dashboard_view.h"
#include "platform/audio/bell_player.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

namespace {

// Null while the service is not registered, which turns both session hooks into no-ops.
SharedTablesSnapshotService* registeredSnapshotService() {
    return ui::Registry::isRegistered<SharedTablesSnapshotService>()
               ? ui::Registry::tryFind<SharedTablesSnapshotService>()
               : nullptr;
}

// The hooks look the service up on each call instead of holding a pointer, so they keep working
// after the service was removed or created anew. Calling this again just replaces both functions.
void installSessionHooks() {
    auto& hooks = RestaurantScopeHooks::instance();
    hooks.pauseTablesQuery = [] {
        if (auto* service = registeredSnapshotService()) {
            service->pauseForRestaurantSwitch();
        }
    };
    hooks.resumeTablesQuery = [] {
        if (auto* service = registeredSnapshotService()) {
            service->resumeForCurrentRestaurant();
        }
    };
}

} // namespace

void TablesBinding::dependencies() {
    using ui::LazyKind;
    using ui::Lifetime;
    using ui::Registry;
    Registry::lazyPut<TablesRepository>([] { return std::make_unique<TablesRepository>(); },
                                        LazyKind::reCreatable);
    Registry::lazyPut<SharedTablesSnapshotService>(
        [] {
            return std::make_unique<SharedTablesSnapshotService>(
                Registry::find<TablesRepository>());
        },
        LazyKind::reCreatable, Lifetime::longLived);
    // Each of the two alert services gets a bell player of its own, so neither shares playback
    // state with the other.
    Registry::lazyPut<ServeNotificationService>(
        [] { return std::make_unique<ServeNotificationService>(audio::BellPlayer::create()); },
        LazyKind::reCreatable, Lifetime::longLived);
    Registry::lazyPut<OrderCompletionAlertService>(
        [] {
            return std::make_unique<OrderCompletionAlertService>(audio::BellPlayer::create(),
                                                                 ui::AppLifecycleState::resumed);
        },
        LazyKind::reCreatable, Lifetime::longLived);
    installSessionHooks();
    ShellPages::setPage(ShellTab::dashboard,
                        {[] { return new TableDashboardView; },
                         [](QWidget* page, bool active) {
                             // The shell hands back a plain QWidget; a page of another type is
                             // ignored.
                             if (auto* dashboard = qobject_cast<TableDashboardView*>(page)) {
                                 dashboard->setActive(active);
                             }
                         }});
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenTables),
                                  [] { AddTablePage::open(); });
}

} // namespace velmora
