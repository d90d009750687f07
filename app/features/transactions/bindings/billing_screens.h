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

// Records who completed an order on its bill.
[[nodiscard]] QCoro::Task<void> recordBillCompletedBy(QString completedBy, QString billId);

} // namespace velmora
