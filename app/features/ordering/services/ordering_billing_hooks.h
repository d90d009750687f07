#pragma once

#include "app/features/ordering/models/order_confirmation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// Where the ordering screen and the cart hand over to billing. The billing flow fills both in
// when it registers (TransactionsBinding); a hook that is not filled in opens a notice that
// billing is not available.
struct OrderingBillingHooks {
    // Billing from the cart (the paid option hidden: "Save Without Serving" only). `submit`
    // hands the billed lines and the bill's id back to the dashboard and completes when stored.
    // The result, when the flow produced one, is what the cart runs once it is still shown one
    // event-loop turn later (return to the dashboard, receipt delivery in the background).
    using Submit = std::function<QCoro::Task<void>(QList<OrderLine> items, QString transactionId)>;
    struct CartBillingRequest {
        QList<OrderLine> lines; // the sent lines and the cart's new lines, merged
        QString tableName;
        // The order's document id when the opener knew it; none for an order not stored yet.
        std::optional<QString> orderDocId;
        // The sent lines as the cart showed them: what it saw stored.
        QList<OrderLine> storedLinesSeen;
        Submit submit;
    };
    using CartBilling =
        std::function<QCoro::Task<std::optional<std::function<void()>>>(CartBillingRequest)>;
    // The final-billing page over the merged lines of the whole order; true when it closed with
    // a result (the ordering screen then closes).
    struct FinalBillingRequest {
        QList<OrderLine> lines; // the sent lines and the new selection, merged
        QList<docstore::Map> menuItems;
        OnConfirm onConfirm;
        QString tableName;
        // The order's document id when the opener knew it; none for an order not stored yet.
        std::optional<QString> orderDocId;
        // The sent lines as the ordering screen showed them: what it saw stored.
        QList<OrderLine> storedLinesSeen;
    };
    using FinalBilling = std::function<QCoro::Task<bool>(FinalBillingRequest)>;

    CartBilling runCartBilling;
    FinalBilling openFinalBilling;

    static OrderingBillingHooks& instance();

    // The notice shown while no billing flow is registered.
    [[nodiscard]] static QCoro::Task<void> showBillingUnavailable();
};

} // namespace velmora
