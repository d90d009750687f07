/*
 * Registers a factory for the shell's controller and hands the navigation code a builder for its
 * view; both are lambdas, so this call itself only sets up how they are made.
 */
#include "app/features/shell/bindings/shell_binding.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/features/shell/controllers/shell_controller.h"
#include "app/features/shell/views/bottom_navigation_view.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

void ShellBinding::dependencies() {
    ui::Registry::lazyPut<ShellController>([] { return std::make_unique<ShellController>(); },
                                           ui::LazyKind::reCreatable);
    AuthNavigation::setShellBuilder(
        [](QWidget* parent) -> QWidget* { return new BottomNavigationView(parent); });
}

} // namespace velmora
