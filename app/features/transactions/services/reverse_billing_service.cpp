#include "app/features/transactions/services/reverse_billing_service.h"

#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/records/stored_text.h"
#include "platform/common/app_error.h"

namespace velmora {

QCoro::Task<void> ReverseBillingService::reverseBilling(QString orderDocId) {
    const TablesRepository tables;
    const QString id = orderDocId.trimmed();
    if (id.isEmpty()) {
        throw AppError(QString::fromLatin1(kOrderNotFoundMessage));
    }
    // The bill, the aggregates and the paid mark change in one store transaction.
    const TransactionsRepository bills;
    co_await bills.reverseBilling(tables.tables().doc(id));
}

} // namespace velmora
