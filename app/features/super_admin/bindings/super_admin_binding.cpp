#include "app/features/super_admin/bindings/super_admin_binding.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/features/super_admin/views/super_admin_home_view.h"

namespace velmora {

namespace {

void registerConsoleServices() {
    // The feature's services and controllers are registered here as the feature grows.
}

} // namespace

void SuperAdminBinding::dependencies() {
    registerConsoleServices();
    AuthNavigation::setSuperAdminConsoleBuilder([](QWidget* parent) -> QWidget* {
        registerConsoleServices();
        return new SuperAdminHomeView(parent);
    });
}

} // namespace velmora
