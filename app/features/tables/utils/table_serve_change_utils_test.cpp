/*
 * Pins down when two snapshots of an order's lines count as a pure serve, using small hand-built
 * lists and no store. A helper builds lines carrying the in-memory round and position keys, and
 * pairs of old and new lists go straight into the static functions. Later cases use lines with
 * only the stored groupIndex, rounds that must first be flattened, and the string tokens of the
 * preparation view.
 */
#include "app/features/tables/utils/table_serve_change_utils.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using Lines = TableServeChangeUtils::Lines;

// The quantity is a Value, not an int, so a case can pass a double; the content key keeps the
// difference and prints Value(2.0) as "2.0".
Value at(int round, int position, const QString& name, bool served, Value qty = Value(1)) {
    return Value(Map{{"__firestoreGroupIndex", round},
                     {"__itemIndex", position},
                     {"name", name},
                     {"qty", qty},
                     {"isServed", served}});
}

// The first line has no position and no quantity, and the key fills in 0 and 1. A round stored as
// the double 2.0 still prints as "2", while a missing remark leaves the key ending in "~".
TEST(TableServeChangeUtilsTest, ContentKeyFormat) {
    EXPECT_EQ(TableServeChangeUtils::itemContentKey(
                  {{"groupIndex", 2.0}, {"name", "Dal"}, {"remarks", "spicy"}}),
              "2~0~Dal~1~spicy");
    EXPECT_EQ(TableServeChangeUtils::itemContentKey(at(1, 3, "Roti", false, Value(2.0)).toMap()),
              "1~3~Roti~2.0~");
}

// Both results are checked for each case because they can disagree: with different lengths, line A
// is still reported as newly served although the change as a whole is an edit.
TEST(TableServeChangeUtilsTest, ServeOnlyDetection) {
    struct Case {
        const char* what;
        Lines oldLines, newLines;
        bool serveOnly;
        int newlyServed;
    };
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
    // Without the in-memory keys the stored groupIndex counts and the position is 0.
    const Lines stored{Value(Map{{"groupIndex", 3}, {"name", "C"}, {"isServed", true}})};
    // With no old lines to compare against, a served line counts as newly served.
    EXPECT_EQ(TableServeChangeUtils::newlyServedTableItemKeyIds("D", {}, stored),
              QSet<QString>{"D|3|0"});
}

TEST(TableServeChangeUtilsTest, TableChangeFlattensRoundsWithPositions) {
    const Map a{{"name", "A"}, {"qty", 1}};
    Map servedA = a;
    servedA.insert("isServed", true);
    const Map b{{"name", "B"}, {"qty", 1}};
    EXPECT_TRUE(TableServeChangeUtils::isServeOnlyTableChange({{a}, {b}}, {{servedA}, {b}}));
    // A served line that moved to another round is an edit, not a serve.
    EXPECT_FALSE(TableServeChangeUtils::isServeOnlyTableChange({{a}, {b}}, {{b}, {servedA}}));
    // Round 0 holds one line and round 1 holds two, so the flat list runs (0,0), (1,0), (1,1) and
    // index 2 is the second line of round 1.
    const auto flat = TableServeChangeUtils::flattenTableGroups({{a}, {b, a}});
    EXPECT_EQ(flat[2].toMap()["__firestoreGroupIndex"], Value(1));
    EXPECT_EQ(flat[2].toMap()["__itemIndex"], Value(1));
}

TEST(TableServeChangeUtilsTest, PrepTokens) {
    using S = QSet<QString>;
    EXPECT_TRUE(TableServeChangeUtils::isServeOnlyPrepTokenChange({"x|false", "y|false"},
                                                                  {"x|true", "y|false"}));
    // x flips correctly, but z has no earlier "z|false" token, so one new line is enough to make
    // the change an edit.
    EXPECT_FALSE(
        TableServeChangeUtils::isServeOnlyPrepTokenChange(S{"x|false"}, S{"x|true", "z|true"}));
    EXPECT_FALSE(TableServeChangeUtils::isServeOnlyPrepTokenChange(S{"x|true"}, S{"x|false"}));
    EXPECT_FALSE(TableServeChangeUtils::isServeOnlyPrepTokenChange(S{"x|false"}, S{"x|false"}));
    EXPECT_FALSE(TableServeChangeUtils::isServeOnlyPrepTokenChange(S{"x|false"}, S{"y|true"}));
}

} // namespace
} // namespace velmora
