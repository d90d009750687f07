/*
 * Checks how displayed lines merge into preparation blocks, how blocks and their lines are
 * ordered, and which labels, identities and tokens come out. Each test feeds fromLines with lines
 * made by source() and inspects the groups; the last one also passes them on to lineTokens. Times
 * are minutes after kBase, and expected positions follow from them, so changing a minute can
 * reorder the results.
 */
#include "app/features/kitchen/models/kitchen_preparation_view_index.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QDateTime kBase(QDate(2026, 12, 19), QTime(12, 0));

// Round and position only form the item key; the line's time comes from minute. The defaults
// describe an unserved first line without a remark.
KitchenPreparationSourceLine source(const QString& docId, const QString& table, const QString& item,
                                    int qty, int minute, int round = 0, int position = 0,
                                    bool served = false, std::optional<QString> remarks = {}) {
    KitchenPreparationSourceLine line;
    line.itemName = item;
    line.tableName = table;
    line.qty = qty;
    line.addedAt = kBase.addSecs(60 * minute);
    line.itemKey = TableItemKey(docId, round, position);
    line.isServed = served;
    line.remarks = std::move(remarks);
    return line;
}

TEST(KitchenPreparationViewIndexTest, MergesLinesOfOneOrderStateAndRemark) {
    // Two spellings in two rounds make one line: quantity 2 + 1 = 3, with the time of the second
    // round, 12:04.
    const auto groups = KitchenPreparationViewIndex::fromLines({
        source("d5", "Table 5", "Paneer Tikka", 2, 0),
        source("d5", "Table 5", "paneer tikka", 1, 4, 1),
    });
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups[0].lines.size(), 1);
    const KitchenPreparationTableLine& line = groups[0].lines[0];
    EXPECT_EQ(line.qty, 3);
    EXPECT_EQ(line.tableLabel, "T5");
    EXPECT_EQ(line.addedAt, kBase.addSecs(240)) << "the later round's time";
    // Two ids joined: "d5|0|0" for the first round and "d5|1|0" for the second. The ids contain
    // the separator themselves, so the text serves for comparing, not for splitting.
    EXPECT_EQ(line.lineKey(), "d5|0|0|d5|1|0");
    EXPECT_EQ(groups[0].displayName, "Paneer Tikka");

    // A remark on the second round splits the line; a served line stands apart too, and the
    // block's total counts them all.
    const auto split = KitchenPreparationViewIndex::fromLines({
        source("d5", "Table 5", "Paneer Tikka", 2, 0),
        source("d5", "Table 5", "Paneer Tikka", 1, 4, 1, 0, false, QStringLiteral(" less spicy")),
        source("d5", "Table 5", "Paneer Tikka", 1, 1, 0, 1, true),
    });
    ASSERT_EQ(split.size(), 1);
    ASSERT_EQ(split[0].lines.size(), 3);
    EXPECT_EQ(split[0].totalQty, 4);
    // Lines are in time order, not input order: 12:00 plain, 12:01 served, 12:04 with the remark,
    // which has lost its leading space.
    EXPECT_EQ(split[0].lines[0].qty, 2);
    EXPECT_FALSE(split[0].lines[0].remarks);
    EXPECT_TRUE(split[0].lines[1].isServed);
    EXPECT_EQ(split[0].lines[2].remarks, "less spicy");
    EXPECT_EQ(split[0].earliestAt, kBase);
}

TEST(KitchenPreparationViewIndexTest, OrdersOfOneNameStayApart) {
    const auto groups = KitchenPreparationViewIndex::fromLines({
        source("a", "Take Away 2", "Lassi", 1, 0),
        source("b", "Take Away 2", "Lassi", 2, 1),
    });
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups[0].lines.size(), 2);
    EXPECT_EQ(groups[0].lines[0].itemKeys, QList<TableItemKey>{TableItemKey("a", 0, 0)});
    EXPECT_EQ(groups[0].lines[1].itemKeys, QList<TableItemKey>{TableItemKey("b", 0, 0)});
    // The tokens are "a|1||false" and "b|2||false"; the document id keeps such orders apart even
    // when their quantities agree.
    EXPECT_NE(groups[0].lines[0].token(), groups[0].lines[1].token());
}

TEST(KitchenPreparationViewIndexTest, LabelsAndTheOrderOfBlocks) {
    // Zeera Rice and dal fry both start at 12:02 and Butter Naan at 12:05. The blank name at 12:00
    // is dropped; otherwise it would open the oldest block.
    const auto groups = KitchenPreparationViewIndex::fromLines({
        source("t", "Take Away 3", "dal fry", 1, 2),
        source("z", "Zomato 4411", "Dal Fry", 1, 2, 0, 1),
        source("x", "Table 12", "Butter Naan", 2, 5),
        source("t", "Take Away 3", "Dal Fry", 1, 2, 0, 2),
        source("y", "Table 1", "Zeera Rice", 1, 2),
        source("y", "Table 1", "  ", 1, 0, 0, 1),
    });
    QStringList names;
    for (const auto& group : groups) {
        names.append(group.displayName);
    }
    // Oldest first; equal times by name, upper-case letters first.
    EXPECT_EQ(names, (QStringList{"Zeera Rice", "dal fry", "Butter Naan"}));
    QStringList labels;
    for (const auto& line : groups[1].lines) {
        labels.append(line.tableLabel);
    }
    // Both lines date from 12:02, so the take-away order stays ahead because it appeared first.
    // Its two spellings merged into the quantity 2 checked next.
    EXPECT_EQ(labels, (QStringList{"Take Away 3", "Zomato 4411"}));
    EXPECT_EQ(groups[1].lines[0].qty, 2);
    EXPECT_EQ(groups[2].lines[0].tableLabel, "T12");

    const auto tokens = KitchenPreparationViewIndex::lineTokens(groups);
    // Keys are normalised names, hence lower case. The empty part between the bars is the missing
    // remark.
    EXPECT_EQ(tokens.value("butter naan"), QSet<QString>{"x|2||false"});
    EXPECT_EQ(tokens.value("dal fry"), (QSet<QString>{"t|2||false", "z|1||false"}));
}

} // namespace
} // namespace velmora
