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
    EXPECT_EQ(written->revision, 4);
    ASSERT_TRUE(written->addedBy);
    EXPECT_EQ(written->addedBy->names, (QStringList{"Asha", "Ravi"}));
    EXPECT_EQ(order("t1")["addedByUserIds"], Value(QStringList{"u1", "u2"}));

    // A second device wrote the order meanwhile: the stale write stores nothing.
    putOrder("t1", {{"name", "Table 1"}, {"orderRevision", 7}, {"items", items({line("B", 0)})}});
    EXPECT_FALSE(runTask(m_writes.writeRounds(roundOf({"Tea"}, 4))));
    EXPECT_EQ(storedNames("t1"), QStringList{"B"});

    // No rounds: the order is emptied whatever its revision, and its added-by users go.
    OpenOrderWrites::RoundsWrite clear;
    clear.name = QStringLiteral("Table 1");
    clear.docId = QStringLiteral("t1");
    const auto cleared = runTask(m_writes.writeRounds(clear));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->addedBy, AddedByUsers{});
    EXPECT_TRUE(lines("t1").isEmpty());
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

    EXPECT_EQ(runTask(m_writes.renameOrder({}, "Take Away 4", "Table 8")), id);
    EXPECT_EQ(order(*id)["name"], Value("Table 8"));
    EXPECT_FALSE(runTask(m_writes.renameOrder({}, "Take Away 4", "Table 9")));

    const auto ended = runTask(m_writes.endBilledOrder({}, "Table 8", 0, 1, true));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->deleted);
    EXPECT_FALSE(runTask(m_writes.endBilledOrder({}, "Table 8", 0, 1, true)));
}

TEST_F(OpenOrderWritesTest, TheKitchenPriorityIsSetAndRemovedAndAMissingOrderFails) {
    putOrder("t1", {{"name", "Table 1"}});
    runTask(m_writes.setKitchenPriority("t1", true));
    EXPECT_EQ(order("t1")["kitchenPriority"], Value(true));
    runTask(m_writes.setKitchenPriority("t1", false));
    EXPECT_FALSE(order("t1").contains("kitchenPriority"));
    EXPECT_ANY_THROW(runTask(m_writes.setKitchenPriority("gone", true)));
}

} // namespace
} // namespace velmora
