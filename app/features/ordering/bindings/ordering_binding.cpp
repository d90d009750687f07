#include "app/features/ordering/bindings/ordering_binding.h"

namespace velmora {

void OrderingBinding::dependencies() {
    // The ordering screen registers nothing: it is opened with its inputs, and the billing flow
    // fills in OrderingBillingHooks when it registers.
}

} // namespace velmora
