#include "app/features/transactions/bindings/transactions_binding.h"

#include "app/core/services/shell_pages.h"
#include "app/features/ordering/bindings/ordering_screen.h"
#include "app/features/ordering/services/ordering_billing_hooks.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/views/final_billing_view.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "app/features/transactions/views/transactions_page.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

namespace velmora {

namespace {

// Billing from the cart: "Save Without Serving" only; the stored order is read by the id the
// cart knows and billed as the cart shows it, in one store operation with the order's change;
// what others stored since stays on the order. Afterwards back to the dashboard and the receipt
// in the background.
QCoro::Task<std::optional<std::function<void()>>>
billFromCart(OrderingBillingHooks::CartBillingRequest request) {
    const OrderingBillingHooks::Submit submit = request.submit;
    const TableBillingSheet::SubmitCallback onSubmit =
        [submit](TableBillingSubmission submission) -> QCoro::Task<void> {
        // A stored order changed with its bill: the dashboard writes nothing more to it.
        if (!submission.orderSettled) {
            co_await submit(submission.items, submission.transactionId);
        }
    };
    BillingFlowOptions options;
    options.orderDocId = request.orderDocId;
    options.orderNotStored = !request.orderDocId.has_value();
    options.storedLinesSeen = request.storedLinesSeen;
    QWidget* screen = ui::Navigator::root().currentPage();
    const std::optional<BillingFlowResult> result = co_await TableBillingSheet::runBillingFlow(
        screen, request.lines, onSubmit, request.tableName, std::nullopt, true, options);
    if (!result) {
        co_return std::nullopt;
    }
    const BillingFlowResult delivered = *result;
    co_return std::function<void()>([delivered] {
        TableBillingSheet::popToDashboard(nullptr);
        TableBillingSheet::deliverReceiptInBackground(delivered);
    });
}

// The final-billing page over the order's merged lines, billed as edited there; items are added
// through the ordering screen in selection mode.
QCoro::Task<bool> openFinalBilling(OrderingBillingHooks::FinalBillingRequest request) {
    const QString tableName = request.tableName;
    const OnConfirm onConfirm = request.onConfirm;
    const QList<docstore::Map> menuItems = request.menuItems;
    FinalBillingView::Options options;
    options.tableName = tableName;
    options.items = request.lines;
    options.orderDocId = request.orderDocId;
    options.orderNotStored = !request.orderDocId.has_value();
    options.storedLinesSeen = request.storedLinesSeen;
    options.onConfirm = [onConfirm,
                         tableName](FinalBillingView::Confirmation c) -> QCoro::Task<void> {
        OrderConfirmation confirmation;
        confirmation.lines = c.lines;
        confirmation.tableName = tableName;
        confirmation.fromBilling = c.fromBilling;
        confirmation.fromFinalBilling = c.fromFinalBilling;
        confirmation.transactionId = c.transactionId;
        if (onConfirm) {
            co_await onConfirm(confirmation);
        }
    };
    options.addItems =
        [menuItems, tableName,
         onConfirm](QList<OrderLine> current) -> QCoro::Task<std::optional<QList<OrderLine>>> {
        co_return co_await pickOrderLines(menuItems, std::move(current), tableName, onConfirm);
    };
    const std::optional<QList<OrderLine>> billed = co_await FinalBillingView::open(options);
    co_return billed.has_value();
}

} // namespace

void TransactionsBinding::dependencies() {
    ui::Registry::lazyPut<TransactionsRepository>(
        [] { return std::make_unique<TransactionsRepository>(); }, ui::LazyKind::reCreatable,
        ui::Lifetime::longLived);
    OrderingBillingHooks& hooks = OrderingBillingHooks::instance();
    hooks.runCartBilling = billFromCart;
    hooks.openFinalBilling = openFinalBilling;
    // The bills list of the settings hub's Business section (admins only).
    ShellPages::setSettingsScreen(QString::fromLatin1(settingsScreenBillHistory),
                                  [] { ui::Navigator::root().push(TransactionsPage::route()); });
}

} // namespace velmora
