/*
 * Checks one serve call across four orders that each end differently, using the tables fixture as
 * the order store. Keys are built first and one order is changed afterwards, so the serve has to
 * notice that a key no longer fits.
 */
#include "app/features/kitchen/services/kitchen_line_serve.h"

#include "app/features/orders/testing/tables_test_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

class KitchenLineServeTest : public testing::TablesTestFixture {};

TEST_F(KitchenLineServeTest, ServesOrderByOrderAndTellsTheOrdersThatChanged) {
    putOrder("t5", {{"name", "Table 5"}, {"items", items({line("Dal Fry", 0), line("Naan", 0)})}});
    putOrder("t7", {{"name", "Table 7"}, {"items", items({line("Dal Fry", 0)})}});
    // This line is already served, so its order must count as unchanged.
    putOrder("t9", {{"name", "Table 9"}, {"items", items({line("Dal Fry", 0, true)})}});
    // Keys made from the lines as the kitchen saw them.
    const auto keyOf = [](const QString& doc, int position, const QString& name) {
        return TableItemKey(doc, 0, position, name, QStringLiteral("id-") + name);
    };
    // No order "gone" was ever put, which covers a document that does not exist.
    const QList<TableItemKey> keys{keyOf("t5", 0, "Dal Fry"), keyOf("t7", 0, "Dal Fry"),
                                   keyOf("t9", 0, "Dal Fry"), keyOf("gone", 0, "Dal Fry")};
    // Another device replaced Table 7's line since.
    putOrder("t7", {{"name", "Table 7"}, {"items", items({line("Paneer Tikka", 0)})}});

    const KitchenServeOutcome outcome = testing::runTask(serveKitchenLines(keys));
    EXPECT_EQ(outcome.servedDocIds, QSet<QString>{"t5"});
    EXPECT_EQ(outcome.unchangedDocIds, (QSet<QString>{"t7", "t9", "gone"}));
    EXPECT_TRUE(outcome.anyServed());
    EXPECT_FALSE(outcome.complete());

    EXPECT_TRUE(lines("t5")[0].value("isServed").toBool());
    // Only position 0 of t5 was selected; its second line must stay unserved.
    EXPECT_FALSE(lines("t5")[1].value("isServed").toBool());
    EXPECT_FALSE(lines("t7")[0].contains("isServed")) << "the changed line is not marked";
    // One write raises the revision by one, and a refused order keeps its revision.
    EXPECT_EQ(order("t5").value("orderRevision").toInt(), 1);
    EXPECT_EQ(order("t7").value("orderRevision").toInt(), 0);

    // No keys means an empty outcome, not an error.
    EXPECT_FALSE(testing::runTask(serveKitchenLines({})).anyServed());
}

} // namespace
} // namespace velmora
