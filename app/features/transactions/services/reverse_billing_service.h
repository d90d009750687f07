#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

namespace velmora {

// Marking a paid order unpaid again (admins only): the bill that made it paid is deleted, with
// the aggregates, and the order loses its paid mark; its lines stay so that it can be billed
// again.
//
// The bill is the one the order itself names (`lastTransactionId`), read fresh from the order's
// document: never a bill looked up by the order's name, which recurs every sitting. A bill that
// is already gone (deleted from the bills list or on another device) does not keep the order
// paid: the mark is removed all the same. Stateless; GUI thread only.
class ReverseBillingService {
public:
    static constexpr auto kNotAdminMessage = "Only Admin can mark an order as unpaid.";
    static constexpr auto kNoTransactionMessage = "No transaction found for this order.";
    static constexpr auto kOrderNotFoundMessage = "Order not found.";

    // Refuses non-admins with kNotAdminMessage; otherwise asks "Mark as UNPAID?" and, on
    // "UNPAID", runs reverseBilling and reports the outcome while the screen is shown.
    [[nodiscard]] static QCoro::Task<void>
    showReverseBillingDialog(QWidget* screen, QString orderDocId, QString orderName);

    // Deletes the order's last bill and removes its paid mark. Fails with AppError: the order is
    // gone (kOrderNotFoundMessage), names no bill (kNoTransactionMessage), or a store error.
    [[nodiscard]] static QCoro::Task<void> reverseBilling(QString orderDocId);
};

} // namespace velmora
