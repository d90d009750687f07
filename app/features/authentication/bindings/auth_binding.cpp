/*
 * Registers how the sign-in objects are made and gives the core's navigation its builders for the
 * login page and the access gate, so that the core need not include these views.
 */
#include "app/features/authentication/bindings/auth_binding.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/features/authentication/controllers/login_controller.h"
#include "app/features/authentication/repositories/auth_repository.h"
#include "app/features/authentication/views/auth_gate_view.h"
#include "app/features/authentication/views/login_page.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

void AuthBinding::dependencies() {
    using ui::LazyKind;
    using ui::Registry;
    Registry::lazyPut<AuthRepository>([] { return std::make_unique<AuthRepository>(); },
                                      LazyKind::reCreatable);
    // The repository is looked up when the controller is made, and the controller keeps a
    // reference to it, so the repository must outlive it.
    Registry::lazyPut<LoginController>(
        [] { return std::make_unique<LoginController>(Registry::find<AuthRepository>()); },
        LazyKind::reCreatable);
    AuthNavigation::setLoginPageBuilder([]() -> QWidget* { return new LoginPage(); });
    AuthNavigation::setAuthGateBuilder(
        [](const QString& uid) -> QWidget* { return new AuthGateView(uid); });
}

} // namespace velmora
