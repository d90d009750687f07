#include "app/features/transactions/services/transaction_delete_service.h"

#include "app/core/utils/stored_text.h"
#include "app/features/settings/services/staff_order_edit_permission.h"
#include "app/features/tables/repositories/tables_repository.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/bill_history_messages.h"
#include "platform/common/app_error.h"
#include "platform/ui/dialogs.h"

#include <QPointer>
#include <QWidget>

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
    const docstore::QuerySnapshot linked =
        co_await tables.tables()
            .where(QStringLiteral("lastTransactionId"), docstore::Op::equal, billDocId)
            .get();
    for (const docstore::DocumentSnapshot& order : linked.docs()) {
        const docstore::Value paid = order.get(QStringLiteral("isPaid"));
        if (paid.isBool() && paid.toBool() &&
            storedText(order.get(QStringLiteral("lastTransactionId"))).value_or(QString()) ==
                billDocId) {
            co_await tables.markTableUnpaid(order.id());
        }
    }
}

QCoro::Task<bool> TransactionDeleteService::showDeleteDialog(QWidget* screen, QString billLabel,
                                                             QString orderName, QString billDocId) {
    if (!StaffOrderEditPermission::isAdmin()) {
        showBillFailure(QString::fromLatin1(kNotAdminMessage), 4000);
        co_return false;
    }
    QPointer<QWidget> shown(screen);
    ui::ConfirmDialogOptions options;
    options.title = QStringLiteral("Delete transaction?");
    options.message = QStringLiteral("This will permanently delete bill '") + billLabel +
                      QStringLiteral("' for '") + orderName +
                      QStringLiteral("' and adjust revenue totals. If the table is still marked "
                                     "PAID for this bill, the PAID tag will be removed.");
    options.confirmLabel = QStringLiteral("Delete");
    options.destructive = true;
    options.barrierDismissible = false;
    QCoro::Task<bool> asking = ui::showConfirmDialog(options);
    const bool yes = co_await std::move(asking);
    if (!yes || !shown) {
        co_return false;
    }
    try {
        co_await deleteTransaction(billDocId);
    } catch (...) {
        const QString message = currentErrorMessage();
        if (shown) {
            showBillFailure(QStringLiteral("Could not delete transaction: Exception: ") + message);
        }
        co_return false;
    }
    if (shown) {
        showBillSuccess(QStringLiteral("Bill \"") + billLabel + QStringLiteral("\" deleted."));
    }
    co_return true;
}

} // namespace velmora
