#pragma once

#include "app/records/table_order.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The billing flow started from a card's bill icon.
struct DashboardBillingRequest {
    QString tableName;
    QList<OrderLine> lines; // merged by name and category
    std::optional<QString> addedByUserName;
    QString orderDocId;
    QList<OrderLine> storedLinesSeen; // the order's stored lines the merged lines were made from
    // The submission: "Save Without Serving" (false) or "Confirm & Paid" (true), the billed
    // lines and the bill's id. The billing dialog stores the bill before it calls this.
    std::function<QCoro::Task<void>(bool confirmAndPaid, QList<OrderLine> lines,
                                    QString transactionId)>
        onSubmit;
};

// The billing sheet over the current page; its receipt is delivered in the background.
[[nodiscard]] QCoro::Task<void> runDashboardBilling(DashboardBillingRequest request);

// A double tap on the PAID mark of a card: the dialog that marks the order unpaid again (returns
// at once).
void openReverseBilling(QString orderDocId, QString orderName);

// Serving a paid order as a whole, in one store operation with its bill: the serving user is
// recorded as "completed by" on the order's last bill and the billed lines leave the order, which
// ends (a take-away order is deleted) unless a round sent after the bill stays on it.
struct WholeOrderServe {
    QString orderDocId;
    std::optional<QString> completedBy;
    bool deleteWhenEnded = false;
    // The order's revision and number of rounds as the serve was confirmed on (for an order whose
    // lines carry no bill marks).
    qint64 seenRevision = 0;
    int seenRoundCount = 0;
};
struct WholeOrderServed {
    bool gone = false; // the order no longer existed; nothing was written
    bool deleted = false;
    int keptLines = 0; // lines sent after the bill, left on the order unpaid
    // Why the completed-by name could not be written; empty when it was (or there was none).
    QString completedByFailure;
};
// Store errors reach the caller.
[[nodiscard]] QCoro::Task<WholeOrderServed> serveBilledOrder(WholeOrderServe serve);

} // namespace velmora
