#include "app/features/kitchen/bindings/kitchen_binding.h"

namespace velmora {

void KitchenBinding::dependencies() {
    // The feature's services and controllers are registered here as the feature grows.
}

} // namespace velmora
