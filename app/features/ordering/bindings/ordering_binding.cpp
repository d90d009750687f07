#include "app/features/ordering/bindings/ordering_binding.h"

#include "app/features/ordering/services/ordering_billing_hooks.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "platform/ui/navigator.h"

#include <QPointer>

namespace velmora {

namespace {

// Billing from the cart: the one billing flow with the paid option hidden ("Save Without
// Serving" only); afterwards back to the dashboard and the receipt delivered in the background.
QCoro::Task<std::optional<std::function<void()>>>
billFromCart(QList<OrderLine> lines, QString tableName, OrderingBillingHooks::Submit submit) {
    QPointer<QWidget> screen = ui::Navigator::root().currentPage();
    const TableBillingSheet::SubmitCallback onSubmit =
        [submit](TableBillingSubmission submission) -> QCoro::Task<void> {
        QList<OrderLine> items = submission.items;
        QString transactionId = submission.transactionId;
        co_await submit(std::move(items), std::move(transactionId));
    };
    const std::optional<QString> addedByUserName;
    const BillingFlowOptions options;
    const std::optional<BillingFlowResult> result = co_await TableBillingSheet::runBillingFlow(
        screen, lines, onSubmit, tableName, addedByUserName, true, options);
    if (!result) {
        co_return std::nullopt;
    }
    const BillingFlowResult billed = *result;
    std::function<void()> finish = [screen, billed] {
        TableBillingSheet::popToDashboard(screen);
        TableBillingSheet::deliverReceiptInBackground(billed);
    };
    co_return finish;
}

} // namespace

void OrderingBinding::dependencies() {
    OrderingBillingHooks& hooks = OrderingBillingHooks::instance();
    if (!hooks.runCartBilling) {
        hooks.runCartBilling = billFromCart;
    }
}

} // namespace velmora
