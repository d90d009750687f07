#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace velmora {

// Deleting a bill from its details page (admins only). The bill leaves the aggregates with it;
// an open order still marked paid with this very bill loses its paid mark. Asked and told by
// BillDetailsController::remove. Stateless; GUI thread only.
class TransactionDeleteService {
public:
    // Deletes the bill and, in the same store transaction, unlinks the open orders paid with it.
    // Fails with AppError
    // ("Transaction not found." when it is already gone: nothing is written then).
    [[nodiscard]] static QCoro::Task<void> deleteTransaction(QString billDocId);
};

} // namespace velmora
