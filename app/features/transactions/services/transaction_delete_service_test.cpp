#include "app/features/transactions/services/transaction_delete_service.h"

#include "app/features/transactions/testing/bill_history_fixture.h"
#include "app/features/transactions/views/bill_history_dialogs.h"
#include "platform/ui/message_bar.h"

namespace velmora {
namespace {

using docstore::Value;
using testing::runTask;

class TransactionDeleteServiceTest : public testing::BillHistoryFixture {
protected:
    bool deleteWithDialog(const QString& label, const QString& name, const QString& id) {
        auto dialog = showDeleteTransactionDialog(screen, label, name, id);
        EXPECT_TRUE(answerDialog("confirmButton"));
        return runTask(std::move(dialog));
    }
};

TEST_F(TransactionDeleteServiceTest, StaffAreRefused) {
    signInAs("Staff");
    const QString id = bill("Table 1", 300);
    EXPECT_FALSE(runTask(showDeleteTransactionDialog(screen, "B", "Table 1", id)));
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

    EXPECT_TRUE(deleteWithDialog("BILL-1", "Table 1", older));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Bill \"BILL-1\" deleted.");
    EXPECT_EQ(doc("tables/o1").value("isPaid"), Value(true));

    EXPECT_TRUE(deleteWithDialog("BILL-3", "Table 2", current));
    EXPECT_EQ(doc("tables/o2").value("isPaid"), Value(false));
    EXPECT_FALSE(doc("tables/o2").contains("lastTransactionId"));

    EXPECT_TRUE(deleteWithDialog("BILL-4", "Take Away 4", cleared)); // its order is gone
    EXPECT_EQ(billCount(), 1);
    EXPECT_EQ(totalRevenue(), 200);

    // A second tap, or another device, deleting the same bill: refused, counted once.
    EXPECT_FALSE(deleteWithDialog("BILL-3", "Table 2", current));
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              "Could not delete transaction: Exception: Transaction not found.");
    EXPECT_EQ(billCount(), 1);
    EXPECT_EQ(totalRevenue(), 200);
    EXPECT_EQ(
        doc("daily_stats/" + QDate::currentDate().toString("yyyy-MM-dd")).value("transactions"),
        Value(1));
}

} // namespace
} // namespace velmora
