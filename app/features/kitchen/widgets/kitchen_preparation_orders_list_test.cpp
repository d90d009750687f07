/*
 * Exercises the preparation list, its selection bar and the selection object that both share.
 * Order lines built by hand are grouped by KitchenPreparationViewIndex and passed to the list or
 * straight to the selection; taps then change the selection, and the effect is read back from the
 * rows, the bar and the selection itself. The stored orders matter where lines are served, because
 * the hand-built snapshots do not follow the store.
 */
#include "app/features/kitchen/widgets/kitchen_preparation_orders_list.h"

#include "app/features/kitchen/services/kitchen_line_serve.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace velmora {
namespace {

// The stored orders and the snapshots from groups() describe the same items: Table 5 has Paneer
// Tikka at position 0 and a served Naan at position 1, Table 7 has Paneer Tikka at position 0.
// Keep both sides in step, since serving has to get from a snapshot's line to the stored item.
class KitchenPreparationOrdersListTest : public testing::TablesTestFixture {
protected:
    void SetUp() override {
        m_host.resize(900, 700);
        m_host.show();
        putOrder("t5", {{"name", "Table 5"},
                        {"items", items({line("Paneer Tikka", 0), line("Naan", 0, true)})}});
        putOrder("t7", {{"name", "Table 7"}, {"items", items({line("Paneer Tikka", 0)})}});
    }

    static KitchenPreparationSourceLine source(const QString& doc, const QString& table,
                                               const QString& item, int position = 0,
                                               bool served = false) {
        KitchenPreparationSourceLine l;
        l.itemName = item;
        l.tableName = table;
        l.qty = 1;
        // Every line gets the same time, so the order of the groups is decided by item name, which
        // the tests rely on when they index groups or buttons.
        l.addedAt = QDateTime(QDate(2026, 12, 19), QTime(12, 0));
        // Document, 0 and position make up the line key the tests look up: "t5", 0 and 1 give
        // "t5|0|1" for the Naan.
        l.itemKey = TableItemKey(doc, 0, position, item, QStringLiteral("id-") + item);
        l.isServed = served;
        return l;
    }

    // Gives two groups, Naan first and Paneer Tikka second. Without Table 7 the Paneer Tikka group
    // shrinks from two lines to one, which stands for an order leaving the screen.
    QList<KitchenPreparationItemGroup> groups(bool withTable7 = true) const {
        QList<KitchenPreparationSourceLine> lines{source("t5", "Table 5", "Paneer Tikka"),
                                                  source("t5", "Table 5", "Naan", 1, true)};
        if (withTable7) {
            lines.append(source("t7", "Table 7", "Paneer Tikka"));
        }
        return KitchenPreparationViewIndex::fromLines(lines);
    }

    static QList<QWidget*> rows(KitchenPreparationOrdersList& list) {
        return list.findChildren<QWidget*>("preparationLine");
    }
    // Looks the row up afresh on each call, as a row pointer kept from before a tap may no longer
    // be the one shown. Null when no row has the key.
    static QWidget* rowOf(KitchenPreparationOrdersList& list, const QString& lineKey) {
        for (QWidget* row : rows(list)) {
            if (row->property("lineKey").toString() == lineKey) {
                return row;
            }
        }
        return nullptr;
    }
    static void tap(QWidget* row) {
        // A failed ASSERT leaves only this helper, not the calling test, but it does keep the
        // click from reaching a null row.
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        QCoreApplication::processEvents(); // the rows are drawn again after the tap
    }

    ui::NavigatorHost m_host;
    KitchenPreparationOrdersList::RelativeTime m_time = [](const QDateTime&) {
        return QStringLiteral("just now");
    };
};

TEST_F(KitchenPreparationOrdersListTest, SelectionIsPrunedToTheLinesStillShown) {
    // Declared before the list and the bar, so it is destroyed after both of them.
    KitchenPreparationSelection selection;
    KitchenPreparationOrdersList list(m_time, &selection);
    KitchenPreparationSelectionBar bar(&selection);
    list.resize(400, 600);
    list.show();
    list.setContent(groups(), {});
    // Two Paneer Tikka rows and one Naan row.
    ASSERT_EQ(rows(list).size(), 3);
    // The formatter returns "just now"; the row shows it with a capital first letter.
    EXPECT_EQ(list.findChild<QLabel*>("preparationTime")->text(), "Just now");
    EXPECT_FALSE(bar.isVisible());

    tap(rowOf(list, "t5|0|0"));
    tap(rowOf(list, "t7|0|0"));
    tap(rowOf(list, "t5|0|1")); // served: not selectable
    EXPECT_EQ(selection.selectedLineKeys(), (QSet<QString>{"t5|0|0", "t7|0|0"}));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.findChild<QLabel*>("preparationSelectionCount")->text(), "2 selected");
    EXPECT_EQ(bar.findChild<QToolButton*>("preparationServe")->toolTip(), "Serve (2)");
    EXPECT_TRUE(rowOf(list, "t7|0|0")->property("selected").toBool());

    // A new snapshot without Table 7's line: it leaves the selection and the count.
    list.setContent(groups(false), {});
    // Checked without running the event loop, so setContent has to prune the selection before it
    // returns.
    EXPECT_EQ(selection.selectedLineKeys(), QSet<QString>{"t5|0|0"});
    EXPECT_EQ(bar.findChild<QLabel*>("preparationSelectionCount")->text(), "1 selected");

    // A line merged with another round gets a new key and leaves the selection too.
    QList<KitchenPreparationSourceLine> merged{source("t5", "Table 5", "Paneer Tikka")};
    KitchenPreparationSourceLine second = source("t5", "Table 5", "Paneer Tikka");
    // Same order and item as the first line, but 1 instead of 0 in the key's second place, so the
    // two merge and "t5|0|0" no longer names a shown line.
    second.itemKey = TableItemKey("t5", 1, 0);
    merged.append(second);
    list.setContent(KitchenPreparationViewIndex::fromLines(merged), {});
    EXPECT_TRUE(selection.selectedLineKeys().isEmpty());
    EXPECT_FALSE(selection.isSelecting());
    EXPECT_FALSE(bar.isVisible());

    // Another tab, order type or layout starts afresh.
    list.setContent(groups(), {});
    tap(rowOf(list, "t7|0|0"));
    // The two identities differ in a single number, and after the second call nothing may remain
    // selected.
    selection.setIdentity("kitchen_prep_0_0_grid_4");
    selection.setIdentity("kitchen_prep_0_1_grid_4");
    EXPECT_FALSE(selection.isSelecting());
}

TEST_F(KitchenPreparationOrdersListTest, ServesLinesOfSeveralOrdersInOneAction) {
    KitchenPreparationSelection selection;
    // No widget takes part here: the selection gets its groups directly, as the lines tapped below
    // must belong to them.
    selection.setGroups(groups());
    for (const auto& group : groups()) {
        for (const auto& line : group.lines) {
            selection.onLineTap(line);
        }
    }
    EXPECT_EQ(selection.selectedLineKeys().size(), 2) << "the served line is not taken";
    testing::runTask(selection.serveSelected());
    EXPECT_TRUE(lines("t5")[0].value("isServed").toBool());
    EXPECT_TRUE(lines("t7")[0].value("isServed").toBool());
    EXPECT_FALSE(selection.isSelecting());
    EXPECT_TRUE(selection.selectedLineKeys().isEmpty());

    // Served elsewhere meanwhile: nothing is marked and the cook is asked to try again.
    selection.setGroups(groups());
    selection.onLineTap(groups()[1].lines[0]);
    testing::runTask(selection.serveSelected());
    EXPECT_EQ(ui::MessageBar::currentMessage(), QLatin1String(kKitchenServeNothingMessage));
    EXPECT_TRUE(selection.isSelecting());
}

TEST_F(KitchenPreparationOrdersListTest, SpeakButtonsFooterCardsAndGrid) {
    KitchenPreparationSelection selection;
    KitchenPreparationOrdersList list(m_time, &selection);
    QList<std::pair<QString, int>> spoken;
    list.setSpeakItem([&spoken](const QString& name, int qty) { spoken.append({name, qty}); });
    list.resize(800, 600);
    list.show();
    list.setContent(groups(), {new QLabel(QStringLiteral("Zomato 12"))});
    // Voice announcements are off in the default options, so the blocks have no speak button yet.
    EXPECT_EQ(list.findChild<QToolButton*>("preparationSpeak"), nullptr);

    KitchenPreparationOrdersList::Options options;
    options.voiceAnnouncementEnabled = true;
    options.useGrid = true;
    options.columnCount = 3;
    list.setOptions(options);
    auto speakers = list.findChildren<QToolButton*>("preparationSpeak");
    // One button per item block, not per line.
    ASSERT_EQ(speakers.size(), 2);
    EXPECT_EQ(speakers[0]->toolTip(), "Speak order");
    speakers[1]->click(); // blocks of equal times by name: Naan, then Paneer Tikka
    ASSERT_EQ(spoken.size(), 1);
    // The quantity is the block's total: 1 for Table 5 plus 1 for Table 7.
    EXPECT_EQ(spoken[0], (std::pair<QString, int>{"Paneer Tikka", 2}));
    const auto labels = list.findChildren<QLabel*>();
    // Exactly one, so moving from list to grid neither loses the card nor leaves a second copy.
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == "Zomato 12"; }),
              1)
        << "the footer card survives the rebuild";
}

} // namespace
} // namespace velmora
