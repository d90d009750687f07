/*
 * Carries requests made in dashboard terms to the billing sheet, the reverse-billing dialog and
 * the transactions repository, and brings their outcome back. A billing request becomes a flow
 * over the current page whose submission is handed on to the request's callback. Serving a paid
 * order shows no screen: it becomes one settle request, and its outcome is reduced to the few
 * facts the caller gets.
 */
#include "app/features/transactions/bindings/billing_screens.h"

#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/views/bill_history_dialogs.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "platform/common/detached_task.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QPointer>
#include <QWidget>

namespace velmora {

QCoro::Task<void> runDashboardBilling(DashboardBillingRequest request) {
    QPointer<QWidget> screen = ui::Navigator::root().currentPage();
    const auto submit = request.onSubmit;
    // This lambda is itself a coroutine, so its capture lives in the closure and not in the
    // coroutine's frame. The closure is held by a local that outlasts the awaited flow.
    const TableBillingSheet::SubmitCallback onSubmit =
        [submit](TableBillingSubmission submission) -> QCoro::Task<void> {
        // A stored order changed with its bill: the dashboard writes nothing more.
        if (!submit || submission.orderSettled) {
            co_return;
        }
        const bool confirmAndPaid = submission.mode == TableBillingMode::paid;
        QList<OrderLine> items = submission.items;
        QString transactionId = submission.transactionId;
        co_await submit(confirmAndPaid, std::move(items), std::move(transactionId));
    };
    BillingFlowOptions options;
    // An empty id leaves the option unset, so the flow sees no order id instead of an empty one.
    if (!request.orderDocId.isEmpty()) {
        options.orderDocId = request.orderDocId;
    }
    options.storedLinesSeen = request.storedLinesSeen;
    const std::optional<BillingFlowResult> result = co_await TableBillingSheet::runBillingFlow(
        screen, request.lines, onSubmit, request.tableName, request.addedByUserName, false,
        options);
    if (result) {
        TableBillingSheet::deliverReceiptInBackground(*result);
    }
}

void openReverseBilling(QString orderDocId, QString orderName) {
    QWidget* screen = ui::Navigator::root().currentPage();
    runDetached(showReverseBillingDialog(screen, orderDocId, orderName),
                QStringLiteral("ReverseBilling"));
}

QCoro::Task<WholeOrderServed> serveBilledOrder(WholeOrderServe serve) {
    TransactionsRepository* registered = ui::Registry::tryFind<TransactionsRepository>();
    // The repository is held by value in this coroutine's frame, so it stays valid across the
    // await whatever happens to the registered one.
    const TransactionsRepository repository = registered ? *registered : TransactionsRepository();
    SettleRequest request;
    request.orderId = serve.orderDocId;
    request.draft.completedBy = serve.completedBy;
    request.deleteWhenEnded = serve.deleteWhenEnded;
    request.goneIsSettled = true;
    request.serving = true;
    request.servedRevision = serve.seenRevision;
    request.servedRoundCount = serve.seenRoundCount;
    QCoro::Task<SettleOutcome> settling = repository.settleBill(std::move(request));
    const SettleOutcome settled = co_await std::move(settling);
    WholeOrderServed served;
    served.gone = settled.orderGone;
    served.deleted = settled.orderDeleted;
    // Just the number of kept lines is passed on: two lines left on the order give keptLines 2.
    served.keptLines = static_cast<int>(settled.kept.size());
    served.completedByFailure = settled.completedByFailure;
    co_return served;
}

} // namespace velmora
