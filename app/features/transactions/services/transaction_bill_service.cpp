#include "app/features/transactions/services/transaction_bill_service.h"

#include "app/core/utils/tax_calculator.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/records/stored_text.h"

#include <algorithm>

namespace velmora {

QString TransactionBillService::displayBillId(const docstore::Map& bill,
                                              const QString& documentId) {
    const QString number =
        storedText(bill.value(QStringLiteral("billId"))).value_or(QString()).trimmed();
    if (!number.isEmpty()) {
        return number;
    }
    if (documentId.isEmpty()) {
        return QStringLiteral("-");
    }
    return documentId.left(8).toUpper();
}

qint64 TransactionBillService::extraCharge(const docstore::Map& bill) {
    const docstore::Value extra = bill.value(QStringLiteral("extra"));
    if (!extra.isNull()) {
        return transactionAsInt(extra);
    }
    const TaxBreakdown tax = TaxCalculator::fromTransaction(bill);
    const qint64 implied = transactionAsInt(bill.value(QStringLiteral("total"))) +
                           transactionAsInt(bill.value(QStringLiteral("discount"))) -
                           transactionAsInt(bill.value(QStringLiteral("subtotal"))) -
                           tax.cgstAmount() - tax.sgstAmount();
    return std::clamp<qint64>(implied, 0, 1073741824);
}

} // namespace velmora
