/*
 * Holds the one process-wide set of billing hooks, created on first use, and the notice for when
 * billing is absent.
 */
#include "app/features/ordering/services/ordering_billing_hooks.h"

#include "platform/ui/dialogs.h"

namespace velmora {

OrderingBillingHooks& OrderingBillingHooks::instance() {
    static OrderingBillingHooks hooks;
    return hooks;
}

QCoro::Task<void> OrderingBillingHooks::showBillingUnavailable() {
    ui::ConfirmDialogOptions options;
    options.title = QStringLiteral("Billing");
    options.message = QStringLiteral("Billing is not built yet. The order stays open.");
    options.confirmLabel = QStringLiteral("OK");
    options.cancelLabel = QStringLiteral("Close");
    // The answer is dropped, so both buttons merely end the wait.
    co_await ui::showConfirmDialog(options);
}

} // namespace velmora
