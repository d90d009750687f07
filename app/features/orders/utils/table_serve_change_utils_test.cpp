/*
 * Checks on small hand-built orders how a serve is told from an edit: first the content key, then
 * flat lists of lines, the ids of newly served lines, whole rounds and the kitchen's tokens. Lines
 * come from two helpers: at() puts a line straight at a given round and position, while stored()
 * sends a map through the decoder, so that the place is read from the data. The tests share no
 * state and can run in any order.
 */
#include "app/features/orders/utils/table_serve_change_utils.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using Lines = TableServeChangeUtils::Lines;

OrderLine at(int round, int position, const QString& name, bool served, Value qty = Value(1)) {
    return OrderLine(Map{{"name", name}, {"qty", qty}, {"isServed", served}}, round, position);
}

// The decoder takes a whole list, so the map is wrapped in an array of one; the line comes out at
// position 0 of its round.
OrderLine stored(const Map& line) {
    return decodeStoredLines(Value(docstore::Array{Value(line)})).first();
}

TEST(TableServeChangeUtilsTest, ContentKeyFormat) {
    // The round stored as 2.0 is written as 2 and the missing quantity as 1, while a decimal
    // quantity, as in the next check, keeps its ".0".
    EXPECT_EQ(TableServeChangeUtils::itemContentKey(
                  stored({{"groupIndex", 2.0}, {"name", "Dal"}, {"remarks", "spicy"}})),
              "2~0~Dal~1~spicy");
    EXPECT_EQ(TableServeChangeUtils::itemContentKey(at(1, 3, "Roti", false, Value(2.0))),
              "1~3~Roti~2.0~");
}

TEST(TableServeChangeUtilsTest, ServeOnlyDetection) {
    struct Case {
        const char* what;
        Lines oldLines, newLines;
        bool serveOnly;
        int newlyServed;
    };
    // The verdict and the count are separate: where A is served while B goes from 2 to 3, one line
    // is newly served, yet the changed quantity makes the whole an edit.
    const Case cases[] = {
        {"one line served",
         {at(0, 0, "A", false), at(0, 1, "B", false)},
         {at(0, 0, "A", true), at(0, 1, "B", false)},
         true,
         1},
        {"served line unserved", {at(0, 0, "A", true)}, {at(0, 0, "A", false)}, false, 0},
        {"quantity change with a serve",
         {at(0, 0, "A", false), at(0, 1, "B", false, Value(2))},
         {at(0, 0, "A", true), at(0, 1, "B", false, Value(3))},
         false,
         1},
        {"different lengths",
         {at(0, 0, "A", false)},
         {at(0, 0, "A", true), at(0, 1, "B", false)},
         false,
         1},
        {"nothing changed", {at(0, 0, "A", true)}, {at(0, 0, "A", true)}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TableServeChangeUtils::isServeOnlyItemsChange(c.oldLines, c.newLines),
                  c.serveOnly);
        EXPECT_EQ(TableServeChangeUtils::newlyServedItemKeys(c.oldLines, c.newLines).size(),
                  c.newlyServed);
    }
}

TEST(TableServeChangeUtilsTest, NewlyServedIdsNameTheStoredLine) {
    const Lines oldLines{at(1, 0, "A", false), at(1, 1, "B", false)};
    const Lines newLines{at(1, 0, "A", false), at(1, 1, "B", true)};
    EXPECT_EQ(TableServeChangeUtils::newlyServedTableItemKeyIds("D", oldLines, newLines),
              QSet<QString>{"D|1|1"});
    // A stored line names its stored groupIndex and its position in that round.
    const Lines read{stored({{"groupIndex", 3}, {"name", "C"}, {"isServed", true}})};
    // With no old lines, a line that arrives served counts as newly served.
    EXPECT_EQ(TableServeChangeUtils::newlyServedTableItemKeyIds("D", {}, read),
              QSet<QString>{"D|3|0"});
}

TEST(TableServeChangeUtilsTest, TableChangeFlattensRoundsWithPositions) {
    const Map a{{"name", "A"}, {"qty", 1}};
    Map servedA = a;
    servedA.insert("isServed", true);
    const Map b{{"name", "B"}, {"qty", 1}};
    auto rounds = [](const QList<QList<Map>>& groups) {
        TableServeChangeUtils::Rounds result;
        for (const QList<Map>& round : groups) {
            // The size before the append is the round's number, so the first group becomes round 0
            // and the next round 1.
            result.append(OrderRound::ofMaps(static_cast<int>(result.size()), round));
        }
        return result;
    };
    EXPECT_TRUE(TableServeChangeUtils::isServeOnlyTableChange(rounds({{a}, {b}}),
                                                              rounds({{servedA}, {b}})));
    // A served line that moved to another round is an edit, not a serve.
    EXPECT_FALSE(TableServeChangeUtils::isServeOnlyTableChange(rounds({{a}, {b}}),
                                                               rounds({{b}, {servedA}})));
    // The flat order is 0/0, 1/0, 1/1 (round/position): positions start again at 0 in each round.
    const auto flat = TableServeChangeUtils::flattenTableGroups(rounds({{a}, {b, a}}));
    EXPECT_EQ(flat[2].round(), 1);
    EXPECT_EQ(flat[2].position(), 1);
}

TEST(TableServeChangeUtilsTest, PrepTokens) {
    using S = QSet<QString>;
    EXPECT_TRUE(TableServeChangeUtils::isServeOnlyPrepTokenChange({"x|false", "y|false"},
                                                                  {"x|true", "y|false"}));
    // x alone would pass as a serve; z|true has no old token it could have flipped from.
    EXPECT_FALSE(
        TableServeChangeUtils::isServeOnlyPrepTokenChange(S{"x|false"}, S{"x|true", "z|true"}));
    EXPECT_FALSE(TableServeChangeUtils::isServeOnlyPrepTokenChange(S{"x|true"}, S{"x|false"}));
    EXPECT_FALSE(TableServeChangeUtils::isServeOnlyPrepTokenChange(S{"x|false"}, S{"x|false"}));
    EXPECT_FALSE(TableServeChangeUtils::isServeOnlyPrepTokenChange(S{"x|false"}, S{"y|true"}));
}

} // namespace
} // namespace velmora
