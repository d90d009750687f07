#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

namespace velmora {

// Deleting a bill from its details page (admins only). The bill leaves the aggregates with it;
// an open order still marked paid with this very bill loses its paid mark. Stateless; GUI thread
// only.
class TransactionDeleteService {
public:
    static constexpr auto kNotAdminMessage = "Only Admin can delete transactions.";

    // Refuses non-admins; otherwise asks "Delete transaction?" and on "Delete" runs
    // deleteTransaction. True only when the bill was deleted.
    [[nodiscard]] static QCoro::Task<bool> showDeleteDialog(QWidget* screen, QString billLabel,
                                                            QString orderName, QString billDocId);

    // Deletes the bill, then unlinks the open orders paid with it. Fails with AppError
    // ("Transaction not found." when it is already gone: nothing is written then).
    [[nodiscard]] static QCoro::Task<void> deleteTransaction(QString billDocId);

private:
    [[nodiscard]] static QCoro::Task<void> unlinkTableIfNeeded(QString billDocId);
};

} // namespace velmora
