#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace velmora {

// Marking a paid order unpaid again (admins only): the bill that made it paid is deleted, with
// the aggregates, and the order loses its paid mark; its lines stay so that it can be billed
// again.
//
// The bill is the one the order itself names (`lastTransactionId`), read fresh from the order's
// document: never a bill looked up by the order's name, which recurs every sitting. A bill that
// is already gone (deleted from the bills list or on another device) does not keep the order
// paid: the mark is removed all the same. Its confirmation is showReverseBillingDialog
// (bill_history_dialogs.h). Stateless; GUI thread only.
class ReverseBillingService {
public:
    static constexpr auto kNoTransactionMessage = "No transaction found for this order.";
    static constexpr auto kOrderNotFoundMessage = "Order not found.";

    // Deletes the order's last bill and removes its paid mark. Fails with AppError: the order is
    // gone (kOrderNotFoundMessage), names no bill (kNoTransactionMessage), or a store error.
    [[nodiscard]] static QCoro::Task<void> reverseBilling(QString orderDocId);
};

} // namespace velmora
