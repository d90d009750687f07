/*
 * Runs the bill details controller without widgets, against the bill history fixture. The test
 * class supplies dialogs that answer at once from its fields and log what they were asked, and
 * notices that collect the messages. A test sets an answer, runs a controller task to its end and
 * then compares the logs, the controller's result and, for deletion, the stored documents. The
 * logs add up over a whole test, so later checks include the entries of earlier steps.
 */
#include "app/features/transactions/controllers/bill_details_controller.h"

#include "app/features/transactions/testing/bill_history_fixture.h"

#include <QSignalSpy>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

// Answers the controller's dialogs as the test sets them and records what it says.
class BillDetailsControllerTest : public testing::BillHistoryFixture {
protected:
    // The callbacks capture the fixture, so a controller made here must not outlive its test. The
    // tests keep each one in a local or a temporary.
    std::unique_ptr<BillDetailsController> details(const QString& id, const Map& bill) {
        BillDetailsController::Dialogs dialogs;
        dialogs.edit = [this](QString, Map) -> QCoro::Task<std::optional<Map>> {
            ++edits;
            co_return editAnswer;
        };
        dialogs.chooseReceipt =
            [this](std::optional<QString> billId) -> QCoro::Task<std::optional<BillReceiptAction>> {
            // A missing bill id is logged as "?", which keeps one entry per question.
            askedFor.append(billId.value_or("?"));
            co_return receiptAnswer;
        };
        dialogs.confirmDelete = [this](QString label, QString name) -> QCoro::Task<bool> {
            confirmations.append(label + " / " + name);
            co_return deleteAnswer;
        };
        dialogs.deliver = [this](FoodBillPdfData receipt,
                                 BillReceiptAction action) -> QCoro::Task<void> {
            delivered.append({receipt, action});
            co_return;
        };
        // Both kinds of message go into one list, with a prefix to tell them apart, so a
        // comparison checks kind, text and order together. The duration is not recorded.
        BillNotices notices{[this](const QString& m, int) { said.append("ok: " + m); },
                            [this](const QString& m, int) { said.append("failed: " + m); }};
        return std::make_unique<BillDetailsController>(id, bill, std::move(dialogs),
                                                       std::move(notices));
    }

    int edits = 0;
    // The initial answers stand for a user who backs out: no saved bill, no receipt action and no
    // confirmed deletion.
    std::optional<Map> editAnswer;
    std::optional<BillReceiptAction> receiptAnswer;
    bool deleteAnswer = false;
    QStringList askedFor;
    QStringList confirmations;
    QList<std::pair<FoodBillPdfData, BillReceiptAction>> delivered;
    QStringList said;
};

// Mixes numbers and numeric text in one bill to check that both are read alike, then follows its
// receipt through a cancelled and a completed delivery.
TEST_F(BillDetailsControllerTest, ShowsTheStoredBillAndDeliversItsReceiptWithItsOwnDate) {
    const QDateTime billed(QDate(2026, 3, 9), QTime(13, 5));
    const Map bill{
        {"billId", "BILL-20260309-0007"},
        {"table", "Table 4"},
        {"completedBy", " Ravi "},
        {"createdAt", Value(billed)},
        {"items",
         docstore::Array{
             Map{{"name", "Dal"}, {"qty", 2}, {"price", 60}},
             Map{{"name", "Naan"}, {"qty", "3"}, {"price", "20"}, {"remarks", "butter"}}}},
        {"subtotal", 180},
        {"discount", 10},
        {"total", 170},
        {"cashAmount", 100},
        {"onlineAmount", 70}};
    auto c = details("doc7", bill);
    EXPECT_EQ(c->tableName(), "Table 4");
    EXPECT_EQ(c->billLabel(), "BILL-20260309-0007");
    // The stored name has a blank on either side, so this checks the trimming.
    EXPECT_EQ(c->completedBy(), "Ravi");
    EXPECT_EQ(c->createdAt(), billed.toLocalTime());
    const QList<BillDetailsLine> lines = c->lines();
    ASSERT_EQ(lines.size(), 2);
    // The first line is 2 × 60 = 120; the second is "3" × "20" = 60.
    EXPECT_EQ(lines[0].amount, 120);
    EXPECT_EQ(lines[1].quantity, 3); // amounts stored as text count as on the bill
    EXPECT_EQ(lines[1].amount, 60);
    EXPECT_EQ(lines[1].remark, "butter");
    const BillDetailsSummary summary = c->summary();
    EXPECT_EQ(summary.total, 170);
    EXPECT_EQ(summary.cash + summary.online, 170);

    // Cancelled: nothing is delivered. Chosen: the bill's own number and date.
    runTask(c->shareReceipt());
    EXPECT_TRUE(delivered.isEmpty());
    receiptAnswer = BillReceiptAction::print;
    runTask(c->shareReceipt());
    // The options were opened twice but just the second run delivered, hence two questions and one
    // receipt.
    EXPECT_EQ(askedFor, (QStringList{"BILL-20260309-0007", "BILL-20260309-0007"}));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].second, BillReceiptAction::print);
    EXPECT_EQ(delivered[0].first.total, 170);
    EXPECT_EQ(delivered[0].first.createdAt, billed.toLocalTime());
    EXPECT_EQ(delivered[0].first.items.size(), 2);

    // A bill without lines has no receipt, and nothing is asked.
    auto empty = details("doc8", Map{{"table", "Table 5"}, {"total", 0}});
    EXPECT_EQ(empty->tableName(), "Table 5");
    EXPECT_EQ(empty->billLabel(), "DOC8"); // the document id, as the bill number is shown
    EXPECT_FALSE(empty->receiptData());
    runTask(empty->shareReceipt());
    // The count is still the two questions of the first bill, so the empty one stopped before its
    // dialog.
    EXPECT_EQ(askedFor.size(), 2);
    EXPECT_EQ(said, QStringList{"failed: No items to print on this bill."});
}

// Covers both ways out of the editor on the same controller: leaving without saving must change
// nothing, and saving must replace the bill, set the result and signal once.
TEST_F(BillDetailsControllerTest, ASavedEditBecomesTheBillShown) {
    auto c = details("doc1", Map{{"table", "Table 1"}, {"total", 100}});
    QSignalSpy changed(c.get(), &BillDetailsController::changed);
    runTask(c->edit()); // left without saving
    EXPECT_FALSE(c->result());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(said.isEmpty());

    editAnswer = Map{{"table", "Table 1"}, {"total", 150}};
    runTask(c->edit());
    // The editor opened twice, while changed() below counts one, because the first run saved
    // nothing.
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(c->summary().total, 150);
    ASSERT_TRUE(c->result());
    EXPECT_EQ(c->result()->transactionId, "doc1");
    EXPECT_EQ(c->result()->transaction->value("total"), Value(150));
    EXPECT_FALSE(c->result()->deleted);
    EXPECT_EQ(said, QStringList{"ok: Transaction updated successfully."});
}

TEST_F(BillDetailsControllerTest, DeletesOnlyWhenAnAdminConfirms) {
    signInAs("Admin");
    const QString id = bill("Table 2", 300);
    // The expected label is read from the stored document, so the test does not depend on how the
    // fixture numbers its bills.
    const QString label = doc("transactions/" + id).value("billId").toString();
    auto c = details(id, doc("transactions/" + id));
    QSignalSpy finished(c.get(), &BillDetailsController::finished);

    // The answer is still the initial false, so the bill has to survive and no result may be set.
    EXPECT_FALSE(runTask(c->remove())); // declined
    EXPECT_TRUE(exists("transactions/" + id));
    EXPECT_FALSE(c->result());

    deleteAnswer = true;
    EXPECT_TRUE(runTask(c->remove()));
    // The declined and the accepted attempt each asked once, with the same label and order name.
    EXPECT_EQ(confirmations, (QStringList{label + " / Table 2", label + " / Table 2"}));
    EXPECT_FALSE(exists("transactions/" + id));
    EXPECT_EQ(finished.count(), 1);
    ASSERT_TRUE(c->result());
    EXPECT_TRUE(c->result()->deleted);
    EXPECT_EQ(said, QStringList{"ok: Bill \"" + label + "\" deleted."});

    // The role is looked up on each removal, so signing in as another user is enough to change the
    // outcome.
    signInAs("Staff");
    const QString kept = bill("Table 3", 100);
    // The temporary controller lives until the end of the full expression, and runTask has
    // returned the result by then.
    EXPECT_FALSE(runTask(details(kept, doc("transactions/" + kept))->remove()));
    EXPECT_EQ(confirmations.size(), 2); // staff are not asked
    EXPECT_TRUE(exists("transactions/" + kept));
    // Compares the last message because the list still holds the notice of the earlier deletion.
    EXPECT_EQ(said.last(), "failed: Only Admin can delete transactions.");
}

} // namespace
} // namespace velmora
