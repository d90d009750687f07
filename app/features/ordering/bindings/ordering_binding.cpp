#include "app/features/ordering/bindings/ordering_binding.h"

namespace velmora {

void OrderingBinding::dependencies() {
    // The feature's services and controllers are registered here as the feature grows.
}

} // namespace velmora
