/*
 * Drives the editor and the details page through the real navigator and clicks buttons found by
 * object name. The fixture supplies bills, sign-in and the repository, and the tests check what is
 * stored as well as what the pages return.
 */
#include "app/features/transactions/views/edit_transaction_page.h"

#include "app/features/transactions/testing/bill_history_fixture.h"
#include "app/features/transactions/views/transaction_details_page.h"
#include "platform/ui/message_bar.h"

#include <QToolButton>

namespace velmora {
namespace {

using docstore::Value;
using testing::runTask;
using testing::waitUntil;

class EditTransactionPageTest : public testing::BillHistoryFixture {};

TEST_F(EditTransactionPageTest, AFailedSaveKeepsTheEditorOpenAndWritesNothing) {
    signInAs("Admin");
    const QString id = bill("Table 1", 300);
    // A snapshot: the editor works on this copy and does not notice the later deletion until it
    // saves.
    const docstore::Map stored = doc("transactions/" + id);
    auto editing = EditTransactionPage::open(id, stored);
    ASSERT_TRUE(waitUntil(
        [] { return qobject_cast<EditTransactionPage*>(ui::Navigator::root().currentWidget()); }));
    auto* editor = qobject_cast<EditTransactionPage*>(ui::Navigator::root().currentWidget());

    // The only unit is removed, so the model refuses and the repository is not reached.
    editor->findChild<QPushButton*>("minus_0")->click();
    editor->findChild<QPushButton*>("saveChangesButton")->click();
    EXPECT_EQ(ui::MessageBar::currentTitle(), "Could not save");
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              "Keep at least one item with quantity greater than 0.");

    // Deleted on another device meanwhile: refused, not written again.
    editor->findChild<QPushButton*>("plus_0")->click();
    // Two clicks take the quantity from 0 to 2, and 2 at 300 gives the total of 600 checked below.
    editor->findChild<QPushButton*>("plus_0")->click();
    runTask(repository.deleteTransaction(id));
    runTask(editor->saveChanges());
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Transaction not found.");
    EXPECT_FALSE(exists("transactions/" + id));
    EXPECT_EQ(billCount(), 0);
    EXPECT_EQ(totalRevenue(), 0);
    // The failed store must lower the busy flag, or a later attempt would return at once.
    EXPECT_FALSE(editor->isSaving());
    EXPECT_EQ(ui::Navigator::root().currentWidget(), editor);
    EXPECT_EQ(editor->model().total(), 600); // its lines and fields as they were

    // Going back closes without a bill, so open() yields nothing even after failed saves.
    editor->findChild<QToolButton*>("backButton")->click();
    EXPECT_FALSE(runTask(std::move(editing)).has_value());
}

TEST_F(EditTransactionPageTest, DetailsOfferDeletionToAdminsOnlyAndReportNothingWithoutAnEdit) {
    const QString id = bill("Table 1", 300);
    const docstore::Map stored = doc("transactions/" + id);
    // Both roles open the same bill. The delete button must be absent for staff, not merely
    // disabled, while editing is offered to both.
    for (const char* role : {"Staff", "Admin"}) {
        signInAs(role);
        auto opening = TransactionDetailsPage::open(id, stored);
        ASSERT_TRUE(waitUntil([] {
            return qobject_cast<TransactionDetailsPage*>(ui::Navigator::root().currentWidget());
        }));
        auto* details =
            qobject_cast<TransactionDetailsPage*>(ui::Navigator::root().currentWidget());
        EXPECT_EQ(details->findChild<QToolButton*>("deleteButton") != nullptr,
                  QString(role) == "Admin");
        EXPECT_NE(details->findChild<QToolButton*>("editButton"), nullptr);
        details->findChild<QToolButton*>("backButton")->click();
        EXPECT_FALSE(runTask(std::move(opening)).has_value()) << role;
    }
}

} // namespace
} // namespace velmora
