/*
 * Opens the ordering page for the dashboard or for picking bill lines, and adapts the page's
 * callbacks to the dashboard's. openOrderingScreen detaches a coroutine that fills the page
 * arguments from the request, waits for the page to finish and then runs onClosed; pickOrderLines
 * hands the page's result back to its caller instead. A confirmation travels from the page through
 * confirm and toDashboard to the dashboard, whose false answer becomes an AppError.
 */
#include "app/features/ordering/bindings/ordering_screen.h"

#include "app/features/ordering/views/menu_page.h"
#include "platform/common/app_error.h"
#include "platform/common/detached_task.h"

#include <QSet>

namespace velmora {

namespace {

// An unset isFutureOrder becomes false and an unset transactionId a null string, so the dashboard
// can't tell them from unset; scheduledAt stays optional.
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
    if (!onConfirm) {
        co_return;
    }
    const DashboardConfirmation confirmation = toDashboard(c);
    const bool stored = co_await onConfirm(confirmation);
    // The page's callback has no result, so a refusal must be thrown to reach it. Errors thrown by
    // onConfirm itself pass through unchanged.
    if (!stored) {
        throw AppError(QStringLiteral(
            "This table changed on another screen, so the old items were not saved again."));
    }
}

// Taking onDelete by value keeps the callback alive in the coroutine frame while its task is
// suspended.
QCoro::Task<void> deleteOrder(std::function<QCoro::Task<void>()> onDelete) {
    if (onDelete) {
        co_await onDelete();
    }
}

QCoro::Task<void> runOrderingScreen(OrderingScreenRequest request) {
    MenuPage::Arguments arguments;
    arguments.menuItems = request.menuItems;
    arguments.pastItems = request.pastItems;
    arguments.waitingItems = request.waitingItems;
    arguments.waitingError = request.waitingError;
    arguments.tableName = request.tableName;
    arguments.orderDocId = request.orderDocId;
    arguments.allowDeleteEmptyTakeAway = request.allowDeleteEmptyTakeAway;
    arguments.billFromCart = request.billFromCart;
    // Repeated names collapse in the set: T1, T2, T1 leaves two entries.
    arguments.namesInUse = QSet<QString>(request.namesInUse.begin(), request.namesInUse.end());
    if (request.orderTime) {
        arguments.orderTime = docstore::Timestamp::fromDateTime(*request.orderTime);
    }
    // Plain lambdas that start coroutines of their own: the ordering screen may be gone before
    // the dashboard's write completes.
    const auto onConfirm = request.onConfirm;
    arguments.onConfirm = [onConfirm](OrderConfirmation c) { return confirm(onConfirm, c); };
    const auto onDelete = request.onDeleteTable;
    arguments.onDeleteTable = [onDelete](QString) { return deleteOrder(onDelete); };
    const auto onReload = request.onMenuReload;
    // Returns nothing to await, so the reload runs detached from the page.
    arguments.onMenuReload = [onReload] {
        if (onReload) {
            runDetached(onReload(), QStringLiteral("DashboardMenuReload"));
        }
    };
    co_await MenuPage::open(std::move(arguments));
    if (request.onClosed) {
        request.onClosed();
    }
}

} // namespace

QCoro::Task<std::optional<QList<OrderLine>>> pickOrderLines(QList<docstore::Map> menuItems,
                                                            QList<OrderLine> current,
                                                            QString tableName,
                                                            OnConfirm onConfirm) {
    MenuPage::Arguments arguments;
    arguments.menuItems = std::move(menuItems);
    arguments.orderItems = std::move(current);
    arguments.tableName = std::move(tableName);
    arguments.selectionMode = true;
    arguments.onConfirm = std::move(onConfirm);
    co_return co_await MenuPage::open(std::move(arguments));
}

// The request moves into the coroutine's frame, so it outlives this call.
void openOrderingScreen(OrderingScreenRequest request) {
    runDetached(runOrderingScreen(std::move(request)), QStringLiteral("DashboardOrdering"));
}

} // namespace velmora
