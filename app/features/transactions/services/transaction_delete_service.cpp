#include "app/features/transactions/services/transaction_delete_service.h"

#include "app/core/utils/stored_text.h"
#include "app/features/tables/repositories/tables_repository.h"
#include "app/features/transactions/repositories/transactions_repository.h"

namespace velmora {

QCoro::Task<void> TransactionDeleteService::deleteTransaction(QString billDocId) {
    const TransactionsRepository bills;
    co_await bills.deleteTransaction(billDocId);
    co_await unlinkTableIfNeeded(billDocId);
}

// Found by the bill it names, not by the order's name: another order of the same name (a later
// sitting at that table) keeps its own paid mark.
QCoro::Task<void> TransactionDeleteService::unlinkTableIfNeeded(QString billDocId) {
    const TablesRepository tables;
    const docstore::Query paidWithIt =
        tables.tables().where(QStringLiteral("lastTransactionId"), docstore::Op::equal, billDocId);
    const docstore::QuerySnapshot linked = co_await paidWithIt.get();
    for (const docstore::DocumentSnapshot& order : linked.docs()) {
        const docstore::Value paid = order.get(QStringLiteral("isPaid"));
        if (paid.isBool() && paid.toBool() &&
            storedText(order.get(QStringLiteral("lastTransactionId"))).value_or(QString()) ==
                billDocId) {
            co_await tables.markTableUnpaid(order.id());
        }
    }
}

} // namespace velmora
