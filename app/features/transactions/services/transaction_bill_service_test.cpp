/*
 * Checks both derivations on hand-made maps, without a store: a stored value is preferred, and the
 * fallbacks cover blank numbers, missing ids and totals that do not add up.
 */
#include "app/features/transactions/services/transaction_bill_service.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;

TEST(TransactionBillServiceTest, DisplayNumbers) {
    struct Case {
        Map bill;
        QString documentId;
        QString shown;
    };
    const Case cases[] = {
        {Map{{"billId", " BILL-20260309-0042 "}}, "abcdefghij", "BILL-20260309-0042"},
        {Map{}, "abcdefghij", "ABCDEFGH"},
        {Map{{"billId", "   "}}, "ab12", "AB12"},
        {Map{{"billId", ""}}, "", "-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransactionBillService::displayBillId(c.bill, c.documentId), c.shown)
            << c.documentId.toStdString();
    }
}

TEST(TransactionBillServiceTest, ExtraChargeOfABillStoredWithOrWithoutOne) {
    const Map parts{{"subtotal", 500}, {"cgstAmount", 13}, {"sgstAmount", 13}, {"discount", 0}};
    Map stored = parts;
    stored.insert("extra", 20);
    // This total is below 500 + 13 + 13, so deriving the charge would give 0; the expected 20 can
    // only come from `extra`.
    stored.insert("total", 500);
    EXPECT_EQ(TransactionBillService::extraCharge(stored), 20);
    struct Case {
        int total;
        qint64 extra;
    };
    // The parts sum to 526: 546 leaves 20, 520 would leave −6 and is raised to 0, and 526 leaves
    // nothing.
    for (const Case& c : {Case{546, 20}, Case{520, 0}, Case{526, 0}}) {
        Map bill = parts;
        bill.insert("total", c.total);
        EXPECT_EQ(TransactionBillService::extraCharge(bill), c.extra) << c.total;
    }
}

} // namespace
} // namespace velmora
