/*
 * Works out two display values from a stored bill map: the name shown for the bill and its extra
 * charge. A stored value wins; otherwise the value is derived from the document id or from the
 * other amounts.
 */
#include "app/features/transactions/services/transaction_bill_service.h"

#include "app/core/utils/tax_calculator.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/records/bill.h"
#include "app/records/stored_text.h"

#include <algorithm>

namespace velmora {

QString TransactionBillService::displayBillId(const docstore::Map& bill,
                                              const QString& documentId) {
    const QString number = storedText(bill.value(BillFields::billId)).value_or(QString()).trimmed();
    if (!number.isEmpty()) {
        return number;
    }
    if (documentId.isEmpty()) {
        return QStringLiteral("-");
    }
    // An id shorter than 8 characters is used whole: "ab12" gives "AB12".
    return documentId.left(8).toUpper();
}

qint64 TransactionBillService::extraCharge(const docstore::Map& bill) {
    const Bill stored = Bill::decode(QString(), bill);
    // Older bills were stored without `extra`: it is what the total holds beyond the rest.
    if (!bill.value(BillFields::extra).isNull()) {
        return stored.extra;
    }
    const TaxBreakdown tax = TaxCalculator::fromTransaction(bill);
    // With total 546, subtotal 500, taxes 13 + 13 and no discount, 20 is left.
    const qint64 implied =
        stored.total + stored.discount - stored.subtotal - tax.cgstAmount() - tax.sgstAmount();
    return std::clamp<qint64>(implied, 0, 1073741824);
}

} // namespace velmora
