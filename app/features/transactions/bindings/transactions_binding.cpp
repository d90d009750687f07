#include "app/features/transactions/bindings/transactions_binding.h"

#include "app/features/transactions/repositories/transactions_repository.h"
#include "platform/ui/service_registry.h"

namespace velmora {

void TransactionsBinding::dependencies() {
    ui::Registry::lazyPut<TransactionsRepository>(
        [] { return std::make_unique<TransactionsRepository>(); }, ui::LazyKind::reCreatable,
        ui::Lifetime::longLived);
}

} // namespace velmora
