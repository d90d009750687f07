/*
 * Runs the order writes against the fixture's store and reads the stored documents back to check
 * them. putOrder seeds an order, runTask drives a write's coroutine to its result, and order,
 * lines and storedNames show what was stored. Whole-order writes are checked against a seen
 * revision, while sent rounds are appended to whatever is stored. Inside a test the steps build on
 * one another, so later expectations depend on the revisions and lines left by earlier writes.
 */
#include "app/features/orders/services/open_order_writes.h"

#include "app/features/orders/testing/tables_test_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

class OpenOrderWritesTest : public testing::TablesTestFixture {
protected:
    // A write that replaces the lines of Table 1 with one round in group 0. The caller is taken to
    // know u1 (Asha) as an earlier contributor and to write as u2 (Ravi), so the two can be told
    // apart in the result.
    OpenOrderWrites::RoundsWrite roundOf(const QStringList& names, qint64 seenRevision) const {
        OpenOrderWrites::RoundsWrite write;
        write.name = QStringLiteral("Table 1");
        write.docId = QStringLiteral("t1");
        QList<Map> round;
        for (const QString& name : names) {
            round.append(line(name, 0));
        }
        write.rounds = {OrderRound::ofMaps(0, round)};
        write.seenRevision = seenRevision;
        write.seenAddedBy = {{"u1"}, {"Asha"}};
        write.author = OpenOrderWrites::Author{"u2", "Ravi"};
        return write;
    }
    QStringList storedNames(const QString& id) {
        QStringList names;
        for (const Map& l : lines(id)) {
            names.append(l.value("name").toString());
        }
        return names;
    }

    OpenOrderWrites m_writes;
};

TEST_F(OpenOrderWritesTest, RoundsAreWrittenUnderTheSeenRevisionWithTheirAuthor) {
    putOrder("t1", {{"name", "Table 1"}, {"orderRevision", 3}, {"items", items({line("A", 0)})}});
    const auto written = runTask(m_writes.writeRounds(roundOf({"Dal"}, 3)));
    ASSERT_TRUE(written);
    // The stored revision 3 matches the seen one, so the write goes through and moves it to 4. The
    // seeded order names no users: Asha comes from the write's seenAddedBy and Ravi from its
    // author.
    EXPECT_EQ(written->revision, 4);
    ASSERT_TRUE(written->addedBy);
    EXPECT_EQ(written->addedBy->names, (QStringList{"Asha", "Ravi"}));
    EXPECT_EQ(order("t1")["addedByUserIds"], Value(QStringList{"u1", "u2"}));

    // A second device wrote the order meanwhile: the stale write stores nothing.
    putOrder("t1", {{"name", "Table 1"}, {"orderRevision", 7}, {"items", items({line("B", 0)})}});
    // The caller passes 4, the revision its own write returned, but the order is now at 7. The
    // result is empty and line B stays.
    EXPECT_FALSE(runTask(m_writes.writeRounds(roundOf({"Tea"}, 4))));
    EXPECT_EQ(storedNames("t1"), QStringList{"B"});

    // No rounds: the order is emptied whatever its revision, and its added-by users go.
    OpenOrderWrites::RoundsWrite clear;
    clear.name = QStringLiteral("Table 1");
    clear.docId = QStringLiteral("t1");
    const auto cleared = runTask(m_writes.writeRounds(clear));
    ASSERT_TRUE(cleared);
    // The optional is set and holds an empty value, which differs from an optional without a
    // value.
    EXPECT_EQ(cleared->addedBy, AddedByUsers{});
    EXPECT_TRUE(lines("t1").isEmpty());
}

TEST_F(OpenOrderWritesTest, SentRoundsAreAppendedToTheOrderAsStoredAndLandOnce) {
    putOrder("t1", {{"name", "Table 1"},
                    {"orderRevision", 3},
                    {"isPaid", true},
                    {"addedByUserIds", Value(QStringList{"u1"})},
                    {"addedByUserNames", Value(QStringList{"Asha"})},
                    {"items", items({line("A", 0)})}});
    // Both rounds are made from this one known round in group 0, so neither knows of the other.
    // The first gets group 1, and the ids are what keep the two rounds apart.
    const QList<OrderRound> seen = {OrderRound::ofMaps(0, {line("A", 0)})};
    const docstore::Timestamp now{5000, 0};
    // Two devices send a round after the same known round, then a served flag is written.
    OpenOrderWrites::SentRound first =
        OpenOrderWrites::makeRound(tablePath("t1"), "Table 1", seen,
                                   {OrderLine(line("Dal", 0)), OrderLine(line("Roti", 0))}, now);
    first.author = OpenOrderWrites::Author{"u2", "Ravi"};
    OpenOrderWrites::SentRound second = OpenOrderWrites::makeRound(
        tablePath("t1"), "Table 1", seen, {OrderLine(line("Tea", 0))}, now);
    EXPECT_EQ(first.groupIndex, 1);
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.lines[0].field("lineId"), first.lines[1].field("lineId"));
    runTask(m_writes.appendRound(first));
    runTask(m_writes.appendRound(second));
    EXPECT_EQ(storedNames("t1"), (QStringList{"A", "Dal", "Roti", "Tea"}));
    const TableOrder stored = TableOrder::decode("t1", order("t1"));
    ASSERT_EQ(stored.rounds.size(), 3);
    EXPECT_EQ(stored.rounds[1].roundId(), first.id);
    EXPECT_EQ(stored.rounds[2].roundId(), second.id);
    // Two appends take the revision from 3 to 5. The new lines also clear the paid flag, and the
    // second round, sent without an author, leaves the added-by names as they were.
    EXPECT_EQ(stored.revision, 5);
    EXPECT_FALSE(stored.isPaid);
    EXPECT_EQ(stored.addedBy.names, (QStringList{"Asha", "Ravi"}));
    EXPECT_EQ(stored.lines()[1].addedAt(), now);

    // The same round sent again (after a restart, say) changes nothing, even once its lines were
    // served; a round for an order that is gone fails.
    Map served = order("t1");
    // The line is changed in local copies, so it has to be put back level by level: line into
    // array, array into order, order into the store. The revision in the map stays 5, which lets
    // the check below show that the repeated append did not raise it.
    docstore::Array lines = served["items"].toArray();
    Map dal = lines[1].toMap();
    dal.insert("isServed", true);
    lines[1] = Value(dal);
    served.insert("items", Value(lines));
    putOrder("t1", served);
    runTask(m_writes.appendRound(first));
    EXPECT_EQ(storedNames("t1"), (QStringList{"A", "Dal", "Roti", "Tea"}));
    EXPECT_EQ(order("t1")["orderRevision"], Value(5));
    // A new id keeps the round from passing as one already stored, so the failure comes from the
    // order's absence.
    first.id = QStringLiteral("other");
    first.orderPath = tablePath("gone");
    EXPECT_ANY_THROW(runTask(m_writes.appendRound(first)));
}

TEST_F(OpenOrderWritesTest, ANameIsCreatedOnceAndFoundByNameForRenameAndEnd) {
    OpenOrderWrites::NewOrder created;
    created.name = QStringLiteral("Take Away 4");
    created.rounds = {OrderRound::ofMaps(0, {line("Dal", 0)})};
    created.author = OpenOrderWrites::Author{"u2", "Ravi"};
    const std::optional<QString> id = runTask(m_writes.createOrder(created));
    ASSERT_TRUE(id);
    EXPECT_FALSE(runTask(m_writes.createOrder(created))); // the second device gets nothing
    EXPECT_EQ(order(*id)["addedByUserNames"], Value(QStringList{"Ravi"}));

    // With an empty document id the order is found by its name. The rename makes Take Away 4
    // unknown, so the second rename finds nothing and returns an empty result.
    EXPECT_EQ(runTask(m_writes.renameOrder({}, "Take Away 4", "Table 8")), id);
    EXPECT_EQ(order(*id)["name"], Value("Table 8"));
    EXPECT_FALSE(runTask(m_writes.renameOrder({}, "Take Away 4", "Table 9")));

    const auto ended = runTask(m_writes.endBilledOrder({}, "Table 8", 0, 1, true));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->deleted);
    // The first call deleted the order, so the same call now finds no Table 8.
    EXPECT_FALSE(runTask(m_writes.endBilledOrder({}, "Table 8", 0, 1, true)));
}

TEST_F(OpenOrderWritesTest, TheKitchenPriorityIsSetAndRemovedAndAMissingOrderFails) {
    putOrder("t1", {{"name", "Table 1"}});
    runTask(m_writes.setKitchenPriority("t1", true));
    EXPECT_EQ(order("t1")["kitchenPriority"], Value(true));
    runTask(m_writes.setKitchenPriority("t1", false));
    // Switching the priority off removes the field instead of storing false, so the test looks for
    // the key and not for a value.
    EXPECT_FALSE(order("t1").contains("kitchenPriority"));
    EXPECT_ANY_THROW(runTask(m_writes.setKitchenPriority("gone", true)));
}

} // namespace
} // namespace velmora
