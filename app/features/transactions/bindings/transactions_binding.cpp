#include "app/features/transactions/bindings/transactions_binding.h"

namespace velmora {

void TransactionsBinding::dependencies() {
    // The feature's services and controllers are registered here as the feature grows.
}

} // namespace velmora
