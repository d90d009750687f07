// Settling a bill against its open order while a second device writes the same order: the bill
// holds exactly the lines that were shown, what the other device added stays on the order
// unbilled, an order of the same name is never touched, and a line is never on two bills.
#include "app/features/transactions/repositories/transactions_repository.h"

#include "app/records/table_order.h"
#include "platform/common/app_error.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_with_devices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Firestore;
using docstore::Map;
using docstore::Value;
using testing::runTask;

const QString kBase = QStringLiteral("restaurants/A/");

// The round sets both the group index and the time, so lines of round 1 are one second later than
// those of round 0. Calling it again with the same name, price and round gives a line that differs
// in quantity alone, which the tests use to change a quantity.
Map line(const char* name, int qty, int price, int round) {
    return Map{
        {"name", name},        {"qty", qty},
        {"price", price},      {"categoryId", "c1"},
        {"groupIndex", round}, {"addedAt", Value(docstore::Timestamp{1700000000 + round, 0})}};
}

TransactionsRepository billsOver(const Firestore& db) {
    return TransactionsRepository(
        [db](const QString& name) { return db.collection(kBase + name); });
}

// One device's view of the store: its bills, and the reads and writes billing needs.
struct Device {
    // Each Device wraps one store handle, and two of them over the same data play the cashier and
    // the waiter. Reads go to the store on each call, so a device sees what the other has just
    // written.
    Firestore db;
    TransactionsRepository bills;

    explicit Device(const Firestore& store)
        : db(store)
        , bills(billsOver(store)) {}

    Map order(const QString& id) const {
        return runTask(db.doc(kBase + "tables/" + id).get()).data();
    }
    bool exists(const QString& id) const {
        return runTask(db.doc(kBase + "tables/" + id).get()).exists();
    }
    // The order's lines as the billing dialog shows them.
    QList<Map> shown(const QString& id) const {
        QList<Map> lines;
        // The lines pass through the same selection that billing uses, so lines already marked
        // with a bill are left out. The result is a copy that goes stale once another device
        // writes, which the tests rely on.
        for (const OrderLine& l :
             bill_settlement::billableLines(decodeOrderRounds(order(id).value("items")))) {
            lines.append(l.fields());
        }
        return lines;
    }
    // Another round appended to the order, as a waiter's device sends it.
    void sendRound(const QString& id, const Map& newLine) const {
        const docstore::DocumentReference ref = db.doc(kBase + "tables/" + id);
        // The captures live in this function object and the coroutine uses them after it suspends.
        // The object must therefore last until the transaction ends, which it does because runTask
        // waits here.
        std::function<QCoro::Task<bool>(docstore::Transaction&)> body =
            [ref, newLine](docstore::Transaction& t) -> QCoro::Task<bool> {
            // The items are read inside the transaction, so the round is added to the order as it
            // stands then and not to an earlier copy.
            const docstore::DocumentSnapshot snapshot = co_await t.get(ref);
            Array items = snapshot.get("items").toArray();
            items.append(Value(newLine));
            // The revision rises by one with the round; the serving checks count on that step.
            t.update(ref, Map{{"items", Value(items)},
                              {"orderRevision", snapshot.get("orderRevision").toInt() + 1}});
            co_return true;
        };
        runTask(db.runTransaction<bool>(body, 20));
    }
    // Builds the request that the billing dialog would send and waits for the outcome. The lines
    // come from the caller and are not read again, so a test can confirm a stale view. Failures
    // reach the caller as exceptions.
    SettleOutcome settle(const QString& id, const QList<Map>& lines, TableBillingMode mode,
                         bool deleteWhenEnded = false, const QList<Map>& withdrawn = {},
                         const QString& billDocId = {}) const {
        SettleRequest request;
        request.orderId = id;
        request.draft.items = lines;
        request.draft.table = order(id).value("name").toString();
        int total = 0;
        // The seeded order gives 3 × 20 + 2 × 50 = 160, paid all in cash.
        for (const Map& l : lines) {
            total += static_cast<int>(l.value("qty").toInt() * l.value("price").toInt());
        }
        request.draft.subtotal = total;
        request.draft.total = total;
        request.draft.cashAmount = total;
        // Lines that were shown but taken off the bill are named here, which tells them apart from
        // lines the cashier never saw.
        request.withdrawn = withdrawn;
        request.mode = mode;
        request.deleteWhenEnded = deleteWhenEnded;
        request.billDocumentId = billDocId;
        return runTask(bills.settleBill(request));
    }
    QList<Map> billLines(const QString& billDocId) const {
        QList<Map> lines;
        const Map bill = runTask(db.doc(kBase + "transactions/" + billDocId).get()).data();
        for (const Value& v : bill.value("items").toArray()) {
            lines.append(v.toMap());
        }
        return lines;
    }
    int billCount() const {
        return static_cast<int>(runTask(db.collection(kBase + "transactions").get()).size());
    }
};

// Turns lines into short texts such as "Tea×3", or "Tea×3 on BILL-20260309-0001" when the line
// carries a bill's mark. A mark that should not be there therefore fails a comparison too.
QStringList namesAndQuantities(const QList<Map>& lines) {
    QStringList out;
    for (const Map& l : lines) {
        QString text = l.value("name").toString() + QStringLiteral("×") +
                       QString::number(l.value("qty").toInt());
        if (l.contains("billedOn")) {
            text += QStringLiteral(" on ") + l.value("billedOn").toString();
        }
        out.append(text);
    }
    return out;
}

QStringList storedLines(const Map& order) {
    QList<Map> lines;
    for (const Value& v : order.value("items").toArray()) {
        lines.append(v.toMap());
    }
    return namesAndQuantities(lines);
}

// Writes both orders afresh at revision 1 with no marks, so a case does not inherit the state the
// previous one left.
void seedOrders(const Firestore& db) {
    const auto seed = [&](const char* id, const char* name, const Array& items) {
        runTask(db.doc(kBase + "tables/" + id)
                    .set(Map{{"name", name},
                             {"items", items},
                             {"orderRevision", 1},
                             {"createdAt", Value(docstore::Timestamp{1700000000, 0})}}));
    };
    seed("o1", "Table 6", Array{line("Tea", 3, 20, 0), line("Coffee", 2, 50, 0)});
    seed("o2", "Table 6", Array{line("Dosa", 1, 90, 0)}); // another order of the same name
}

// One way of confirming a bill, with the state expected on the order when a round arrived in
// between.
struct EntryCase {
    const char* what;
    TableBillingMode mode;
    bool deleteWhenEnded;
    QStringList orderAfter; // the concurrent round stays, unbilled
    // False in all the cases, also where billed lines stay on the order, because the new round is
    // still unpaid.
    bool paidAfter;
};

// The take-away case asks for the order to be deleted, yet it stays because Dal is unbilled.
// Saving without serving keeps the billed lines on the order with their bill number, while the
// paid mode takes them off.
const std::vector<EntryCase> kEntryCases = {
    {"Confirm & Paid on a dining table", TableBillingMode::paid, false, {"Dal×1"}, false},
    {"Confirm & Paid on a take-away order", TableBillingMode::paid, true, {"Dal×1"}, false},
    {"Save Without Serving",
     TableBillingMode::paidWithoutServing,
     false,
     {"Dal×1", "Tea×3 on BILL-20260309-0001", "Coffee×2 on BILL-20260309-0001"},
     false},
};

void runEntryCases(const Device& cashier, const Device& waiter) {
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.what);
        // Without the counter the day's numbering starts again, so each case can expect number
        // 0001. Bills of earlier cases stay in the store, which is why bill counts are compared
        // before and after and not with a fixed number.
        runTask(cashier.db.doc(kBase + "bill_counters/20260309").delete_());
        seedOrders(cashier.db);
        // This must be read before the waiter's round is sent; otherwise Dal would be among the
        // shown lines and nothing would be concurrent.
        const QList<Map> shown = cashier.shown("o1");
        // The waiter sends a round between the billing read and the confirmation.
        waiter.sendRound("o1", line("Dal", 1, 120, 1));

        const SettleOutcome outcome = cashier.settle("o1", shown, c.mode, c.deleteWhenEnded);
        EXPECT_EQ(outcome.bill.billId, "BILL-20260309-0001");
        EXPECT_EQ(namesAndQuantities(cashier.billLines(outcome.bill.documentId)),
                  (QStringList{"Tea×3", "Coffee×2"}));
        EXPECT_EQ(namesAndQuantities(outcome.kept.isEmpty()
                                         ? QList<Map>{}
                                         : QList<Map>{outcome.kept.first().fields()}),
                  QStringList{"Dal×1"});
        ASSERT_TRUE(waiter.exists("o1")); // the order still holds the new round
        const Map after = waiter.order("o1");
        QStringList stored = storedLines(after);
        // Both lists are sorted because the position of the kept round among the billed lines is
        // not part of the expectation.
        stored.sort();
        QStringList expected = c.orderAfter;
        expected.sort();
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(after.value("isPaid"), Value(c.paidAfter));
        EXPECT_EQ(after.value("lastTransactionId"), Value(outcome.bill.documentId));
        EXPECT_EQ(storedLines(waiter.order("o2")), QStringList{"Dosa×1"});

        // A stale second confirmation of the same lines is refused; nothing more is stored.
        const int bills = cashier.billCount();
        try {
            // The other device confirms with the old lines. They are refused both where the order
            // still shows them with a mark and where they have left it, and the message names the
            // line and the bill that holds it.
            waiter.settle("o1", shown, TableBillingMode::paid);
            ADD_FAILURE() << "billed twice";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.message().contains("Tea ×3 is already on BILL-20260309-0001"))
                << error.message().toStdString();
        }
        EXPECT_EQ(cashier.billCount(), bills);
        EXPECT_EQ(storedLines(waiter.order("o1")), storedLines(after));

        // The next bill takes only the round that stayed.
        const QList<Map> rest = cashier.shown("o1");
        EXPECT_EQ(namesAndQuantities(rest), QStringList{"Dal×1"});
        // Now nothing unbilled is left, so the request to delete takes effect. After saving
        // without serving, Tea and Coffee are still on the order at this point, and being billed
        // they do not hold it open.
        const SettleOutcome second = cashier.settle("o1", rest, TableBillingMode::paid, true);
        EXPECT_EQ(namesAndQuantities(cashier.billLines(second.bill.documentId)),
                  QStringList{"Dal×1"});
        EXPECT_TRUE(second.kept.isEmpty());
        EXPECT_FALSE(cashier.exists("o1"));
        runTask(cashier.db.doc(kBase + "tables/o2").delete_());
    }
}

// Serving a paid order as a whole, while the waiter sends a round between the serve's read (the
// board the confirmation was made on) and the serve.
struct ServeCase {
    const char* what;
    bool markedLines;    // billed with the order's change (its lines carry the bill's mark)
    bool roundMeanwhile; // the waiter sends Dal after the bill
    bool takeAway;
    QStringList orderAfter; // nothing: the order is gone
};

// The order ends in one case alone: take-away with nothing sent after the bill. A dining table
// with nothing left stays as an empty order, and a later round keeps either kind open.
const std::vector<ServeCase> kServeCases = {
    {"a dining table, a round sent after the bill", true, true, false, {"Dal×1"}},
    {"a take-away order, nothing sent after the bill", true, false, true, {}},
    {"a take-away order, a round sent after the bill", true, true, true, {"Dal×1"}},
    {"a dining table billed without marks, a round sent after", false, true, false, {"Dal×1"}},
    {"a dining table, nothing sent after the bill", true, false, false, {}},
};

void runServeCases(const Device& cashier, const Device& waiter) {
    for (const ServeCase& c : kServeCases) {
        SCOPED_TRACE(c.what);
        seedOrders(cashier.db);
        // Paying without serving leaves the billed lines on the order, which is the state that
        // serving starts from.
        const SettleOutcome bill =
            cashier.settle("o1", cashier.shown("o1"), TableBillingMode::paidWithoutServing);
        // The update replaces the lines and sets revision 7 but leaves the order's link to its
        // bill alone, so serving can still find the bill to complete.
        if (!c.markedLines) {
            // A paid order as written before bills marked their lines: one round, the bill's id.
            runTask(
                cashier.db.doc(kBase + "tables/o1")
                    .update(Map{{"items", Array{line("Tea", 3, 20, 0), line("Coffee", 2, 50, 0)}},
                                {"isPaid", true},
                                {"orderRevision", 7}}));
        }
        const Map seen = cashier.order("o1");
        ASSERT_EQ(seen.value("isPaid"), Value(true));
        // Revision and round count must be taken before the waiter's round, since they describe
        // the board the cashier confirmed. In the unmarked case the lines themselves do not say
        // what was billed.
        const qint64 seenRevision = seen.value("orderRevision").toInt();
        const int seenRounds = static_cast<int>(decodeOrderRounds(seen.value("items")).size());
        if (c.roundMeanwhile) {
            waiter.sendRound("o1", line("Dal", 1, 120, 1));
        }

        // A serving request carries no lines and no amounts, because it completes the bill that
        // exists. The name has blanks around it on purpose: the bill must hold it trimmed.
        SettleRequest serve;
        serve.orderId = "o1";
        serve.serving = true;
        serve.draft.completedBy = QStringLiteral(" Ravi ");
        serve.deleteWhenEnded = c.takeAway;
        serve.servedRevision = seenRevision;
        serve.servedRoundCount = seenRounds;
        const int bills = cashier.billCount();
        const SettleOutcome served = runTask(cashier.bills.settleBill(serve));

        EXPECT_EQ(cashier.billCount(), bills); // no new bill
        EXPECT_EQ(runTask(cashier.db.doc(kBase + "transactions/" + bill.bill.documentId).get())
                      .get("completedBy"),
                  Value("Ravi"));
        EXPECT_EQ(namesAndQuantities(cashier.billLines(bill.bill.documentId)),
                  (QStringList{"Tea×3", "Coffee×2"}));
        QStringList kept;
        for (const OrderLine& l : served.kept) {
            kept.append(QStringLiteral("%1×%2").arg(l.name()).arg(l.quantity()));
        }
        EXPECT_EQ(kept, c.orderAfter);
        // True for the second case only.
        const bool ends = c.takeAway && c.orderAfter.isEmpty();
        EXPECT_EQ(served.orderDeleted, ends);
        ASSERT_EQ(waiter.exists("o1"), !ends);
        if (!ends) {
            const Map after = waiter.order("o1");
            EXPECT_EQ(storedLines(after), c.orderAfter);
            EXPECT_EQ(after.value("isPaid"), Value(false)); // what stays is not paid
            // Serving raises the revision by one and the waiter's round by another. In the
            // unmarked case with a round it goes from 7 to 9; with no round in between it rises by
            // one.
            EXPECT_EQ(after.value("orderRevision"),
                      Value(seen.value("orderRevision").toInt() + (c.roundMeanwhile ? 2 : 1)));
        }
        EXPECT_EQ(storedLines(waiter.order("o2")), QStringList{"Dosa×1"});
        runTask(cashier.db.doc(kBase + "tables/o1").delete_());
        runTask(cashier.db.doc(kBase + "tables/o2").delete_());
    }

    // Served on another device meanwhile: nothing is written.
    SettleRequest gone;
    // The last case has just deleted this order. With goneIsSettled the missing order comes back
    // as orderGone in the outcome and is not thrown as an error.
    gone.orderId = "o1";
    gone.serving = true;
    gone.goneIsSettled = true;
    EXPECT_TRUE(runTask(cashier.bills.settleBill(gone)).orderGone);
    EXPECT_FALSE(cashier.exists("o1"));
}

// Two stores opened on one file act as two devices. Members are built in the order written and
// destroyed in reverse, so the directory must come before the stores that open a file in it, and
// the stores before the devices.
class BillSettleTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    testing::ManualClock m_clock{QDateTime(QDate(2026, 3, 9), QTime(20, 0))};
    std::shared_ptr<docstore::LocalStore> m_first =
        docstore::LocalStore::open(m_dir.filePath("store.sqlite"));
    std::shared_ptr<docstore::LocalStore> m_second =
        docstore::LocalStore::open(m_dir.filePath("store.sqlite"));
    Device cashier{Firestore(m_first)};
    Device waiter{Firestore(m_second)};
};

TEST_F(BillSettleTest, EveryModeBillsWhatWasShownAndKeepsTheConcurrentRound) {
    runEntryCases(cashier, waiter);
}

TEST(BillSettleServerTest, EveryModeBillsWhatWasShownAndKeepsTheConcurrentRound) {
    testing::ManualClock clock(QDateTime(QDate(2026, 3, 9), QTime(20, 0)));
    server::testing::ServerWithDevices servers;
    ASSERT_TRUE(servers.start()) << "velmora-server did not start";
    // Both devices are temporaries that live until the call returns, which is long enough because
    // runEntryCases waits for its work.
    runEntryCases(Device(servers.device().db()), Device(servers.otherDevice().db()));
}

TEST_F(BillSettleTest, ServingWholeRecordsTheServerAndKeepsARoundSentAfterTheBill) {
    runServeCases(cashier, waiter);
}

TEST(BillSettleServerTest, ServingWholeRecordsTheServerAndKeepsARoundSentAfterTheBill) {
    testing::ManualClock clock(QDateTime(QDate(2026, 3, 9), QTime(20, 0)));
    server::testing::ServerWithDevices servers;
    ASSERT_TRUE(servers.start()) << "velmora-server did not start";
    runServeCases(Device(servers.device().db()), Device(servers.otherDevice().db()));
}

TEST_F(BillSettleTest, EditedLinesAreBilledAsEditedAndAQuantityAddedElsewhereStays) {
    seedOrders(cashier.db);
    QList<Map> shown = cashier.shown("o1");
    ASSERT_EQ(namesAndQuantities(shown), (QStringList{"Tea×3", "Coffee×2"}));
    // On the billing page Tea is lowered to 2 and Coffee removed.
    Map tea = shown[0];
    // The changed quantity stays on the same line, so the bill takes 2 and the third Tea is
    // dropped with the edit. It does not come back as an unbilled rest, and neither does the
    // withdrawn Coffee.
    tea.insert("qty", 2);
    const SettleOutcome edited =
        cashier.settle("o1", {tea}, TableBillingMode::paid, false, {shown[1]});
    EXPECT_EQ(namesAndQuantities(cashier.billLines(edited.bill.documentId)), QStringList{"Tea×2"});
    EXPECT_TRUE(edited.kept.isEmpty());
    EXPECT_EQ(storedLines(cashier.order("o1")), QStringList{});

    // The next guests' bill: the cleared table remembers only the lines of its last bill.
    waiter.sendRound("o1", line("Lassi", 1, 60, 0));
    // Lassi is the first line on a table that the previous bill emptied.
    const SettleOutcome next = cashier.settle("o1", cashier.shown("o1"), TableBillingMode::paid);
    const Map remembered = cashier.order("o1").value("settledLines").toMap();
    // Tea from the bill before must no longer be remembered; one entry, pointing to the new bill's
    // number, is left.
    ASSERT_EQ(remembered.size(), 1);
    EXPECT_EQ(remembered.first(), Value(next.bill.billId));

    // Another device raises a quantity after the read: the extra stays on the order.
    seedOrders(cashier.db);
    shown = cashier.shown("o1");
    Array items = waiter.order("o1").value("items").toArray();
    // Everything but the quantity equals the shown line, so it counts as the same line with more
    // on it: 5 on the order less 3 billed leaves 2.
    items[0] = Value(line("Tea", 5, 20, 0));
    runTask(waiter.db.doc(kBase + "tables/o1").update(Map{{"items", Value(items)}}));
    const SettleOutcome outcome = cashier.settle("o1", shown, TableBillingMode::paid);
    EXPECT_EQ(namesAndQuantities(cashier.billLines(outcome.bill.documentId)),
              (QStringList{"Tea×3", "Coffee×2"}));
    EXPECT_EQ(storedLines(cashier.order("o1")), QStringList{"Tea×2"});
    ASSERT_EQ(outcome.kept.size(), 1);

    // A line lowered elsewhere meanwhile is refused, not billed at the shown quantity.
    seedOrders(cashier.db);
    shown = cashier.shown("o1");
    items = waiter.order("o1").value("items").toArray();
    // Two Coffees were shown and one is left, so the bill would charge for something no longer
    // ordered. The whole confirmation is refused, including Tea, which did not change.
    items[1] = Value(line("Coffee", 1, 50, 0));
    runTask(waiter.db.doc(kBase + "tables/o1").update(Map{{"items", Value(items)}}));
    const int bills = cashier.billCount();
    EXPECT_THROW(cashier.settle("o1", shown, TableBillingMode::paid), AppError);
    EXPECT_EQ(cashier.billCount(), bills);
}

TEST_F(BillSettleTest, AConfirmationRepeatedAfterALandedCommitStoresNothingAgain) {
    seedOrders(cashier.db);
    const QList<Map> shown = cashier.shown("o1");
    // The caller picks the bill's document id beforehand and sends it with both attempts, which
    // lets the second be recognised as the same confirmation.
    const QString billDocId = QStringLiteral("bill-of-this-dialog");
    const SettleOutcome first =
        cashier.settle("o1", shown, TableBillingMode::paid, true, {}, billDocId);
    EXPECT_FALSE(first.alreadyStored);
    // The first call has already deleted the order, so the repeat can succeed only by finding the
    // stored bill. It returns that bill and does not report a closed order.
    const SettleOutcome again =
        cashier.settle("o1", shown, TableBillingMode::paid, true, {}, billDocId);
    EXPECT_TRUE(again.alreadyStored);
    EXPECT_EQ(again.bill, first.bill);
    EXPECT_EQ(cashier.billCount(), 1);
    // The repeat must not use up a number either, or the day's numbering would have a gap.
    EXPECT_EQ(runTask(cashier.db.doc(kBase + "bill_counters/20260309").get()).get("seq"), Value(1));

    // The order is gone (ended on another device): nothing is stored.
    try {
        // No document id is given this time, so the same lines count as a new bill, and a new bill
        // needs an open order.
        cashier.settle("o1", shown, TableBillingMode::paid, true);
        ADD_FAILURE() << "billed an order that is gone";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "Failed to save transaction: This order is no longer open.");
    }
    EXPECT_EQ(cashier.billCount(), 1);
}

} // namespace
} // namespace velmora
