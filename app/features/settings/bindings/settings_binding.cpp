#include "app/features/settings/bindings/settings_binding.h"

namespace velmora {

void SettingsBinding::dependencies() {
    // The feature's services and controllers are registered here as the feature grows.
}

} // namespace velmora
