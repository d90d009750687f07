/*
 * Drives the pending sheet's content and the pulsing badge as plain widgets against orders kept in
 * the test fixture. The fixture writes three orders, and a hand-built index describes the same
 * three waiting lines; the sheet body copies that index when it is constructed. The tests tap rows
 * by number, run the serve task and then compare the drawn labels, the stored order lines and the
 * message bar. Because the body keeps its copy, a test can change an order afterwards and see how
 * serving deals with the difference.
 */
#include "app/features/kitchen/widgets/kitchen_cross_table_pending_sheet.h"

#include "app/features/kitchen/services/kitchen_line_serve.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator_host.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace velmora {
namespace {

// The stored orders and the index are built separately and have to agree on table and item names,
// or a serve would find nothing to mark.
class KitchenCrossTablePendingSheetTest : public testing::TablesTestFixture {
protected:
    void SetUp() override {
        m_host.resize(900, 700);
        m_host.show();
        // The paneer line comes first in each order, so the tests can read it back as
        // lines(...)[0]; the Naan on Table 5 is not in the index.
        putOrder("t5", {{"name", "Table 5"},
                        {"items", items({line("Paneer Tikka (Half)", 0), line("Naan", 0)})}});
        putOrder("t7", {{"name", "Table 7"}, {"items", items({line("Paneer Tikka (Half)", 0)})}});
        putOrder("t9", {{"name", "Table 9"}, {"items", items({line("Paneer Tikka (Full)", 0)})}});
    }

    static KitchenCrossTablePendingLine pending(const QString& doc, const QString& table,
                                                const QString& item, int minute) {
        KitchenCrossTablePendingLine l;
        l.tableName = table;
        l.itemName = item;
        l.qty = 1;
        // The minute sets the age of the line, and the sheet lists the oldest first, so minutes 1,
        // 2 and 3 fix the expected row order.
        l.addedAt = QDateTime(QDate(2026, 12, 19), QTime(12, minute));
        l.itemKey = TableItemKey(doc, 0, 0, item, QStringLiteral("id-") + item);
        return l;
    }

    KitchenCrossTablePendingIndex index() const {
        // Two variants over three tables: rows 0 and 1 are the Half portions of Tables 5 and 7,
        // row 2 is the Full portion of Table 9.
        return KitchenCrossTablePendingIndex::fromLines(
            {pending("t5", "Table 5", "Paneer Tikka (Half)", 1),
             pending("t7", "Table 7", "Paneer Tikka (Half)", 2),
             pending("t9", "Table 9", "Paneer Tikka (Full)", 3)});
    }

    static QStringList rowTexts(const QWidget& body) {
        QStringList texts;
        // Reads the labels that exist now, so a call after a serve returns the rows as they were
        // drawn again.
        for (auto* label : body.findChildren<QLabel*>("pendingRowText")) {
            texts.append(label->text());
        }
        return texts;
    }

    ui::NavigatorHost m_host;
    // Ignores its argument, so the age text does not depend on when the test runs.
    const KitchenRelativeTime m_time = [](const QDateTime&) {
        return QStringLiteral("5 mins ago");
    };
};

TEST_F(KitchenCrossTablePendingSheetTest, VariantsUnderHeadingsAndSelection) {
    const KitchenCrossTablePendingIndex pendingIndex = index();
    const QString half = QStringLiteral("Paneer Tikka (Half)");
    KitchenCrossTablePendingSheetBody body(m_time, pendingIndex.variantGroupsForItemName(half),
                                           *pendingIndex.summaryForItemName(half));
    EXPECT_TRUE(body.hasMultipleVariantGroups());
    EXPECT_EQ(body.findChild<QLabel*>("pendingTitle"), nullptr) << "no title over several variants";
    QStringList headings;
    for (auto* label : body.findChildren<QLabel*>("pendingVariant")) {
        headings.append(label->text());
    }
    EXPECT_EQ(headings, (QStringList{"Paneer Tikka (Half)", "Paneer Tikka (Full)"}));
    EXPECT_EQ(rowTexts(body), (QStringList{"1 × Table 5", "1 × Table 7", "1 × Table 9"}));
    EXPECT_EQ(body.findChild<QLabel*>("pendingRowTime")->text(), "5 mins ago");
    EXPECT_EQ(body.findChild<QLabel*>("pendingTotalLabel")->text(), "Total pending");

    // Row numbers run on across the variant headings: row 1 is under Half and row 2 under Full.
    // With a quantity of 1 each, the selected total is 1 + 1 = 2.
    body.onRowTap(1);
    EXPECT_TRUE(body.isSelecting());
    body.onRowTap(2);
    EXPECT_EQ(body.findChild<QLabel*>("pendingTotalLabel")->text(), "Selected pending");
    EXPECT_EQ(body.findChild<QLabel*>("pendingTotal")->text(), "2");
    EXPECT_EQ(body.findChild<QToolButton*>("pendingServe")->toolTip(), "Serve (2)");
    body.onRowTap(1);
    body.onRowTap(2);
    EXPECT_FALSE(body.isSelecting()) << "an empty selection ends selection mode";
}

TEST_F(KitchenCrossTablePendingSheetTest, ServesAcrossOrdersAndKeepsWhatChanged) {
    const KitchenCrossTablePendingIndex pendingIndex = index();
    const QString half = QStringLiteral("Paneer Tikka (Half)");
    KitchenCrossTablePendingSheetBody body(m_time, pendingIndex.variantGroupsForItemName(half),
                                           *pendingIndex.summaryForItemName(half));
    QSignalSpy closed(&body, &KitchenCrossTablePendingSheetBody::closeRequested);
    // Table 7's line was replaced on another device after the sheet opened.
    putOrder("t7", {{"name", "Table 7"}, {"items", items({line("Dal Fry", 0)})}});

    // Rows 0 and 1 are Tables 5 and 7. Only Table 5 still holds the line, so its row leaves, Table
    // 7 moves from row 1 to row 0, and the selection has to follow it.
    body.onRowTap(0);
    body.onRowTap(1);
    testing::runTask(body.serveSelected());
    EXPECT_TRUE(lines("t5")[0].value("isServed").toBool());
    EXPECT_FALSE(lines("t7")[0].contains("isServed"));
    EXPECT_EQ(rowTexts(body), (QStringList{"1 × Table 7", "1 × Table 9"}));
    EXPECT_EQ(body.selectedRows(), QList<int>{0}) << "the changed order's row stays selected";
    EXPECT_EQ(ui::MessageBar::currentMessage(), QLatin1String(kKitchenServePartlyMessage));

    // Nothing left to change on Table 7: nothing is marked, the user is asked to try again.
    testing::runTask(body.serveSelected());
    EXPECT_EQ(ui::MessageBar::currentMessage(), QLatin1String(kKitchenServeNothingMessage));
    EXPECT_EQ(body.rowCount(), 2);

    // Drops Table 7 from the selection first; otherwise the tap on row 1, now Table 9, would add
    // to it instead of selecting Table 9 alone.
    body.cancelSelection();
    body.onRowTap(1);
    testing::runTask(body.serveSelected());
    EXPECT_TRUE(lines("t9")[0].value("isServed").toBool());
    body.onRowTap(0);
    // Puts the awaited line back, so the last row can be served. The single close signal also
    // shows that the earlier serves, which left rows behind, did not ask to close.
    putOrder("t7", {{"name", "Table 7"}, {"items", items({line("Paneer Tikka (Half)", 0)})}});
    testing::runTask(body.serveSelected());
    EXPECT_EQ(closed.count(), 1) << "serving the last rows closes the sheet";
}

TEST(KitchenCrossTablePendingBadgeTest, ShowsTheOrdersAndPulses) {
    KitchenCrossTablePendingBadge badge(3);
    EXPECT_EQ(badge.toolTip(), "Pending on 3 tables — tap to view");
    badge.setPulse(KitchenCrossTablePendingBadge::kPulseScale);
    EXPECT_DOUBLE_EQ(badge.pulse(), 1.12);
    QSignalSpy tapped(&badge, &KitchenCrossTablePendingBadge::tapped);
    // The simulated click lands on the widget's centre, so the badge first gets its real size.
    badge.resize(badge.sizeHint());
    QTest::mouseClick(&badge, Qt::LeftButton);
    EXPECT_EQ(tapped.count(), 1);
}

} // namespace
} // namespace velmora
