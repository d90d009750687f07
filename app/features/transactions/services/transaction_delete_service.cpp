#include "app/features/transactions/services/transaction_delete_service.h"

#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/records/stored_text.h"

namespace velmora {

// The open orders paid with the bill are found by the bill they name, not by the order's name:
// another order of the same name (a later sitting at that table) keeps its own paid mark. The
// bill and their paid marks change in one store transaction.
QCoro::Task<void> TransactionDeleteService::deleteTransaction(QString billDocId) {
    const TablesRepository tables;
    const docstore::Query paidWithIt =
        tables.tables().where(QStringLiteral("lastTransactionId"), docstore::Op::equal, billDocId);
    const docstore::QuerySnapshot linked = co_await paidWithIt.get();
    QList<docstore::DocumentReference> orders;
    for (const docstore::DocumentSnapshot& order : linked.docs()) {
        orders.append(order.reference());
    }
    const TransactionsRepository bills;
    co_await bills.deleteTransaction(billDocId, orders);
}

} // namespace velmora
