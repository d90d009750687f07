#include "app/features/orders/services/table_item_served.h"

#include "app/features/orders/testing/tables_test_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Value;
using testing::runTask;

class TableItemServedTest : public testing::TablesTestFixture {
protected:
    // A key made from the stored line at (round, position), as the cards make it.
    static TableItemKey keyFor(const QString& docId, const Map& line, int round, int position) {
        return TableItemKey(docId, round, position, line.value("name").toString(),
                            line.value("itemId").toString());
    }
    qint64 revision(const QString& id) { return order(id).value("orderRevision").toInt(); }
    QList<Map> activityEntries() {
        const auto snapshot =
            runTask(m_env.db().collection("restaurants/default/activity_logs").get());
        QList<Map> entries;
        for (const auto& doc : snapshot.docs()) {
            entries.append(doc.data());
        }
        return entries;
    }
};

TEST_F(TableItemServedTest, MarksTheLineTheKeyNamesAmongInterleavedRounds) {
    // Stored rounds 0, 1, 0, 1 and a line without groupIndex (round 0).
    Map noGroup = line("E", 0);
    noGroup.remove("groupIndex");
    putOrder("t1",
             {{"name", "Table 1"},
              {"items", items({line("A", 0), line("B", 1), line("C", 0), line("D", 1), noGroup})}});
    EXPECT_TRUE(runTask(TableItemServed::markItemsServed(
        {keyFor("t1", line("D", 1), 1, 1), keyFor("t1", noGroup, 0, 2)})));
    const auto stored = lines("t1");
    EXPECT_FALSE(TableItemServed::isServed(stored[1]));
    EXPECT_TRUE(TableItemServed::isServed(stored[3]));
    EXPECT_TRUE(stored[3]["servedAt"].isTimestamp());
    EXPECT_TRUE(TableItemServed::isServed(stored[4]));
    EXPECT_EQ(revision("t1"), 1);
    EXPECT_FALSE(stored[4].contains("groupIndex")); // nothing else of a line is rewritten
}

TEST_F(TableItemServedTest, AlreadyServedOrUnknownLinesWriteNothing) {
    putOrder("t1",
             {{"name", "Table 1"}, {"items", items({line("A", 0, true)})}, {"orderRevision", 2}});
    EXPECT_FALSE(runTask(TableItemServed::markItemsServed({keyFor("t1", line("A", 0), 0, 0)})));
    EXPECT_FALSE(runTask(TableItemServed::markItemsServed({TableItemKey("t1", 0, 5)})));
    EXPECT_FALSE(runTask(TableItemServed::markItemsServed({})));
    EXPECT_FALSE(runTask(TableItemServed::markItemsUnserved({TableItemKey("missing", 0, 0)})));
    EXPECT_EQ(revision("t1"), 2);
}

TEST_F(TableItemServedTest, KeysOfTwoOrdersAreTwoRevisionedWrites) {
    putOrder("t1", {{"name", "Table 1"}, {"items", items({line("A", 0)})}, {"orderRevision", 7}});
    putOrder("t2", {{"name", "Table 2"}, {"items", items({line("B", 0)})}});
    // Lines that are no line maps (the store keeps no list of lists, the older shape).
    putOrder("old", {{"name", "Table 3"}, {"items", Value(Array{Value("C")})}});
    EXPECT_TRUE(runTask(TableItemServed::markItemsServed(
        {keyFor("t2", line("B", 0), 0, 0), TableItemKey("old", 0, 0),
         keyFor("t1", line("A", 0), 0, 0), TableItemKey("gone", 0, 0)})));
    EXPECT_EQ(revision("t1"), 8);
    EXPECT_EQ(revision("t2"), 1);
    EXPECT_FALSE(order("old").contains("orderRevision"));
}

TEST_F(TableItemServedTest, MarkNotServedDropsTheServedTime) {
    Map served = line("A", 0, true);
    served.insert("servedAt", Value(docstore::Timestamp{10, 0}));
    putOrder("t1", {{"name", "Table 1"}, {"items", items({served, line("B", 0)})}});
    EXPECT_TRUE(runTask(TableItemServed::markItemsUnserved(
        {keyFor("t1", served, 0, 0), keyFor("t1", line("B", 0), 0, 1)})));
    const auto stored = lines("t1");
    EXPECT_EQ(stored[0]["isServed"], Value(false));
    EXPECT_FALSE(stored[0].contains("servedAt"));
    EXPECT_FALSE(stored[1].contains("isServed"));
}

TEST_F(TableItemServedTest, RemovalKeepsRoundsAndRecordsOneAuditEntry) {
    putOrder("t1", {{"name", "Table 4"},
                    {"items", items({line("A", 0), line("B", 0), line("C", 0), line("D", 1)})}});
    EXPECT_TRUE(runTask(TableItemServed::removeItems(
        {keyFor("t1", line("A", 0), 0, 0), keyFor("t1", line("D", 1), 1, 0)})));
    auto stored = lines("t1");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0]["name"], Value("B"));
    EXPECT_EQ(stored[1]["name"], Value("C"));
    EXPECT_EQ(stored[1]["groupIndex"], Value(0));
    EXPECT_EQ(revision("t1"), 1);

    ASSERT_TRUE(testing::waitUntil([&] { return !activityEntries().isEmpty(); }));
    testing::spinFor(50);
    const auto entries = activityEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]["action"], Value("Delete Items"));
    EXPECT_EQ(entries[0]["tableDocId"], Value("t1"));
    EXPECT_EQ(entries[0]["tableName"], Value("Table 4"));
    EXPECT_EQ(entries[0]["itemCount"], Value(2));
    EXPECT_EQ(entries[0]["details"], Value("2 items deleted"));

    // B and C now have positions 0 and 1; removing the last lines keeps the document.
    EXPECT_TRUE(runTask(TableItemServed::removeItems(
        {keyFor("t1", stored[0], 0, 0), keyFor("t1", stored[1], 0, 1)})));
    EXPECT_TRUE(m_env.exists(tablePath("t1")));
    EXPECT_TRUE(lines("t1").isEmpty());
}

// A key made from an older snapshot must not reach the line that has moved into its position.
TEST_F(TableItemServedTest, StaleKeyIsRefusedWithoutWriting) {
    putOrder("t1",
             {{"name", "Table 1"}, {"items", items({line("A", 0), line("B", 0), line("C", 0)})}});
    // The card saw C at position 2 ...
    const TableItemKey seenC = keyFor("t1", line("C", 0), 0, 2);
    const TableItemKey seenB = keyFor("t1", line("B", 0), 0, 1);
    // ... then another device removed A, so B is at position 0 and C at position 1.
    EXPECT_TRUE(runTask(TableItemServed::removeItems({keyFor("t1", line("A", 0), 0, 0)})));
    const qint64 before = revision("t1");

    // B's old position now holds C: serving "B" must not serve C.
    EXPECT_FALSE(runTask(TableItemServed::markItemsServed({seenB})));
    EXPECT_FALSE(runTask(TableItemServed::removeItems({seenB, seenC})));
    EXPECT_FALSE(runTask(TableItemServed::markItemsUnserved({seenB})));
    EXPECT_EQ(revision("t1"), before);
    for (const Map& l : lines("t1")) {
        EXPECT_FALSE(TableItemServed::isServed(l));
    }
    EXPECT_EQ(lines("t1").size(), 2);

    // Keys without a remembered line keep the positional behaviour.
    EXPECT_TRUE(runTask(TableItemServed::markItemsServed({TableItemKey("t1", 0, 1)})));
    EXPECT_TRUE(TableItemServed::isServed(lines("t1")[1]));
}

} // namespace
} // namespace velmora
