#pragma once

#include "app/features/transactions/controllers/bill_details_controller.h"

#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

namespace velmora {

// The admins' confirmations of taking a bill back. They act on an answer only while the screen
// that asked is still shown.

inline constexpr auto kReverseNotAdminMessage = "Only Admin can mark an order as unpaid.";

// "Mark as UNPAID?", refusing anyone but an admin with its message (4 s); on "UNPAID"
// ReverseBillingService::reverseBilling, then
// "\"<order>\" marked as unpaid." or "Could not reverse billing: …".
[[nodiscard]] QCoro::Task<void> showReverseBillingDialog(QWidget* screen, QString orderDocId,
                                                         QString orderName);

// "Delete transaction?" (BillDetailsController::remove deletes): true on "Delete" while the
// screen is still shown.
[[nodiscard]] QCoro::Task<bool> confirmDeleteTransaction(QWidget* screen, QString billLabel,
                                                         QString orderName);

} // namespace velmora
