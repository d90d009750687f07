/*
 * Connects the dashboard's entry points to the ordering page, the billing flow, the
 * reverse-billing dialog and the bill repository. Installation puts handlers into shared slots;
 * when the dashboard calls one, its request is translated into the arguments of the screen behind
 * it. Results travel the other way through callbacks, which are copied out of the request so that
 * they can outlive the screen. Installation has to come before the dashboard's first use of a slot
 * that nothing else has filled.
 */
#include "app/features/transactions/bindings/dashboard_entry_wiring.h"

#include "app/features/ordering/views/menu_page.h"
#include "app/features/tables/services/dashboard_entry_points.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/views/bill_history_dialogs.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "platform/common/app_error.h"
#include "platform/common/detached_task.h"
#include "platform/ui/navigator.h"

#include <QPointer>

namespace velmora {

namespace {

// Flattens the optional fields: a missing isFutureOrder becomes false and a missing transactionId
// becomes an empty string, so the dashboard cannot tell "absent" from those values.
DashboardConfirmation toDashboard(const OrderConfirmation& c) {
    DashboardConfirmation d;
    d.lines = c.lines;
    d.isPaid = c.isPaid;
    d.orderName = c.tableName;
    d.overallRemarks = c.overallRemarks;
    d.fromBilling = c.fromBilling;
    d.fromFinalBilling = c.fromFinalBilling;
    d.isFutureOrder = c.isFutureOrder.value_or(false);
    d.scheduledAt = c.scheduledAt;
    d.transactionId = c.transactionId.value_or(QString());
    return d;
}

// The ordering screen offers its own retry when a confirmation throws.
QCoro::Task<void> confirm(std::function<QCoro::Task<bool>(DashboardConfirmation)> onConfirm,
                          OrderConfirmation c) {
    // Without a handler the confirmation ends normally, which the ordering screen takes as
    // success.
    if (!onConfirm) {
        co_return;
    }
    const DashboardConfirmation confirmation = toDashboard(c);
    const bool stored = co_await onConfirm(confirmation);
    // The task returns no value, so a write refused with false has to become an exception;
    // otherwise the screen would treat the items as stored.
    if (!stored) {
        throw AppError(QStringLiteral(
            "This table changed on another screen, so the old items were not saved again."));
    }
}

// The callback is taken by value so that this coroutine's frame owns a copy. It can then finish
// after the lambda that started it has been destroyed with the screen.
QCoro::Task<void> deleteOrder(std::function<QCoro::Task<void>()> onDelete) {
    if (onDelete) {
        co_await onDelete();
    }
}

QCoro::Task<void> runOrderingScreen(OrderingScreenRequest request) {
    MenuPage::Arguments arguments;
    arguments.menuItems = request.menuItems;
    arguments.pastItems = request.pastItems;
    arguments.tableName = request.tableName;
    arguments.orderDocId = request.orderDocId;
    arguments.allowDeleteEmptyTakeAway = request.allowDeleteEmptyTakeAway;
    arguments.billFromCart = request.billFromCart;
    // Turning the list into a set drops duplicate names.
    arguments.namesInUse = QSet<QString>(request.namesInUse.begin(), request.namesInUse.end());
    if (request.orderTime) {
        arguments.orderTime = docstore::Timestamp::fromDateTime(*request.orderTime);
    }
    // Plain lambdas that start coroutines of their own: the ordering screen may be gone before
    // the dashboard's write completes.
    const auto onConfirm = request.onConfirm;
    arguments.onConfirm = [onConfirm](OrderConfirmation c) { return confirm(onConfirm, c); };
    const auto onDelete = request.onDeleteTable;
    // The page passes a string that is ignored here, because the dashboard's callback takes no
    // argument and already knows its order.
    arguments.onDeleteTable = [onDelete](QString) { return deleteOrder(onDelete); };
    const auto onReload = request.onMenuReload;
    arguments.onMenuReload = [onReload] {
        if (onReload) {
            // The page's reload callback is a plain function, so the reload runs detached and the
            // call returns without waiting for it.
            runDetached(onReload(), QStringLiteral("DashboardMenuReload"));
        }
    };
    co_await MenuPage::open(std::move(arguments));
    // Reached once the awaited page has completed. A confirmation or deletion started from the
    // page may still be writing at this point.
    if (request.onClosed) {
        request.onClosed();
    }
}

QCoro::Task<void> runDashboardBilling(DashboardBillingRequest request) {
    QPointer<QWidget> screen = ui::Navigator::root().currentPage();
    const auto submit = request.onSubmit;
    const TableBillingSheet::SubmitCallback onSubmit =
        [submit](TableBillingSubmission submission) -> QCoro::Task<void> {
        // A stored order changed with its bill: the dashboard writes nothing more.
        if (!submit || submission.orderSettled) {
            co_return;
        }
        // The mode is reduced to a flag: paid gives true, any other mode gives false.
        const bool confirmAndPaid = submission.mode == TableBillingMode::paid;
        QList<OrderLine> items = submission.items;
        QString transactionId = submission.transactionId;
        co_await submit(confirmAndPaid, std::move(items), std::move(transactionId));
    };
    BillingFlowOptions options;
    if (!request.orderDocId.isEmpty()) {
        options.orderDocId = request.orderDocId;
    }
    options.storedLinesSeen = request.storedLinesSeen;
    const std::optional<BillingFlowResult> result = co_await TableBillingSheet::runBillingFlow(
        screen, request.lines, onSubmit, request.tableName, request.addedByUserName, false,
        options);
    // A flow that ends without a result has no receipt to deliver.
    if (result) {
        TableBillingSheet::deliverReceiptInBackground(*result);
    }
}

// Both strings and the repository live in this coroutine's frame, so they remain valid until the
// write has finished.
QCoro::Task<void> recordCompletedBy(QString completedBy, QString billId) {
    const TransactionsRepository repository;
    co_await repository.setCompletedBy(std::move(completedBy), std::move(billId));
}

} // namespace

// Each slot is filled just when it is empty. A handler set earlier, for example by a test,
// therefore stays in place, and a second call changes nothing.
void installDashboardEntryPoints() {
    if (!DashboardEntryPoints::openOrderingScreen()) {
        DashboardEntryPoints::openOrderingScreen() = [](OrderingScreenRequest request) {
            // The request is moved into the coroutine's own parameter, so the detached run does
            // not depend on the caller's copy.
            runDetached(runOrderingScreen(std::move(request)), QStringLiteral("DashboardOrdering"));
        };
    }
    if (!DashboardEntryPoints::runBillingFlow()) {
        DashboardEntryPoints::runBillingFlow() = runDashboardBilling;
    }
    if (!DashboardEntryPoints::reverseBilling()) {
        DashboardEntryPoints::reverseBilling() = [](QString orderDocId, QString orderName) {
            QWidget* screen = ui::Navigator::root().currentPage();
            runDetached(showReverseBillingDialog(screen, orderDocId, orderName),
                        QStringLiteral("ReverseBilling"));
        };
    }
    if (!DashboardEntryPoints::recordCompletedBy()) {
        DashboardEntryPoints::recordCompletedBy() = recordCompletedBy;
    }
}

} // namespace velmora
