/*
 * Drives the controller's serveWholeOrder against the test store and checks what reaches the
 * documents: the signer on the bill as completedBy, and the order emptied, deleted or reduced to a
 * later round. The tests write paid orders, feed the controller a fresh fetch through
 * handleSnapshot, then serve with the id, revision and round count that the board holds. Where a
 * message is expected, a host widget must be set on the static message bar first and taken off
 * again before the widget is destroyed.
 */
#include "app/core/services/restaurant_session.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "platform/ui/message_bar.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

constexpr auto kBase = "restaurants/default/";

class ServeWholeOrderTest : public ::testing::Test {
protected:
    ServeWholeOrderTest() {
        UserProfile profile;
        profile.uid = QStringLiteral("u7");
        profile.email = QStringLiteral("asha@example.com");
        profile.role = QStringLiteral("Staff");
        profile.allowMarkAsDelivered = true;
        m_env.session().profile.set(profile);
    }
    QString path(const QString& rest) const { return QLatin1String(kBase) + rest; }
    // A paid order with one line, billed as `billId` (the open-order query needs createdAt).
    void putPaidOrder(const QString& id, const QString& name, const QString& billId) {
        const docstore::Array items{
            Value(Map{{"name", "Dal"}, {"qty", 1}, {"price", 180}, {"groupIndex", 0}})};
        // groupIndex 0 puts the line in the first round, and revision 2 is the baseline: a round
        // sent later from elsewhere is stored with groupIndex 1 and revision 3.
        m_env.setDoc(path("tables/" + id), {{"name", name},
                                            {"items", Value(items)},
                                            {"isPaid", true},
                                            {"orderRevision", 2},
                                            {"lastTransactionId", billId},
                                            {"createdAt", Value(docstore::Timestamp{1, 0})}});
    }
    // Reloads the board from the store first, so the id, revision and round count passed on match
    // what is stored. A failed ASSERT_TRUE returns from this helper only; the calling test goes on
    // to its own checks.
    void serve(TableDashboardController& controller, const QString& name) {
        controller.handleSnapshot(runTask(TablesRepository().fetchAllTablesFresh()));
        const TableOrder* order = controller.board().order(name);
        ASSERT_TRUE(order);
        runTask(controller.serveWholeOrder(name, order->id, order->revision,
                                           static_cast<int>(order->rounds.size())));
    }

    testing::CoreTestEnvironment m_env;
};

TEST_F(ServeWholeOrderTest, TheServerIsRecordedOnTheBillBeforeTheOrderEnds) {
    const CreatedTransaction bill = [] {
        TransactionDraft draft;
        draft.items = {Map{{"name", "Dal"}, {"qty", 1}, {"price", 180}}};
        draft.subtotal = 180;
        draft.total = 180;
        draft.cashAmount = 180;
        draft.table = "Table 4";
        return runTask(TransactionsRepository().createTransaction(draft));
    }();
    putPaidOrder("t4", "Table 4", bill.documentId);
    // Both orders point to the same bill, so the second serve has to replace the signer written by
    // the first.
    putPaidOrder("a3", "Take Away 3", bill.documentId + "  ");
    TableDashboardController controller;

    // A profile without a name signs with its e-mail.
    serve(controller, "Table 4");
    EXPECT_EQ(m_env.getDoc(path("transactions/" + bill.documentId)).value("completedBy"),
              Value("asha@example.com"));
    const Map table = m_env.getDoc(path("tables/t4"));
    EXPECT_TRUE(table.value("items").toArray().isEmpty()); // the table stays, empty, unpaid
    EXPECT_EQ(table.value("isPaid"), Value(false));

    // The controller is kept while the profile changes, so the signer has to be taken at serve
    // time. The name is stored with spaces around it and expected on the bill without them.
    UserProfile named = *m_env.session().profile.value();
    named.name = QStringLiteral(" Ravi ");
    m_env.session().profile.set(named);
    serve(controller, "Take Away 3"); // the bill id is trimmed
    EXPECT_EQ(m_env.getDoc(path("transactions/" + bill.documentId)).value("completedBy"),
              Value("Ravi"));
    // A take-away order is deleted once served, unlike the table above, whose document stays.
    EXPECT_FALSE(m_env.exists(path("tables/a3")));
}

TEST_F(ServeWholeOrderTest, ARoundSentMeanwhileStaysAndTheOtherOrderOfTheNameIsUntouched) {
    QWidget window;
    ui::MessageBar::setHost(&window);
    putPaidOrder("t4", "Table 4", "bill-4");
    // An older open order of the same name (the board shows the later one).
    m_env.setDoc(path("tables/t0"),
                 {{"name", "Table 4"},
                  {"items", Value(docstore::Array{Value(Map{{"name", "Soup"}, {"qty", 2}})})},
                  {"createdAt", Value(docstore::Timestamp{0, 0})}});
    putPaidOrder("a4", "Take Away 4", "bill-5");
    TableDashboardController controller;
    // The board is loaded once, before the loop. The writes below go straight to the store with no
    // new snapshot, so the controller still holds the old state when it serves.
    controller.handleSnapshot(runTask(TablesRepository().fetchAllTablesFresh()));
    for (const char* name : {"Table 4", "Take Away 4"}) {
        SCOPED_TRACE(name);
        const TableOrder seen = *controller.board().order(name);
        // Another device sends a round after the serve was confirmed on this board.
        docstore::Array items = m_env.getDoc(path("tables/" + seen.id)).value("items").toArray();
        items.append(Value(Map{{"name", "Naan"}, {"qty", 1}, {"price", 40}, {"groupIndex", 1}}));
        // Starts from the stored document and changes two fields, so the name, payment flag and
        // bill id remain those of the paid order.
        m_env.setDoc(path("tables/" + seen.id), [&] {
            Map data = m_env.getDoc(path("tables/" + seen.id));
            data.insert("items", Value(items));
            data.insert("orderRevision", 3);
            return data;
        }());
        // Passes revision 2 and one round while the store is at revision 3 with two rounds. Dal,
        // from round 0, was seen and goes; Naan, from round 1, stays, and the order becomes unpaid
        // again. For the same reason the take-away document is not deleted here.
        runTask(controller.serveWholeOrder(name, seen.id, seen.revision,
                                           static_cast<int>(seen.rounds.size())));
        const Map after = m_env.getDoc(path("tables/" + seen.id));
        ASSERT_EQ(after.value("items").toArray().size(), 1);
        EXPECT_EQ(after.value("items").toArray().first().toMap().value("name"), Value("Naan"));
        EXPECT_EQ(after.value("isPaid"), Value(false));
        EXPECT_TRUE(ui::MessageBar::currentMessage().contains("got new items on another screen"))
            << ui::MessageBar::currentMessage().toStdString();
    }
    // The serve works by document id, not by name, so the older order keeps its Soup line.
    EXPECT_EQ(m_env.getDoc(path("tables/t0")).value("items").toArray().size(), 1);
    // The bar holds a pointer to a local widget, so messages are cancelled and the host is reset
    // before the widget goes out of scope.
    ui::MessageBar::cancelAll();
    ui::MessageBar::setHost(nullptr);
}

TEST_F(ServeWholeOrderTest, NoBillIdWritesNothingAndAFailureIsShownWhileTheOrderEnds) {
    putPaidOrder("t5", "Table 5", "   ");
    TableDashboardController controller;
    serve(controller, "Table 5");
    // An id of spaces alone counts as no bill. The lookup uses the raw, untrimmed id, to show that
    // no document was written under it.
    EXPECT_FALSE(m_env.exists(path("transactions/   ")));
    EXPECT_TRUE(m_env.getDoc(path("tables/t5")).value("items").toArray().isEmpty());

    // A bill id the store refuses (a path separator): the message, and the order still ends.
    QWidget window;
    ui::MessageBar::setHost(&window);
    putPaidOrder("t6", "Table 6", "a/b");
    serve(controller, "Table 6");
    // Only the start is compared, so the error text after it may vary.
    EXPECT_TRUE(ui::MessageBar::currentMessage().startsWith("Could not save completed by: "))
        << ui::MessageBar::currentMessage().toStdString();
    EXPECT_TRUE(m_env.getDoc(path("tables/t6")).value("items").toArray().isEmpty());
    ui::MessageBar::cancelAll();
    ui::MessageBar::setHost(nullptr);
}

} // namespace
} // namespace velmora
