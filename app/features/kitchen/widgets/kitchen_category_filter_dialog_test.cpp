/*
 * Drives the real filter widgets with clicks and checks what they show and what they report. The
 * dialog is built directly, without a navigator, and its callback collects each state with its
 * kind of change, so a test can look at the latest one after every click. Widgets are found by
 * object name and text.
 */
#include "app/features/kitchen/widgets/kitchen_category_filter_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace velmora {
namespace {

MenuItemsByCategory menu() {
    return {{"Breads", {"Butter Naan", "Tandoori Roti"}}, {"Mains", {"Dal Fry"}}};
}

// Looks the row up afresh on each call. The dialog replaces its rows after every change, so a
// pointer kept from before a click would refer to a row that has left the dialog.
QCheckBox* row(QWidget& dialog, const char* name, const QString& text) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>(QLatin1String(name))) {
        if (box->text() == text) {
            return box;
        }
    }
    return nullptr;
}

void click(QCheckBox* box) {
    // A failed assertion here ends only this helper; the calling test goes on.
    ASSERT_NE(box, nullptr);
    box->click();
    QCoreApplication::processEvents();
}

TEST(KitchenCategoryFilterDialogTest, RowsToggleAndEveryChangeIsHandedOn) {
    QList<std::pair<KitchenDisplayFilterState, KitchenFilterChange>> changes;
    KitchenCategoryFilterDialog dialog(
        menu(), {},
        [&changes](const KitchenDisplayFilterState& s, KitchenFilterChange c) {
            changes.append({s, c});
        },
        400);
    dialog.resize(380, 400);
    dialog.show();
    // The default state has "All Categories" on, which disables the category rows; the next click
    // turns it off.
    EXPECT_FALSE(row(dialog, "categoryRow", "Breads")->isEnabled()) << "All Categories is on";

    click(dialog.findChild<QCheckBox*>("allCategories"));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes.last().first.showAllCategories);
    EXPECT_EQ(changes.last().second, KitchenFilterChange::categories);

    click(row(dialog, "categoryRow", "Breads"));
    EXPECT_EQ(row(dialog, "categoryRow", "Breads")->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.findChildren<QCheckBox*>("itemRow").size(), 2);

    click(row(dialog, "itemRow", "Tandoori Roti"));
    EXPECT_EQ(row(dialog, "categoryRow", "Breads")->checkState(), Qt::PartiallyChecked);
    // A selected item is stored as its category and name joined by a bar, and the item still
    // ticked is the one left.
    EXPECT_EQ(changes.last().first.selectedMenuItems, QSet<QString>{"Breads|Butter Naan"});

    // A tap on a partly ticked category clears it and does not fill it up.
    click(row(dialog, "categoryRow", "Breads"));
    EXPECT_EQ(row(dialog, "categoryRow", "Breads")->checkState(), Qt::Unchecked);
    EXPECT_TRUE(changes.last().first.selectedCategories.isEmpty());

    click(dialog.findChild<QCheckBox*>("showZomatoOrders"));
    EXPECT_EQ(changes.last().second, KitchenFilterChange::zomatoInAll);
    EXPECT_FALSE(changes.last().first.showZomatoOrdersInAll);

    // Picks a category first, so that Clear has something to undo.
    click(row(dialog, "categoryRow", "Mains"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("clearButton"), Qt::LeftButton);
    EXPECT_TRUE(changes.last().first.showAllCategories);
    EXPECT_TRUE(changes.last().first.selectedCategories.isEmpty());
    EXPECT_FALSE(changes.last().first.showZomatoOrdersInAll) << "Clear leaves it as it is";

    QSignalSpy closed(&dialog, &KitchenCategoryFilterDialog::closeRequested);
    QTest::mouseClick(dialog.findChild<QPushButton*>("doneButton"), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
}

TEST(KitchenCategoryFilterDialogTest, AnEmptyMenuOffersOnlyTheDeliverySwitchAndClose) {
    // The third argument is an empty callback; this test only looks at which controls exist.
    KitchenCategoryFilterDialog dialog({}, {}, {}, 400);
    EXPECT_NE(dialog.findChild<QCheckBox*>("showZomatoOrders"), nullptr);
    EXPECT_EQ(dialog.findChild<QCheckBox*>("allCategories"), nullptr);
    EXPECT_NE(dialog.findChild<QWidget*>("noMenuCategories"), nullptr);
    EXPECT_NE(dialog.findChild<QPushButton*>("closeButton"), nullptr);
    EXPECT_EQ(dialog.findChild<QPushButton*>("doneButton"), nullptr);
    EXPECT_EQ(dialog.findChild<QPushButton*>("clearButton"), nullptr);
}

TEST(KitchenOrderTypeBarTest, ATapOnAnotherChoiceIsReported) {
    KitchenOrderTypeBar bar;
    bar.resize(400, 40);
    bar.show();
    QSignalSpy chosen(&bar, &KitchenOrderTypeBar::indexChosen);
    QTest::mouseClick(bar.findChild<QWidget*>("orderType_All"), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 0) << "the current choice";
    QTest::mouseClick(bar.findChild<QWidget*>("orderType_Zomato"), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    // "Zomato" is the fourth label, hence index 3.
    EXPECT_EQ(chosen.first().first().toInt(), 3);
    EXPECT_EQ(bar.currentIndex(), 3);
}

} // namespace
} // namespace velmora
