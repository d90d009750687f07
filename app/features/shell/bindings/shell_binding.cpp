#include "app/features/shell/bindings/shell_binding.h"

#include "app/features/shell/controllers/shell_controller.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

void ShellBinding::dependencies() {
    ui::Registry::lazyPut<ShellController>([] { return std::make_unique<ShellController>(); },
                                           ui::LazyKind::reCreatable);
}

} // namespace velmora
