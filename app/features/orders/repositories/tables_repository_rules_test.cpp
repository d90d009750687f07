/*
 * Checks the order rules that need no database, by passing hand-built field maps to static
 * functions and comparing the values that come back. The helpers `line` and `rounds` build the
 * input, and single tests override fields to reach an edge case. Besides the repository's rules,
 * the later tests cover how stored lines get their round and position, how a snapshot joins names
 * and how a line's key is compared. The tests share no fixture; the one that depends on the
 * current time sets up its own manual clock.
 */
#include "app/features/orders/repositories/tables_repository.h"

#include "app/features/orders/services/table_item_served.h"
#include "platform/common/app_error.h"
#include "platform/common/testing/manual_clock.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

// Defaults to quantity 1, price 100 and category "c1". Without a time the addedAt key is left out
// altogether, which is the case flattening has to fill in.
Map line(const QString& name, std::optional<Timestamp> addedAt = std::nullopt) {
    Map m{{"name", name}, {"qty", 1}, {"price", 100}, {"categoryId", "c1"}};
    if (addedAt) {
        m.insert("addedAt", Value(*addedAt));
    }
    return m;
}

// The index is the size before the append, so rounds are numbered from 0 and an empty inner list
// still takes a number.
TablesRepository::Groups rounds(const QList<QList<Map>>& groups) {
    TablesRepository::Groups result;
    for (const QList<Map>& round : groups) {
        result.append(OrderRound::ofMaps(static_cast<int>(result.size()), round));
    }
    return result;
}

TEST(TablesRepositoryRulesTest, OrderRevisionReadsNumbersAndRefusesText) {
    EXPECT_EQ(TablesRepository::orderRevisionFromData({}), 0);
    EXPECT_EQ(TablesRepository::orderRevisionFromData({{"orderRevision", 7}}), 7);
    EXPECT_EQ(TablesRepository::orderRevisionFromData({{"orderRevision", 7.9}}), 7);
    // Text is refused even when it would parse as a number.
    EXPECT_THROW(TablesRepository::orderRevisionFromData({{"orderRevision", "7"}}), AppError);
}

TEST(TablesRepositoryRulesTest, FlattenKeepsEmptyRoundsAsPositionsAndSharesRoundTimes) {
    // Has to exist before the flattening call, which takes its fallback time from the clock.
    testing::ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(13, 30)));
    const Timestamp t1{1'700'000'000, 5};
    // Round 0: only the second line has a time; round 1 empty; round 2 has none.
    const auto items = TablesRepository::flattenGroupsPreservingAddedAt(
        rounds({{line("A"), line("A2", t1)}, {}, {line("B")}}));
    // Three rounds and three items: the empty round stores nothing of its own.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]["groupIndex"], Value(0));
    // "A" has no time and takes the one of "A2", although that line comes after it in the round.
    EXPECT_EQ(items[0]["addedAt"], Value(t1));
    EXPECT_EQ(items[1]["addedAt"], Value(t1));
    EXPECT_EQ(items[2]["name"], Value("B"));
    // The index is 2, not 1, because the empty round before it still counts as a place.
    EXPECT_EQ(items[2]["groupIndex"], Value(2));
    EXPECT_EQ(items[2]["addedAt"], Value(Timestamp::fromDateTime(clock.now())));
}

TEST(TablesRepositoryRulesTest, FlattenStoresOnlyTheLinesOwnFieldsWithTheirNewRound) {
    // A line read at round 4, position 2 keeps only its fields; its place is not stored.
    const Timestamp t{50, 0};
    const OrderLine read(line("A", t), 4, 2);
    const auto items = TablesRepository::flattenGroupsPreservingAddedAt({OrderRound(0, {read})});
    ASSERT_EQ(items.size(), 1);
    // The keys are compared as a whole list, in the map's sorted order, so any extra stored field
    // fails the test.
    EXPECT_EQ(items[0].keys(),
              (QStringList{"addedAt", "categoryId", "groupIndex", "name", "price", "qty"}));
    EXPECT_EQ(items[0]["groupIndex"], Value(0));
}

TEST(TablesRepositoryRulesTest, AppendAddedByUser) {
    struct Case {
        const char* what;
        QStringList ids, names;
        QString id, name;
        QStringList wantIds, wantNames;
    };
    // The known id comes with a different name to show that the stored name wins. The last row has
    // two ids and one name, so an empty name fills the gap and "C" lands at index 2 beside "u3".
    const Case cases[] = {
        {"new user appended", {"u1"}, {"A"}, " u2 ", " B ", {"u1", "u2"}, {"A", "B"}},
        {"known id not repeated", {"u1"}, {"A"}, "u1", "Other", {"u1"}, {"A"}},
        {"blank id leaves lists", {"u1"}, {"A"}, " ", "B", {"u1"}, {"A"}},
        {"blank name leaves lists", {"u1"}, {"A"}, "u2", "", {"u1"}, {"A"}},
        {"shorter list padded", {"u1", "u2"}, {"A"}, "u3", "C", {"u1", "u2", "u3"}, {"A", "", "C"}},
    };
    for (const Case& c : cases) {
        // All rows share the same two expectations, so the trace is what names the row that
        // failed.
        SCOPED_TRACE(c.what);
        const auto [ids, names] = TablesRepository::appendAddedByUser(c.ids, c.names, c.id, c.name);
        EXPECT_EQ(ids, c.wantIds);
        EXPECT_EQ(names, c.wantNames);
    }
}

TEST(TablesRepositoryRulesTest, AddedByListsAreCleanedWithLegacyFallback) {
    // Entries are trimmed before duplicates are dropped, so " u1" and "u1" count as one, and
    // blanks disappear.
    EXPECT_EQ(TablesRepository::parseAddedByList(Value(Array{" u1", "u1", "", "u2 "}), {}),
              (QStringList{"u1", "u2"}));
    EXPECT_EQ(TablesRepository::parseAddedByList(Value(" solo "), {}), QStringList{"solo"});
    // A list holding only blanks counts as empty and gives way to the legacy value.
    EXPECT_EQ(TablesRepository::parseAddedByList(Value(Array{" "}), Value(" old ")),
              QStringList{"old"});
    EXPECT_EQ(TablesRepository::parseAddedByList({}, {}), QStringList{});

    // The legacy id must not appear in the result, since the list already has entries.
    const Map data{{"addedByUserIds", Value(Array{"u1", "u2"})},
                   {"addedByUserNames", Value(Array{"Asha", "Asha"})},
                   {"addedByUserId", "legacy"}};
    const AddedByUsers users = TablesRepository::parseAddedByFromData(data);
    EXPECT_EQ(users.ids, (QStringList{"u1", "u2"}));
    EXPECT_EQ(users.names, QStringList{"Asha"}); // equal names of two users count once
    const AddedByUsers legacy = TablesRepository::parseAddedByFromData(
        {{"addedByUserId", "u9"}, {"addedByUserName", "Ravi"}});
    EXPECT_EQ(legacy.ids, QStringList{"u9"});
    EXPECT_EQ(legacy.names, QStringList{"Ravi"});
}

TEST(TablesRepositoryRulesTest, MergeForBillingAddsQuantitiesAndKeepsEarliestTime) {
    // Both times share the first component and differ only in the second, so a comparison of the
    // first alone would miss the order. The later time is on the line that comes first, so the
    // merge has to replace it.
    const Timestamp early{1000, 500};
    const Timestamp late{1000, 900};
    Map a = line("Dal", late);
    a.insert("qty", 2);
    a.insert("groupIndex", 0);
    a.insert("isServed", true);
    Map b = line("Dal", early);
    // A decimal on purpose: 2 and 3.0 must add up to the integer 5.
    b.insert("qty", 3.0);
    b.insert("groupIndex", 1);
    Map other = line("Dal");
    other.insert("categoryId", "c2"); // another category: its own line
    // Neither name nor category, and a time that is text: the line must survive as its own entry
    // and lose only addedAt.
    Map noName{{"qty", 1}, {"addedAt", "not a time"}};

    // Five entries give three lines: "junk" is not a map and is skipped, and the two "Dal" lines
    // of category "c1" merge.
    const auto merged = TablesRepository::mergeTableItemsForBilling(
        Value(Array{Value(a), Value("junk"), Value(b), Value(other), Value(noName)}));
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].field("qty"), Value(5));
    EXPECT_EQ(merged[0].field("addedAt"), Value(early));
    EXPECT_FALSE(merged[0].fields().contains("groupIndex"));
    EXPECT_FALSE(merged[0].fields().contains("isServed"));
    EXPECT_EQ(merged[1].field("categoryId"), Value("c2"));
    EXPECT_FALSE(merged[2].fields().contains("addedAt"));
}

TEST(TablesRepositoryRulesTest, SubtotalTruncatesQuantitiesAndRefusesText) {
    // 2.7 is cut to 2, so the first line gives 2 x 10.5 = 21. The second has no quantity and the
    // third no price, so both add 0.
    EXPECT_DOUBLE_EQ(
        TablesRepository::orderItemsSubtotal({OrderLine({{"qty", 2.7}, {"price", 10.5}}),
                                              OrderLine({{"price", 99}}), OrderLine({{"qty", 3}})}),
        21.0);
    EXPECT_THROW(TablesRepository::orderItemsSubtotal({OrderLine({{"qty", "2"}, {"price", 1}})}),
                 AppError);
    EXPECT_THROW(TablesRepository::orderItemsSubtotal({OrderLine({{"qty", 2}, {"price", "1"}})}),
                 AppError);
}

TEST(TablesRepositoryRulesTest, SnapshotJoinsTheAddedByNames) {
    // Names are trimmed and blanks skipped before joining, so no stray separator appears between
    // the two.
    EXPECT_EQ(TableOrderSnapshot({}, {" Asha ", "", "Ravi"}).addedByUserName(),
              std::optional<QString>("Asha, Ravi"));
    // With only blank names the result is nothing, not an empty string.
    EXPECT_EQ(TableOrderSnapshot({}, {" "}).addedByUserName(), std::nullopt);
}

TEST(TableItemServedParsingTest, LinesAndPositions) {
    EXPECT_EQ(TableItemServed::parseGroupIndex(Value(2)), 2);
    EXPECT_EQ(TableItemServed::parseGroupIndex(Value(2.9)), 2);
    // Unlike a revision, a round index given as text does not throw; it falls back to round 0.
    EXPECT_EQ(TableItemServed::parseGroupIndex(Value("2")), 0);
    EXPECT_TRUE(TableItemServed::isServed(Value(Map{{"isServed", true}})));
    // Only the boolean true means served, not the text "true".
    EXPECT_FALSE(TableItemServed::isServed(Value(Map{{"isServed", "true"}})));
    EXPECT_FALSE(TableItemServed::isServed(Value("not a map")));
    EXPECT_EQ(TableItemServed::parseItemList(Value(Array{Value(Map{{"a", 1}}), Value(3)})).size(),
              1);
    EXPECT_TRUE(TableItemServed::parseItemList(Value("x")).isEmpty());
    // groupIndex 0, 1, 0, 1 (a decimal truncated), a line without one (round 0), and one with a
    // groupIndex that is not a number (round 0).
    const auto positions = decodeStoredLines(Value(Array{
        Value(Map{{"groupIndex", 0}}), Value(Map{{"groupIndex", 1}}), Value(Map{{"groupIndex", 0}}),
        Value(Map{{"groupIndex", 1.5}}), Value(Map{}), Value(Map{{"groupIndex", "1"}})}));
    ASSERT_EQ(positions.size(), 6);
    // Positions count within each round in list order. Round 1 holds entries 1 and 3, so entry 3
    // is at position 1. Round 0 holds entries 0, 2, 4 and 5, so the last two are at positions 2
    // and 3.
    EXPECT_EQ(positions[3].round(), 1);
    EXPECT_EQ(positions[3].position(), 1);
    EXPECT_EQ(positions[4].round(), 0);
    EXPECT_EQ(positions[4].position(), 2);
    EXPECT_EQ(positions[5].round(), 0);
    EXPECT_EQ(positions[5].position(), 3);
}

TEST(TableItemKeyTest, IdentityIsPositional) {
    // `a` also carries a name and an item id, `b` does not, yet they are equal with equal hashes:
    // those two values serve only matchesLine.
    const TableItemKey a("D", 1, 0, "Dal", "i1");
    const TableItemKey b("D", 1, 0);
    EXPECT_EQ(a.id(), "D|1|0");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, TableItemKey("D", 0, 1));
    EXPECT_TRUE(a.matchesLine(OrderLine({{"name", "Dal"}, {"itemId", "i1"}})));
    EXPECT_FALSE(a.matchesLine(OrderLine({{"name", "Dal"}, {"itemId", "i2"}})));
    // A key made without name and item id has nothing to compare, so it accepts any line.
    EXPECT_TRUE(b.matchesLine(OrderLine({{"name", "Anything"}})));

    // Round 2 and position 1 come from the line itself, and its name is taken along for matching.
    const TableItemKey made = TableItemKey::forLine("D", OrderLine({{"name", "Roti"}}, 2, 1));
    EXPECT_EQ(made.id(), "D|2|1");
    EXPECT_TRUE(made.matchesLine(OrderLine({{"name", "Roti"}})));
}

} // namespace
} // namespace velmora
