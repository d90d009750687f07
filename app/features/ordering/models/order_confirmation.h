#pragma once

#include "app/records/table_order.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// What the ordering screen, the cart and the final-billing page hand back to the dashboard,
// which stores it (these screens write nothing themselves).
struct OrderConfirmation {
    QList<OrderLine> lines; // order lines (MenuItemVariants' format)
    bool isPaid = false;    // always false from the ordering screens
    QString tableName;      // trimmed; never empty
    QString overallRemarks; // always empty from the ordering screens
    bool fromBilling = false;
    bool fromFinalBilling = false;
    std::optional<bool> isFutureOrder;
    std::optional<QDateTime> scheduledAt;
    std::optional<QString> transactionId;
};

// The dashboard's confirmation callback. It completes when the dashboard's write has been made
// and throws (an AppError with the user-readable reason) when the write failed or was refused:
// the ordering side then tells the user and offers a retry (RoundHandOff).
using OnConfirm = std::function<QCoro::Task<void>(OrderConfirmation)>;

// Clears a dining table or deletes a take-away order, by its trimmed name.
using OnDeleteTable = std::function<QCoro::Task<void>(QString)>;

} // namespace velmora
