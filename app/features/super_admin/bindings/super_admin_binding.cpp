/*
 * Registers the super-admin console's repository and controller as lazily created services and
 * hands the access gate a function that builds the console. Each call of that function discards a
 * controller that already exists and registers again before it creates the view.
 */
#include "app/features/super_admin/bindings/super_admin_binding.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/repositories/user_repository.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/super_admin/repositories/super_admin_repository.h"
#include "app/features/super_admin/views/super_admin_home_view.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

namespace {

// Nothing is created here; the controller's factory looks up both repositories when it runs.
// UserRepository is not registered here and must be available by then.
void registerConsoleServices() {
    using ui::LazyKind;
    using ui::Lifetime;
    using ui::Registry;
    Registry::lazyPut<SuperAdminRepository>([] { return std::make_unique<SuperAdminRepository>(); },
                                            LazyKind::reCreatable, Lifetime::longLived);
    Registry::lazyPut<SuperAdminController>(
        [] {
            return std::make_unique<SuperAdminController>(Registry::find<SuperAdminRepository>(),
                                                          Registry::find<UserRepository>());
        },
        LazyKind::reCreatable, Lifetime::longLived);
}

} // namespace

void SuperAdminBinding::dependencies() {
    registerConsoleServices();
    AuthNavigation::setSuperAdminConsoleBuilder([](QWidget* parent) -> QWidget* {
        // A console left from an earlier sign-in holds lists whose live queries ended with that
        // session: each sign-in starts with fresh ones.
        if (ui::Registry::isCreated<SuperAdminController>()) {
            ui::Registry::remove<SuperAdminController>();
        }
        // Makes sure a controller can be found again after the removal; types that are still
        // registered are unaffected.
        registerConsoleServices();
        return new SuperAdminHomeView(parent);
    });
}

} // namespace velmora
