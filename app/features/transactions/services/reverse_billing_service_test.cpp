/*
 * Runs the reverse-billing dialog and the service on the fixture's store, then checks what is left
 * of the bill, the order and the totals. The tests sign in a role, store bills and write order o1
 * naming one of them or none. Where a dialog is answered, the task is started first, the button is
 * pressed, and only then is the task run to its end, since it waits for that answer.
 */
#include "app/features/transactions/services/reverse_billing_service.h"

#include "app/features/transactions/testing/bill_history_fixture.h"
#include "app/features/transactions/views/bill_history_dialogs.h"
#include "platform/common/app_error.h"
#include "platform/ui/message_bar.h"

namespace velmora {
namespace {

using docstore::Value;
using testing::runTask;

class ReverseBillingServiceTest : public testing::BillHistoryFixture {};

TEST_F(ReverseBillingServiceTest, StaffGetOnlyTheMessage) {
    signInAs("Staff");
    const QString id = bill("Table 1", 300);
    paidOrder("o1", "Table 1", id);
    // Staff are turned away before any dialog opens, so the task can be run to its end without an
    // answer.
    runTask(showReverseBillingDialog(screen, "o1", "Table 1"));
    EXPECT_FALSE(ui::Navigator::root().isDialogOpen());
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Only Admin can mark an order as unpaid.");
    EXPECT_TRUE(exists("transactions/" + id));
    EXPECT_EQ(doc("tables/o1").value("isPaid"), Value(true));
}

TEST_F(ReverseBillingServiceTest, DeletesTheBillTheOrderNamesAndKeepsItsLines) {
    signInAs("Admin");
    const QString paidWith = bill("Table 1", 300);
    const QString newerOfTheSameName = bill("Table 1", 200); // a later sitting at Table 1
    paidOrder("o1", "Table 1", paidWith);

    auto dialog = showReverseBillingDialog(screen, "o1", "Table 1");
    ASSERT_TRUE(answerDialog("confirmButton"));
    runTask(std::move(dialog));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "\"Table 1\" marked as unpaid.");
    EXPECT_FALSE(exists("transactions/" + paidWith));
    // Both bills carry the name "Table 1", so a lookup by name could have taken this one instead.
    EXPECT_TRUE(exists("transactions/" + newerOfTheSameName));
    const docstore::Map order = doc("tables/o1");
    EXPECT_EQ(order.value("isPaid"), Value(false));
    EXPECT_FALSE(order.contains("lastTransactionId"));
    EXPECT_EQ(order.value("items").toArray().size(), 1);
    // 300 + 200 were billed; taking back the 300 leaves 200 in one bill.
    EXPECT_EQ(totalRevenue(), 200);
    EXPECT_EQ(billCount(), 1);

    // Cancelled: nothing happens.
    paidOrder("o1", "Table 1", newerOfTheSameName);
    auto cancelled = showReverseBillingDialog(screen, "o1", "Table 1");
    ASSERT_TRUE(answerDialog("cancelButton"));
    runTask(std::move(cancelled));
    EXPECT_TRUE(exists("transactions/" + newerOfTheSameName));
}

TEST_F(ReverseBillingServiceTest, WithoutItsOwnBillTheOrderIsRefusedAndAGoneBillStillUnpaysIt) {
    signInAs("Admin");
    const QString other = bill("Table 1", 300);
    paidOrder("o1", "Table 1", QString()); // paid, but naming no bill
    auto dialog = showReverseBillingDialog(screen, "o1", "Table 1");
    ASSERT_TRUE(answerDialog("confirmButton"));
    runTask(std::move(dialog));
    // The dialog puts its own prefix before the message of the AppError the service throws.
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              "Could not reverse billing: Exception: No transaction found for this order.");
    EXPECT_TRUE(exists("transactions/" + other)); // never the newest bill of the same name
    EXPECT_EQ(doc("tables/o1").value("isPaid"), Value(true));

    // The bill was deleted from the bills list meanwhile: the order is not left paid.
    paidOrder("o1", "Table 1", other);
    runTask(repository.deleteTransaction(other));
    // Calls the service without the dialog, so an AppError would reach the test instead of
    // becoming a message.
    runTask(ReverseBillingService::reverseBilling("o1"));
    EXPECT_EQ(doc("tables/o1").value("isPaid"), Value(false));
    EXPECT_EQ(billCount(), 0); // lowered once, by the deletion

    // No order is stored under this id.
    EXPECT_THROW(runTask(ReverseBillingService::reverseBilling("gone")), AppError);
}

} // namespace
} // namespace velmora
