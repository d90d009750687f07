#include "app/features/transactions/services/reverse_billing_service.h"

#include "app/core/utils/stored_text.h"
#include "app/features/tables/repositories/tables_repository.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "platform/common/app_error.h"
#include "platform/docstore/store_error.h"

namespace velmora {

namespace {

// The order's document from the server; the local copy when the server cannot be reached.
QCoro::Task<docstore::DocumentSnapshot> readFresh(docstore::DocumentReference ref) {
    try {
        docstore::DocumentSnapshot fresh = co_await ref.get(docstore::Source::server);
        co_return fresh;
    } catch (const docstore::StoreError& error) {
        if (error.code() != docstore::StoreErrorCode::unavailable) {
            throw;
        }
    }
    docstore::DocumentSnapshot cached = co_await ref.get();
    co_return cached;
}

} // namespace

QCoro::Task<void> ReverseBillingService::reverseBilling(QString orderDocId) {
    const TablesRepository tables;
    const QString id = orderDocId.trimmed();
    if (id.isEmpty()) {
        throw AppError(QString::fromLatin1(kOrderNotFoundMessage));
    }
    const docstore::DocumentSnapshot order = co_await readFresh(tables.tables().doc(id));
    if (!order.exists()) {
        throw AppError(QString::fromLatin1(kOrderNotFoundMessage));
    }
    const QString billId =
        storedText(order.get(QStringLiteral("lastTransactionId"))).value_or(QString()).trimmed();
    if (billId.isEmpty()) {
        throw AppError(QString::fromLatin1(kNoTransactionMessage));
    }
    const TransactionsRepository bills;
    try {
        co_await bills.deleteTransaction(billId);
    } catch (const AppError& error) {
        // Already deleted: the aggregates were lowered then; only the paid mark is left.
        if (error.message() != QLatin1String(TransactionsRepository::kNotFoundMessage)) {
            throw;
        }
    }
    co_await tables.markTableUnpaid(id);
}

} // namespace velmora
