/*
 * Asks an admin to confirm taking back a bill. The reversal dialog checks the role, asks, calls
 * the service and reports the outcome itself, while the deletion dialog only returns the answer
 * and leaves the rest to its caller. Both keep a guarded pointer to the asking screen, because it
 * may be destroyed while the coroutine is suspended.
 */
#include "app/features/transactions/views/bill_history_dialogs.h"

#include "app/features/settings/services/staff_order_edit_permission.h"
#include "app/features/transactions/services/reverse_billing_service.h"
#include "app/features/transactions/views/bill_history_messages.h"
#include "platform/common/app_error.h"
#include "platform/ui/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace velmora {

// `orderName` is used only in the texts; the order itself is found by `orderDocId`.
QCoro::Task<void> showReverseBillingDialog(QWidget* screen, QString orderDocId, QString orderName) {
    if (!StaffOrderEditPermission::isAdmin()) {
        showBillFailure(QString::fromLatin1(kReverseNotAdminMessage), 4000);
        co_return;
    }
    // Becomes null when the widget is destroyed; the raw `screen` would dangle after the first
    // co_await.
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
    // A failure ends here as a message, so whoever awaits this task does not see the exception.
    try {
        co_await ReverseBillingService::reverseBilling(orderDocId);
    } catch (...) {
        const QString message = currentErrorMessage();
        if (shown) {
            showBillFailure(QStringLiteral("Could not reverse billing: Exception: ") + message);
        }
        co_return;
    }
    // The reversal is already stored at this point; if the screen is gone, only the message is
    // dropped.
    if (shown) {
        showBillSuccess(u'"' + orderName + QStringLiteral("\" marked as unpaid."));
    }
}

QCoro::Task<bool> confirmDeleteTransaction(QWidget* screen, QString billLabel, QString orderName) {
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
    // A "Delete" answered after the screen was destroyed counts as a no, so the caller deletes
    // nothing.
    co_return yes&& shown;
}

} // namespace velmora
