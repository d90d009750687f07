#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

namespace velmora {

// The admins' confirmations of taking a bill back. Both refuse anyone else with their message
// (4 s) and act on an answer only while the screen that asked is still shown.

inline constexpr auto kReverseNotAdminMessage = "Only Admin can mark an order as unpaid.";
inline constexpr auto kDeleteNotAdminMessage = "Only Admin can delete transactions.";

// "Mark as UNPAID?"; on "UNPAID" ReverseBillingService::reverseBilling, then
// "\"<order>\" marked as unpaid." or "Could not reverse billing: …".
[[nodiscard]] QCoro::Task<void> showReverseBillingDialog(QWidget* screen, QString orderDocId,
                                                         QString orderName);

// "Delete transaction?"; on "Delete" TransactionDeleteService::deleteTransaction, then
// "Bill \"<label>\" deleted." or "Could not delete transaction: …". True only when the bill was
// deleted.
[[nodiscard]] QCoro::Task<bool> showDeleteTransactionDialog(QWidget* screen, QString billLabel,
                                                            QString orderName, QString billDocId);

} // namespace velmora
