/*
 * Deletes bills through the details controller, wired to the real confirmation dialog and message
 * functions, and checks the bills, the orders' paid marks and the totals afterwards. The helper
 * starts the removal, answers its dialog and then runs the task to its end. A bill's map can be
 * handed in, so that a controller can still hold a bill the store no longer has.
 */
#include "app/features/transactions/services/transaction_delete_service.h"

#include "app/features/transactions/controllers/bill_details_controller.h"
#include "app/features/transactions/testing/bill_history_fixture.h"
#include "app/features/transactions/views/bill_history_dialogs.h"
#include "app/features/transactions/views/bill_history_messages.h"
#include "platform/ui/message_bar.h"

namespace velmora {
namespace {

using docstore::Value;
using testing::runTask;

class TransactionDeleteServiceTest : public testing::BillHistoryFixture {
protected:
    // The bill's details as the page holds them, asking through the page's dialog and telling
    // through its message bar. `bill` is the stored bill (empty: the one stored under `id`).
    std::unique_ptr<BillDetailsController> details(const QString& id, docstore::Map bill = {}) {
        BillDetailsController::Dialogs dialogs;
        dialogs.confirmDelete = [this](QString label, QString orderName) {
            return confirmDeleteTransaction(screen, std::move(label), std::move(orderName));
        };
        return std::make_unique<BillDetailsController>(
            id, bill.isEmpty() ? doc("transactions/" + id) : bill, std::move(dialogs),
            BillNotices{showBillSuccess, showBillFailure});
    }
    bool deleteWithDialog(BillDetailsController& bill) {
        auto removing = bill.remove();
        // A failed expectation is noted and the run goes on; gtest's ASSERT macros cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(answerDialog("confirmButton"));
        return runTask(std::move(removing));
    }
    // The temporary controller lives until the whole return expression is done, so it outlasts the
    // removal that runs on it.
    bool deleteWithDialog(const QString& id) { return deleteWithDialog(*details(id)); }
};

TEST_F(TransactionDeleteServiceTest, StaffAreRefused) {
    signInAs("Staff");
    const QString id = bill("Table 1", 300);
    EXPECT_FALSE(runTask(details(id)->remove()));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Only Admin can delete transactions.");
    EXPECT_TRUE(exists("transactions/" + id));
}

TEST_F(TransactionDeleteServiceTest, DeletesOnceAndUnlinksOnlyTheOrderPaidWithThisBill) {
    signInAs("Admin");
    const QString older = bill("Table 1", 300);
    const QString newer = bill("Table 1", 200);
    const QString current = bill("Table 2", 100);
    const QString cleared = bill("Take Away 4", 50);
    paidOrder("o1", "Table 1", newer); // billed again since the older bill
    paidOrder("o2", "Table 2", current);

    // The label is read now because the document is gone after the deletion.
    const QString olderLabel = doc("transactions/" + older).value("billId").toString();
    EXPECT_TRUE(deleteWithDialog(older));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Bill \"" + olderLabel + "\" deleted.");
    // o1 names the newer bill, so deleting the older one of the same table leaves its mark.
    EXPECT_EQ(doc("tables/o1").value("isPaid"), Value(true));

    // Kept for the second attempt below, when the store can no longer supply this map.
    const docstore::Map currentBill = doc("transactions/" + current);
    EXPECT_TRUE(deleteWithDialog(current));
    EXPECT_EQ(doc("tables/o2").value("isPaid"), Value(false));
    EXPECT_FALSE(doc("tables/o2").contains("lastTransactionId"));

    EXPECT_TRUE(deleteWithDialog(cleared)); // its order is gone
    // Four bills were stored and three deleted; the one of 200 remains.
    EXPECT_EQ(billCount(), 1);
    EXPECT_EQ(totalRevenue(), 200);

    // A second tap, or another device, deleting the same bill: refused, counted once.
    EXPECT_FALSE(deleteWithDialog(*details(current, currentBill)));
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              "Could not delete transaction: Exception: Transaction not found.");
    EXPECT_EQ(billCount(), 1);
    EXPECT_EQ(totalRevenue(), 200);
    // Today's count also goes from 4 to 1 and is not lowered again by the refused deletion.
    EXPECT_EQ(
        doc("daily_stats/" + QDate::currentDate().toString("yyyy-MM-dd")).value("transactions"),
        Value(1));
}

} // namespace
} // namespace velmora
