/*
 * Checks how a bill is matched with its stored order, first as plain list comparison and then
 * through prepare() against documents in a test environment. The table of cases writes each
 * settled line as a short string, so one comparison covers the name, the quantity and the stored
 * lines taken. The fixture tests store orders, run the coroutine and look at the resulting
 * preparation, including its refusal.
 */
#include "app/features/transactions/controllers/billing_flow_controller.h"

#include "app/core/testing/core_test_environment.h"
#include "app/features/tables/bindings/tables_binding.h"
#include "app/features/transactions/bindings/transactions_binding.h"
#include "app/features/transactions/models/bill_settlement.h"
#include "app/features/transactions/repositories/transactions_repository.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

// The category is the same throughout, so in these tests the name alone decides which lines match.
OrderLine line(const QString& name, qint64 qty, int round = 0) {
    return OrderLine(Map{{"name", name},
                         {"qty", qty},
                         {"price", 100.0},
                         {"categoryId", "c1"},
                         {"groupIndex", round}});
}

// A billable (merged) stored line made of the stored lines `ids`, one of each.
OrderLine billable(const QString& name, const QStringList& ids) {
    docstore::Array sources;
    for (const QString& id : ids) {
        sources.append(Value(Map{{bill_settlement::kLineId, id}, {"qty", 1}}));
    }
    // Each id stands for one item, so the merged quantity has to equal the number of ids.
    OrderLine merged = line(name, ids.size());
    merged.setField(bill_settlement::kSourceLines, Value(sources));
    return merged;
}

// "Dal×1[a,b]": name, quantity and the stored lines taken.
QString described(const Map& fields) {
    QStringList taken;
    for (const bill_settlement::SeenLine& source : bill_settlement::seenLinesOf(fields)) {
        // The quantity is added only when it is not 1, giving "a" for one item and "a:2" for two.
        taken.append(source.quantity == 1
                         ? source.lineId
                         : QStringLiteral("%1:%2").arg(source.lineId).arg(source.quantity));
    }
    const OrderLine l(fields);
    return QStringLiteral("%1x%2[%3]").arg(l.name()).arg(l.quantity()).arg(taken.join(u','));
}

TEST(BillingFlowControllerSettle, CallerLinesAgainstTheStoredOrder) {
    // The leading space belongs to the expected text, which is the name, a space, the sign and the
    // quantity.
    const QString x = QString::fromUtf8(" \u00D7");
    struct Case {
        const char* what;
        QList<OrderLine> caller;
        QList<OrderLine> seen;
        QList<OrderLine> stored;
        QStringList billed;
        QStringList withdrawn;
        QStringList added;
        QStringList gone;
    };
    // After its label, a case gives the caller's, seen and stored lines, then the expected billed,
    // withdrawn, added and gone texts. In the lowered case, 2 seen and 2 stored means both a and b
    // are taken, while the bill shows the caller's 1, hence "Dalx1[a,b]". In the case with one
    // more added, only 1 was seen, so b stays on the order and is reported.
    const Case cases[] = {
        {"as seen",
         {line("Dal", 2)},
         {line("Dal", 2)},
         {billable("Dal", {"a", "b"})},
         {"Dalx2[a,b]"},
         {},
         {},
         {}},
        {"another device added one more",
         {line("Dal", 1)},
         {line("Dal", 1)},
         {billable("Dal", {"a", "b"})},
         {"Dalx1[a]"},
         {},
         {"Dal" + x + "1"},
         {}},
        {"lowered by the caller: what was seen is taken, what is shown is billed",
         {line("Dal", 1)},
         {line("Dal", 2)},
         {billable("Dal", {"a", "b"})},
         {"Dalx1[a,b]"},
         {},
         {},
         {}},
        {"removed by the caller",
         {line("Dal", 1)},
         {line("Dal", 1), line("Tea", 1)},
         {billable("Dal", {"a"}), billable("Tea", {"t"})},
         {"Dalx1[a]"},
         {"Teax1[t]"},
         {},
         {}},
        {"billed elsewhere meanwhile: not billed again",
         {line("Dal", 1), line("Tea", 1)},
         {line("Dal", 1), line("Tea", 1)},
         {billable("Dal", {"a"})},
         {"Dalx1[a]"},
         {},
         {},
         {"Tea" + x + "1"}},
        {"an unsent line takes nothing stored",
         {line("Naan", 2)},
         {},
         {},
         {"Naanx2[]"},
         {},
         {},
         {}},
        {"seen and gone, not shown by the caller",
         {line("Dal", 1)},
         {line("Dal", 1), line("Tea", 1)},
         {billable("Dal", {"a"})},
         {"Dalx1[a]"},
         {},
         {},
         {"Tea" + x + "1"}},
    };
    for (const Case& c : cases) {
        const SettleLines settle = BillingFlowController::linesToSettle(c.caller, c.seen, c.stored);
        QStringList billed;
        for (const OrderLine& l : settle.lines) {
            billed.append(described(l.fields()));
        }
        QStringList withdrawn;
        for (const Map& m : settle.withdrawn) {
            withdrawn.append(described(m));
        }
        // The cases share one loop and EXPECT does not stop it, so the label is what tells which
        // case failed.
        EXPECT_EQ(billed, c.billed) << c.what << ": " << billed.join(u' ').toStdString();
        EXPECT_EQ(withdrawn, c.withdrawn) << c.what << ": " << withdrawn.join(u' ').toStdString();
        EXPECT_EQ(settle.addedElsewhere, c.added) << c.what;
        EXPECT_EQ(settle.goneElsewhere, c.gone) << c.what;
    }
}

class BillingFlowControllerTest : public ::testing::Test {
protected:
    // prepare() looks up the tables repository in the registry and refuses when it is not there,
    // so the bindings run before each test.
    void SetUp() override {
        TablesBinding::dependencies();
        TransactionsBinding::dependencies();
    }
    // As a member it exists before SetUp() runs, and gtest builds a new fixture for each test, so
    // each one gets its own environment.
    testing::CoreTestEnvironment env;
};

TEST_F(BillingFlowControllerTest, ReadsTheOrderByItsIdAndSettlesAgainstIt) {
    // Two orders share the name; the caller knows its id. Another device stored one more Dal.
    env.setDoc("restaurants/default/tables/o1",
               {{"name", "Table 3"},
                {"items", docstore::Array{line("Dal", 1).toValue(), line("Dal", 1, 1).toValue()}},
                {"addedByUserNames", QStringList{"Ravi"}}});
    // The decoy: a lookup by name could return this order, and the id and Dal checks below would
    // then fail.
    env.setDoc("restaurants/default/tables/o2",
               {{"name", "Table 3"}, {"items", docstore::Array{line("Tea", 1).toValue()}}});
    BillingFlowOptions options;
    options.orderDocId = "o1";
    // The caller saw one Dal, while o1 holds two in different rounds. One is billed and the other
    // must be reported as added.
    options.storedLinesSeen = QList<OrderLine>{line("Dal", 1)};
    const BillingPreparation prepared = runTask(BillingFlowController::prepare(
        {line("Dal", 1), line("Naan", 1)}, "Table 3", std::nullopt, options));
    EXPECT_FALSE(prepared.refusal);
    EXPECT_EQ(prepared.orderDocId, "o1");
    ASSERT_EQ(prepared.lines.size(), 2);
    EXPECT_EQ(prepared.lines[0].name(), "Dal");
    // One stored line is taken and not two, although both rounds merge into the same billable Dal.
    EXPECT_EQ(bill_settlement::seenLinesOf(prepared.lines[0].fields()).size(), 1);
    EXPECT_EQ(prepared.settle.addedElsewhere, QStringList{QString::fromUtf8("Dal \u00D71")});
    // No name was passed in, so this one comes from the stored order.
    EXPECT_EQ(prepared.addedByUserName, "Ravi");
}

TEST_F(BillingFlowControllerTest, RefusesAKnownOrderThatIsGoneAndReadsNothingForAnUnstoredOne) {
    BillingFlowOptions gone;
    gone.orderDocId = "missing";
    const BillingPreparation refused =
        runTask(BillingFlowController::prepare({line("Dal", 1)}, "Table 3", "Asha", gone));
    // No document has this id, so the order counts as gone; having lines and a table name does not
    // turn it into a bill of its own.
    EXPECT_EQ(refused.refusal, QString::fromLatin1(TransactionsRepository::kOrderGoneMessage));

    // A stored order of the same name is not the caller's when its order is not stored yet.
    env.setDoc("restaurants/default/tables/o9",
               {{"name", "TA-Asha"}, {"items", docstore::Array{line("Tea", 1).toValue()}}});
    BillingFlowOptions unstored;
    unstored.orderNotStored = true;
    const BillingPreparation fresh =
        runTask(BillingFlowController::prepare({line("Dal", 2)}, "TA-Asha", " Asha ", unstored));
    EXPECT_FALSE(fresh.refusal);
    // An empty id shows that the stored order of the same name was not picked up. Had it been
    // read, its Tea would appear below as added elsewhere.
    EXPECT_TRUE(fresh.orderDocId.isEmpty());
    ASSERT_EQ(fresh.lines.size(), 1);
    EXPECT_EQ(fresh.lines[0].quantity(), 2);
    EXPECT_TRUE(fresh.settle.addedElsewhere.isEmpty());
    // The name given by the caller is used with its surrounding spaces trimmed.
    EXPECT_EQ(fresh.addedByUserName, "Asha");
}

} // namespace
} // namespace velmora
