/*
 * Checks how unserved order lines are folded into one summary per item with one entry per order
 * document, and which rules turn names, times and stored quantities into what the kitchen shows.
 * The first three tests build an index with fromLines from lines made by pending() and read it
 * back through the lookups. The last one calls the static helpers directly with tables of inputs
 * and expected results. Times are minutes after kBase, so a later round is simply a larger number.
 */
#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Index = KitchenCrossTablePendingIndex;

const QDateTime kBase(QDate(2026, 12, 19), QTime(12, 0));

// Round and position go into the item key only, and the time comes from minute alone, so a test
// can give a higher round an earlier time. Lines of one order need different round or position
// values to have distinct keys.
KitchenCrossTablePendingLine pending(const QString& docId, const QString& table,
                                     const QString& item, int qty, int minute, int round = 0,
                                     int position = 0, std::optional<QString> remarks = {}) {
    KitchenCrossTablePendingLine line;
    line.tableName = table;
    line.itemName = item;
    line.qty = qty;
    line.addedAt = kBase.addSecs(60 * minute);
    line.itemKey = TableItemKey(docId, round, position);
    line.remarks = std::move(remarks);
    return line;
}

TEST(KitchenCrossTablePendingIndexTest, MergesTheRoundsOfOneOrderIntoOneEntry) {
    // Order d5 has three rounds that are out of time order: 12:00, 12:05, then 12:04. Its entry
    // must add up to 2 + 1 + 1 = 4 and keep 12:05, although the last line given is older. With the
    // single portion on d7 the item's total is 5.
    const Index index = Index::fromLines({
        pending("d5", "Table 5", "Paneer Tikka", 2, 0, 0, 0, QStringLiteral(" less spicy ")),
        pending("d7", "Table 7", "paneer tikka ", 1, 3),
        pending("d5", "Table 5", "Paneer Tikka", 1, 5, 1, 0, QStringLiteral("no onion")),
        pending("d5", "Table 5", "Paneer Tikka", 1, 4, 2, 0, QStringLiteral("less spicy")),
    });
    // The lookup normalises its argument as the lines were normalised, so neither the capitals
    // here nor the trailing space on the d7 line matters.
    const auto summary = index.summaryForItemName(QStringLiteral("PANEER TIKKA"));
    ASSERT_TRUE(summary);
    // The spelling shown is that of the first line, not of the lower-case key or a later line.
    EXPECT_EQ(summary->displayName, "Paneer Tikka");
    EXPECT_EQ(summary->totalQty, 5);
    ASSERT_EQ(summary->entries.size(), 2);
    // Ordered by each entry's latest round: Table 7 (12:03) before Table 5 (12:05).
    const KitchenCrossTablePendingEntry& table7 = summary->entries[0];
    const KitchenCrossTablePendingEntry& table5 = summary->entries[1];
    EXPECT_EQ(table7.tableName, "Table 7");
    EXPECT_EQ(table5.qty, 4);
    EXPECT_EQ(table5.addedAt, kBase.addSecs(300)) << "the later round's time";
    // Keys stay in the order of the input lines; sorting them by time would put round 2 before
    // round 1.
    EXPECT_EQ(table5.itemKeys, (QList<TableItemKey>{{"d5", 0, 0}, {"d5", 1, 0}, {"d5", 2, 0}}));
    // The remarks " less spicy " and "less spicy" are equal once trimmed, so the text names it
    // once, at its first place.
    EXPECT_EQ(table5.remarksText(), "less spicy · no onion");
    EXPECT_EQ(table7.remarksText(), std::nullopt);
}

TEST(KitchenCrossTablePendingIndexTest, OrdersOfOneNameStayApart) {
    // Two open take-away orders both named "Take Away 2": two orders, so the item is pending on
    // two, and each entry serves its own document.
    const Index index = Index::fromLines({
        pending("a", "Take Away 2", "Lassi", 1, 0),
        pending("b", "Take Away 2", "Lassi", 2, 1),
    });
    // Only the document ids tell these orders apart. Grouping by name would leave one entry, below
    // the two-order minimum, and this lookup would give nothing.
    const auto summary = index.summaryForItemName(QStringLiteral("Lassi"));
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->entries.size(), 2);
    EXPECT_EQ(summary->entries[0].docId, "a");
    EXPECT_EQ(summary->entries[1].docId, "b");
    EXPECT_EQ(summary->entries[1].itemKeys, QList<TableItemKey>{TableItemKey("b", 0, 0)});
}

TEST(KitchenCrossTablePendingIndexTest, GroupsPortionsForTheSheet) {
    // This line is the oldest and has quantity 3. If it were counted, the Half total asserted
    // below would be 6 instead of 3.
    KitchenCrossTablePendingLine zomato = pending("z", "Zomato 4", "Paneer Tikka (Half)", 3, 0);
    zomato.isZomato = true;
    // Half waits on d1 and d3, while the plain item, Full and Extra Cheese each wait on a single
    // order. The blank name on d3 must not create an item.
    const Index index = Index::fromLines({
        pending("d1", "Table 1", "Paneer Tikka (Half)", 1, 1),
        pending("d1", "Table 1", "Paneer Tikka", 1, 1, 0, 1),
        pending("d2", "Table 2", "Paneer Tikka (Full)", 1, 2),
        pending("d3", "Table 3", "Paneer Tikka (Half)", 2, 3),
        pending("d3", "Table 3", "Paneer Tikka (Extra Cheese)", 1, 3, 0, 1),
        pending("d3", "Table 3", "  ", 1, 3, 0, 2),
        zomato,
    });
    EXPECT_TRUE(index.summaryForItemName(QStringLiteral("Paneer Tikka (Half)")));
    // Full is in the index, but on d2 alone, so this lookup treats it as not pending across
    // orders.
    EXPECT_FALSE(index.summaryForItemName(QStringLiteral("Paneer Tikka (Full)")));
    EXPECT_FALSE(index.summaryForItemName(QStringLiteral("  ")));
    EXPECT_EQ(index.summaryForItemName(QStringLiteral("Paneer Tikka (Half)"))->totalQty, 3)
        << "delivery-platform orders never count";

    QStringList names;
    for (const auto& summary :
         index.variantGroupsForItemName(QStringLiteral("Paneer Tikka (Full)"))) {
        names.append(summary.displayName);
    }
    // The item asked for comes first whatever its sort key. The rest follow theirs: "0-half", then
    // "2-" for the plain name, then "2-extra cheese".
    EXPECT_EQ(names, (QStringList{"Paneer Tikka (Full)", "Paneer Tikka (Half)", "Paneer Tikka",
                                  "Paneer Tikka (Extra Cheese)"}));
    names.clear();
    for (const auto& summary : index.variantGroupsForItemName(QStringLiteral("Paneer Tikka"))) {
        names.append(summary.displayName);
    }
    EXPECT_EQ(names.first(), "Paneer Tikka");
    EXPECT_TRUE(index.variantGroupsForItemName(QStringLiteral(" ")).isEmpty());
    // Only Half reaches two orders, but allSummaries also lists the three items that wait on one.
    EXPECT_EQ(index.multiTableSummaries().size(), 1);
    EXPECT_EQ(index.allSummaries().size(), 4);
}

TEST(KitchenCrossTablePendingIndexTest, TextRules) {
    // A number after "Table" keeps its leading zero, and the space before it is optional. Names
    // without a number go by length: "Table VIP" has 9 characters and stays, while "Counter Order
    // Long" has 18 and is cut after 12.
    const std::pair<const char*, const char*> labels[] = {
        {"Table 7", "T7"},
        {"table07", "T07"},
        {"  Take Away 12 ", "12"},
        {"Take Away Birthday Party Box", "Take Away Bi…"},
        {"Table VIP", "Table VIP"},
        {"Zomato 1234", "Zomato 1234"},
        {"Counter Order Long", "Counter Orde…"},
    };
    for (const auto& [name, label] : labels) {
        EXPECT_EQ(Index::tableShortLabel(name), QString::fromUtf8(label)) << name;
    }
    const std::pair<const char*, const char*> times[] = {
        {"just now", "Just now"},
        {"5 mins ago", "5 mins ago"},
        {"1 hr 5 mins ago", "1 hr 5 mins ago"},
        {"yesterday", "yesterday"},
        {"19 Dec 2026, 03:05 PM", "19 Dec 2026, 03:05 PM"},
    };
    for (const auto& [text, label] : times) {
        EXPECT_EQ(Index::formatTimeLabel(text), label) << text;
    }
    EXPECT_EQ(Index::variantBaseName("Dal Fry (Half)"), "Dal Fry");
    // The label counts as a variant only with a space before the bracket; without one the whole
    // text is the base name.
    EXPECT_EQ(Index::variantBaseName("Dal Fry(Half)"), "Dal Fry(Half)");
    EXPECT_EQ(Index::variantSortKey("Dal Fry (HALF)"), "0-half");
    EXPECT_EQ(Index::variantSortKey("Dal Fry (Full)"), "1-full");
    EXPECT_EQ(Index::variantSortKey("Dal Fry (Jain)"), "2-jain");
    EXPECT_EQ(Index::variantSortKey("Dal Fry"), "2-");

    struct Qty {
        docstore::Value stored;
        int expected;
    };
    // Text is read as a number where it can be, and "three" falls back to 1. Numbers are held to
    // the range, so 0 and -2 become 1 and 5000 becomes 999.
    const Qty quantities[] = {{QStringLiteral("3"), 3}, {QStringLiteral("three"), 1},
                              {qint64(0), 1},           {qint64(-2), 1},
                              {qint64(5000), 999},      {docstore::Value(), 1}};
    for (const Qty& q : quantities) {
        docstore::Map fields{{QStringLiteral("name"), QStringLiteral("Naan")}};
        // A null entry stands for a line with no qty field at all, so the key is left out of the
        // map instead of being stored as null.
        if (!q.stored.isNull()) {
            fields.insert(QStringLiteral("qty"), q.stored);
        }
        EXPECT_EQ(Index::lineQuantity(OrderLine(fields)), q.expected)
            << q.stored.debugString().toStdString();
    }
}

} // namespace
} // namespace velmora
