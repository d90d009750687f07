/*
 * Checks the selection controller together with the rows and action bars that drive it, and the
 * marking of portion words in dish names. The base fixture stores order A with two pending lines
 * and order B with one served line; the derived one adds order C with three pending lines. Tests
 * change the selection directly or through taps and buttons, let the asynchronous edits finish,
 * and then read the stored lines back. An edit from another device is imitated by writing to the
 * store while the controller still holds its older keys.
 */
#include "app/features/orders/controllers/table_item_selection_controller.h"

#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/services/table_item_served.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/orders/widgets/order_item_row.h"
#include "app/features/orders/widgets/portion_aware_name.h"
#include "app/features/orders/widgets/table_item_selection_action_bar.h"
#include "platform/audio/testing/fake_bell_player.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

class SelectionTest : public testing::TablesTestFixture {
protected:
    SelectionTest() {
        ui::Registry::lazyPut<ServeNotificationService>([this] {
            auto player = std::make_unique<audio::testing::FakeBellPlayer>();
            m_player = player.get();
            return std::make_unique<ServeNotificationService>(std::move(player));
        });
        putOrder("A", {{"name", "Table 1"}, {"items", items({line("Dal", 0), line("Roti", 0)})}});
        // Tea is stored as served, so a serve on order B has nothing to write.
        putOrder("B", {{"name", "Table 2"}, {"items", items({line("Tea", 0, true)})}});
    }
    // The item id is built as "id-" plus the name, the same form the stored lines have, so these
    // keys pass matchesLine as long as their line is in place. The round is always 0.
    static TableItemKey key(const QString& doc, int position, const QString& name) {
        return TableItemKey(doc, 0, position, name, "id-" + name);
    }
    // The row gets the selection state as it is at this moment. A test that changes the selection
    // and wants to see the new look has to build another row.
    OrderItemRow* row(const QString& doc, int position, const Map& item, bool allowServed = false) {
        OrderItemRow::Options options;
        options.item = OrderLine(item, 0, position);
        options.docId = doc;
        options.selectionController = &m_controller;
        options.selectionActive = m_controller.isSelectionModeFor(doc);
        // This key carries no name, which is enough for a lookup because equality and hash use the
        // document, round and position only.
        options.lineSelected = m_controller.isSelected(TableItemKey(doc, 0, position));
        options.allowServedSelection = allowServed;
        return new OrderItemRow(options, &m_host);
    }

    TableItemSelectionController m_controller;
    audio::testing::FakeBellPlayer* m_player = nullptr;
    // Declared after m_controller and therefore destroyed before it, so the rows parented to this
    // widget go while the controller they point at still exists.
    QWidget m_host;
};

TEST_F(SelectionTest, StartingOnAnotherCardDropsTheFirstCardsSelection) {
    int notifiedA = 0;
    int notifiedB = 0;
    auto subA = m_controller.listenableFor("A").listen([&] { ++notifiedA; });
    auto subB = m_controller.listenableFor("B").listen([&] { ++notifiedB; });
    m_controller.startSelection(key("A", 0, "Dal"));
    m_controller.toggle(key("A", 1, "Roti"));
    m_controller.toggle(key("B", 0, "Tea")); // another card: ignored
    EXPECT_EQ(m_controller.selectedFor("A").size(), 2);
    // One call for the start and one for Roti; the toggle of Tea returned before it could notify
    // either card.
    EXPECT_EQ(notifiedA, 2);
    EXPECT_EQ(notifiedB, 0);

    m_controller.startSelection(key("B", 0, "Tea"));
    EXPECT_TRUE(m_controller.isSelectionModeFor("B"));
    EXPECT_FALSE(m_controller.isSelectionModeFor("A"));
    EXPECT_TRUE(m_controller.selectedFor("A").isEmpty());
    // The third call tells card A that it lost the selection, without which it would keep showing
    // its checkboxes.
    EXPECT_EQ(notifiedA, 3);
    EXPECT_EQ(notifiedB, 1);
}

TEST_F(SelectionTest, SuccessfulServeEndsTheSelectionAndSilencesThisDevice) {
    m_controller.startSelection(key("A", 1, "Roti"));
    EXPECT_TRUE(runTask(m_controller.submitSelected()));
    EXPECT_FALSE(m_controller.selectedDocId().has_value());
    EXPECT_TRUE(TableItemServed::isServed(lines("A")[1]));
    auto& serve = ui::Registry::find<ServeNotificationService>();
    // The string has the form of TableItemKey::id(): order A, round 0, position 1, which is the
    // Roti line just served.
    EXPECT_TRUE(serve.shouldSkipServeSound({"A|0|1"}));

    // Nothing to change: false, and the selection stays for a retry.
    m_controller.startSelection(key("A", 1, "Roti"));
    // After the refusal the order is read again. Roti still stands at position 1, so its key stays
    // and the unserve below can use it without a new tick.
    EXPECT_FALSE(runTask(m_controller.submitSelected()));
    EXPECT_TRUE(m_controller.isSelectionModeFor("A"));
    EXPECT_TRUE(runTask(m_controller.submitSelectedUnserved()));
    EXPECT_FALSE(TableItemServed::isServed(lines("A")[1]));
    m_controller.cancel();
    // The set is empty after cancel, so this returns false before it reaches the store.
    EXPECT_FALSE(runTask(m_controller.deleteSelected()));
}

TEST_F(SelectionTest, RowTapsFollowTheSelectionRules) {
    OrderItemRow* dal = row("A", 0, line("Dal", 0));
    dal->tap();
    EXPECT_TRUE(m_controller.isSelectionModeFor("A"));
    EXPECT_TRUE(m_controller.isSelected(TableItemKey("A", 0, 0)));
    // A second row is needed here, since the first one was built before its card began selecting.
    EXPECT_TRUE(row("A", 0, line("Dal", 0))->showsCheckbox());

    // A served line on the dashboard ignores taps, also while its card selects.
    OrderItemRow* servedDashboard = row("A", 1, line("Roti", 0, true));
    EXPECT_FALSE(servedDashboard->showsCheckbox());
    // Card A is selecting, so the controller's toggle would accept this key; it is the row that
    // has to hold the tap back.
    servedDashboard->tap();
    EXPECT_FALSE(m_controller.isSelected(TableItemKey("A", 0, 1)));
    // The kitchen's served view may select it.
    OrderItemRow* servedKitchen = row("A", 1, line("Roti", 0, true), true);
    EXPECT_TRUE(servedKitchen->showsCheckbox());
    servedKitchen->tap();
    EXPECT_TRUE(m_controller.isSelected(TableItemKey("A", 0, 1)));

    // A row's key carries the line it was made from.
    EXPECT_EQ(dal->key().lineName(), std::optional<QString>("Dal"));
    EXPECT_EQ(dal->key().lineItemId(), std::optional<QString>("id-Dal"));
}

TEST_F(SelectionTest, RowQuantityAndKitchenBadge) {
    struct Case {
        docstore::Value qty;
        qint64 shown;
    };
    // A missing quantity, a stored double and text that is no number all show as 1, while the
    // integer 2 and the text "3" are taken as they are. The null value stands for leaving the
    // field out of the map.
    for (const Case& c : {Case{{}, 1}, Case{2, 2}, Case{2.0, 1}, Case{"3", 3}, Case{"x", 1}}) {
        Map item{{"name", "Dal"}};
        if (!c.qty.isNull()) {
            item.insert("qty", c.qty);
        }
        EXPECT_EQ(OrderLine(item).quantity(), c.shown) << c.qty.debugString().toStdString();
    }
    // The badge shows for a pending line in kitchen style. The checks below change one condition
    // at a time: first the style, then, back in kitchen style, the served state.
    OrderItemRow::Options options;
    options.item = OrderLine(line("Dal", 0));
    options.rowStyle = OrderItemRowStyle::kitchen;
    options.crossTablePendingCount = 2;
    options.onCrossTablePendingTap = [] {};
    EXPECT_TRUE(OrderItemRow(options).showsPendingBadge());
    options.rowStyle = OrderItemRowStyle::dashboard;
    EXPECT_FALSE(OrderItemRow(options).showsPendingBadge());
    options.rowStyle = OrderItemRowStyle::kitchen;
    options.item = OrderLine(line("Dal", 0, true));
    EXPECT_FALSE(OrderItemRow(options).showsPendingBadge());
}

TEST_F(SelectionTest, BarFollowsTheSelectionOfItsCard) {
    // The bar exists before anything is selected, so it can only appear later by listening to the
    // notifier of its card.
    TableItemSelectionActionBar bar("A", &m_controller, TableItemSelectionAction::serve, true,
                                    &m_host);
    EXPECT_TRUE(bar.isHidden());
    m_controller.startSelection(key("A", 0, "Dal"));
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.mainButton()->toolTip(), "Serve (1)");
    EXPECT_EQ(bar.deleteButton()->toolTip(), "Delete (1)");

    // Toggling off the only line keeps the bar with Serve and Delete disabled.
    m_controller.toggle(key("A", 0, "Dal"));
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.mainButton()->toolTip(), "Serve");
    EXPECT_EQ(bar.deleteButton()->toolTip(), "Delete");
    EXPECT_FALSE(bar.mainButton()->isEnabled());
    EXPECT_FALSE(bar.deleteButton()->isEnabled());
    EXPECT_TRUE(bar.cancelButton()->isEnabled());
    bar.cancelButton()->click();
    EXPECT_TRUE(bar.isHidden());

    // Built with false where the first bar has true, which leaves it without a delete button, as
    // the last check shows.
    TableItemSelectionActionBar pending("B", &m_controller, TableItemSelectionAction::markPending,
                                        false, &m_host);
    m_controller.startSelection(key("B", 0, "Tea"));
    EXPECT_EQ(pending.mainButton()->toolTip(), "Pending to serve (1)");
    EXPECT_EQ(pending.deleteButton(), nullptr);
}

TEST_F(SelectionTest, FailedServeKeepsTheSelectionAndSaysSo) {
    TableItemSelectionActionBar bar("B", &m_controller, TableItemSelectionAction::serve, true,
                                    &m_host);
    m_host.show();
    m_controller.startSelection(key("B", 0, "Tea")); // already served: nothing to write
    bar.pressMain();
    // pressMain returns while the edit is still running, so the outcome can be checked only once
    // the bar is no longer busy.
    ASSERT_TRUE(testing::waitUntil([&] { return !bar.isBusy(); }));
    EXPECT_TRUE(m_controller.isSelectionModeFor("B"));
    if (ui::MessageBar::hasHost()) {
        EXPECT_EQ(ui::MessageBar::currentMessage(),
                  "Could not mark items as served. Please try again.");
    }

    m_controller.startSelection(key("A", 0, "Dal"));
    // This bar is created after the selection began and so gets no notification of the start; it
    // has to work from the controller's current state.
    TableItemSelectionActionBar serveA("A", &m_controller, TableItemSelectionAction::serve, true,
                                       &m_host);
    serveA.pressMain();
    ASSERT_TRUE(testing::waitUntil([&] { return !serveA.isBusy(); }));
    EXPECT_FALSE(m_controller.selectedDocId().has_value());
    EXPECT_TRUE(TableItemServed::isServed(lines("A")[0]));
}

// After another device removed a line, the selected keys name other lines; the refused serve puts
// them back on the lines the user ticked (dropping lines that are gone) so that a retry works.
class RefusedEditTest : public SelectionTest {
protected:
    // All three lines share round 0, so removing the first one shifts the positions of the other
    // two.
    RefusedEditTest() {
        putOrder("C", {{"name", "Table 3"},
                       {"items", items({line("Dal", 0), line("Roti", 0), line("Tea", 0)})}});
    }
    // Goes straight to the store edit and past m_controller, whose keys therefore keep their old
    // positions. The assertion ends only this helper when it fails, not the calling test.
    void removeElsewhere(const QList<TableItemKey>& keys) {
        ASSERT_TRUE(runTask(TableItemServed::removeItems(keys)));
    }
    // Lists the names in stored order, so a comparison also checks the order of the lines.
    QStringList servedNames() {
        QStringList names;
        for (const Map& l : lines("C")) {
            if (TableItemServed::isServed(l)) {
                names.append(l.value("name").toString());
            }
        }
        return names;
    }
};

TEST_F(RefusedEditTest, RefusedServeRefreshesTheSelectionAndTheRetryServes) {
    m_controller.startSelection(key("C", 1, "Roti"));
    m_controller.toggle(key("C", 2, "Tea"));
    removeElsewhere({key("C", 0, "Dal")}); // Roti and Tea move up to positions 0 and 1

    // Position 1 now holds Tea although its key remembers Roti, and position 2 is empty, so
    // nothing may be written. In particular Tea must not be served through the key made for Roti.
    EXPECT_FALSE(runTask(m_controller.submitSelected()));
    EXPECT_TRUE(servedNames().isEmpty());
    EXPECT_TRUE(m_controller.isSelectionModeFor("C"));
    EXPECT_EQ(m_controller.selectedFor("C"),
              (QSet<TableItemKey>{TableItemKey("C", 0, 0), TableItemKey("C", 0, 1)}));
    // The comparison above looks at positions only, as key equality ignores names. A key left with
    // its old name would pass there and still be refused on the retry.
    for (const TableItemKey& k : m_controller.selectedKeys()) {
        EXPECT_EQ(k.lineName(), k.itemIndexInGroup() == 0 ? "Roti" : "Tea");
    }

    EXPECT_TRUE(runTask(m_controller.submitSelected()));
    EXPECT_EQ(servedNames(), (QStringList{"Roti", "Tea"}));
    EXPECT_FALSE(m_controller.selectedDocId().has_value());
}

TEST_F(RefusedEditTest, RefreshDropsLinesThatAreGoneAndFollowsDeletesAndUnserves) {
    m_controller.startSelection(key("C", 1, "Roti"));
    m_controller.toggle(key("C", 2, "Tea"));
    removeElsewhere({key("C", 0, "Dal"), key("C", 2, "Tea")}); // only Roti is left

    // The refused delete refreshes the selection just as a refused serve does: Roti's key moves
    // from 1 to 0, and Tea's key is dropped because no line matches it any more. The serve that
    // follows then uses the refreshed key.
    EXPECT_FALSE(runTask(m_controller.deleteSelected()));
    EXPECT_EQ(m_controller.selectedFor("C"), QSet<TableItemKey>{TableItemKey("C", 0, 0)});
    EXPECT_TRUE(runTask(m_controller.submitSelected()));
    EXPECT_EQ(servedNames(), QStringList{"Roti"});

    // Pending again, refused after a new line went in front of Roti, then retried.
    putOrder("C", {{"name", "Table 3"}, {"items", items({line("Roti", 0, true)})}});
    m_controller.startSelection(key("C", 0, "Roti"));
    putOrder("C",
             {{"name", "Table 3"}, {"items", items({line("Naan", 0), line("Roti", 0, true)})}});
    // Naan stands at position 0 now, so the key that remembers Roti is refused there and moves to
    // position 1.
    EXPECT_FALSE(runTask(m_controller.submitSelectedUnserved()));
    EXPECT_EQ(m_controller.selectedFor("C"), QSet<TableItemKey>{TableItemKey("C", 0, 1)});
    EXPECT_TRUE(runTask(m_controller.submitSelectedUnserved()));
    EXPECT_TRUE(servedNames().isEmpty());

    // A deleted order leaves nothing selected.
    m_controller.startSelection(key("C", 0, "Naan"));
    runTask(m_env.db().doc(tablePath("C")).remove());
    // Reading the removed order gives no lines, so the key finds no match and is dropped. Only the
    // keys go; the controller still names C as its selecting card.
    EXPECT_FALSE(runTask(m_controller.submitSelected()));
    EXPECT_TRUE(m_controller.selectedFor("C").isEmpty());
}

TEST_F(RefusedEditTest, BarRetryAfterARefusedServeSucceeds) {
    TableItemSelectionActionBar bar("C", &m_controller, TableItemSelectionAction::serve, true,
                                    &m_host);
    m_host.show();
    m_controller.startSelection(key("C", 1, "Roti"));
    removeElsewhere({key("C", 0, "Dal")});
    bar.pressMain();
    ASSERT_TRUE(testing::waitUntil([&] { return !bar.isBusy(); }));
    if (ui::MessageBar::hasHost()) {
        EXPECT_EQ(ui::MessageBar::currentMessage(),
                  "Could not mark items as served. Please try again.");
    }
    // The count is still 1 because Roti's key was moved to its new position and not dropped, so
    // the second press needs no new tick.
    EXPECT_EQ(bar.mainButton()->toolTip(), "Serve (1)");
    bar.pressMain();
    ASSERT_TRUE(testing::waitUntil([&] { return !bar.isBusy(); }));
    EXPECT_EQ(servedNames(), QStringList{"Roti"});
    // The successful serve cancels the selection, and that is what hides the bar.
    EXPECT_TRUE(bar.isHidden());
}

// The dialog names the lines; a confirmed delete removes them even when the bar was hidden
// meanwhile (the selection ended, or another card started selecting).
TEST_F(RefusedEditTest, ConfirmedDeleteRunsWhenTheBarWasHiddenDuringTheDialog) {
    ui::NavigatorHost host;
    TableItemSelectionActionBar bar("C", &m_controller, TableItemSelectionAction::serve, true,
                                    &m_host);
    m_host.show();
    // Waits for the dialog to open, then clicks its confirm button. A failed assertion in here
    // leaves the lambda only, and the test itself goes on.
    auto confirm = [] {
        EXPECT_TRUE(testing::waitUntil([] { return ui::Navigator::root().isDialogOpen(); }));
        QWidget* dialog = ui::Navigator::root().currentWidget();
        auto* button = dialog ? dialog->findChild<QPushButton*>("confirmButton") : nullptr;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };

    m_controller.startSelection(key("C", 0, "Dal"));
    bar.pressDelete();
    // Empties the selection while the dialog is open. The delete must therefore work from the
    // lines the dialog was opened for, since the selected set has none left.
    m_controller.cancel();
    EXPECT_TRUE(bar.isHidden());
    confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return lines("C").size() == 2; }));
    EXPECT_EQ(lines("C")[0]["name"], Value("Roti"));

    // Dal is gone, so Tea has moved from position 2 to position 1.
    m_controller.startSelection(key("C", 1, "Tea"));
    bar.pressDelete();
    m_controller.startSelection(key("A", 0, "Dal")); // another card takes over
    confirm();
    ASSERT_TRUE(testing::waitUntil([&] { return lines("C").size() == 1; }));
    // The delete went to the line of C it was confirmed for and not to the current selection,
    // which by now names Dal on card A.
    EXPECT_EQ(lines("A").size(), 2);
    EXPECT_TRUE(m_controller.isSelectionModeFor("A")); // the other card keeps its selection
    ASSERT_TRUE(testing::waitUntil([&] { return !bar.isBusy(); }));
}

TEST(PortionAwareNameTest, WholePortionWordsAreMarked) {
    using P = PortionNamePart;
    EXPECT_EQ(portionNameParts("Paneer Tikka (Half)"),
              (QList<P>{{"Paneer Tikka "}, {"(Half)", true, PortionType::half}}));
    // The blank after the word belongs to the marked part, while in the case above the blank
    // before the bracket stays with the plain text.
    EXPECT_EQ(portionNameParts("Full Plate Thali"),
              (QList<P>{{"Full ", true, PortionType::full}, {"Plate Thali"}}));
    // "Half" is only the start of a longer word here, so the name stays in one unmarked piece.
    EXPECT_EQ(portionNameParts("Halfway Fries"), QList<P>{{"Halfway Fries"}});
    EXPECT_EQ(portionNameParts("Dal ( full ) and half"),
              (QList<P>{{"Dal "},
                        {"( full )", true, PortionType::full},
                        {" and"},
                        {" half", true, PortionType::half}})); // the blanks go with the match
    QWidget* plain = buildPortionAwareName("Halfway Fries", ui::TextStyle{});
    EXPECT_TRUE(plain->findChildren<PortionPlateIcon*>().isEmpty());
    // The widget was built without a parent, so the test has to delete it.
    delete plain;
    QWidget* marked = buildPortionAwareName("Paneer Tikka (Half)", ui::TextStyle{});
    // The icons are children of marked and go with it, so they are read before the delete.
    const auto icons = marked->findChildren<PortionPlateIcon*>();
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(icons[0]->portion(), PortionType::half);
    delete marked;
}

} // namespace
} // namespace velmora
