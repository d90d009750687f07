#include "app/features/transactions/services/reverse_billing_service.h"

#include "app/core/utils/stored_text.h"
#include "app/features/settings/services/staff_order_edit_permission.h"
#include "app/features/tables/repositories/tables_repository.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/bill_history_messages.h"
#include "platform/common/app_error.h"
#include "platform/docstore/store_error.h"
#include "platform/ui/dialogs.h"

#include <QPointer>
#include <QWidget>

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

QCoro::Task<void> ReverseBillingService::showReverseBillingDialog(QWidget* screen,
                                                                  QString orderDocId,
                                                                  QString orderName) {
    if (!StaffOrderEditPermission::isAdmin()) {
        showBillFailure(QString::fromLatin1(kNotAdminMessage), 4000);
        co_return;
    }
    QPointer<QWidget> shown(screen);
    ui::ConfirmDialogOptions options;
    options.title = QStringLiteral("Mark as UNPAID?");
    options.message = QStringLiteral("This will delete the transaction for '") + orderName +
                      QStringLiteral("' and remove the PAID tag. Order items will stay on the "
                                     "table.");
    options.confirmLabel = QStringLiteral("UNPAID");
    options.destructive = true;
    options.barrierDismissible = false;
    QCoro::Task<bool> asking = ui::showConfirmDialog(options);
    const bool yes = co_await std::move(asking);
    if (!yes || !shown) {
        co_return;
    }
    try {
        co_await reverseBilling(orderDocId);
    } catch (...) {
        const QString message = currentErrorMessage();
        if (shown) {
            showBillFailure(QStringLiteral("Could not reverse billing: Exception: ") + message);
        }
        co_return;
    }
    if (shown) {
        showBillSuccess(u'"' + orderName + QStringLiteral("\" marked as unpaid."));
    }
}

} // namespace velmora
