/*
 * Checks the category filter through its public methods against a small menu: a category with two
 * items, one with one item and one with none. A test taps or ticks rows in sequence and reads back
 * both the row state and the stored sets, so the steps within a test depend on the ones before
 * them.
 */
#include "app/features/kitchen/models/kitchen_category_filter_model.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Row = KitchenCategoryRowState;

MenuItemsByCategory menu() {
    return {{"Breads", {"Butter Naan", "Tandoori Roti"}}, {"Mains", {"Dal Fry"}}, {"Specials", {}}};
}

// showsItems needs showAllCategories to be off, so the tests start from this state.
KitchenDisplayFilterState filterOn() {
    KitchenDisplayFilterState state;
    state.showAllCategories = false;
    return state;
}

TEST(KitchenCategoryFilterModelTest, CategoryRowsToggleThroughThreeStates) {
    KitchenCategoryFilterModel model(menu(), filterOn());
    EXPECT_EQ(model.rowState("Breads"), Row::unticked);
    EXPECT_FALSE(model.showsItems("Breads"));

    model.tapCategory("Breads");
    EXPECT_EQ(model.rowState("Breads"), Row::ticked);
    EXPECT_TRUE(model.showsItems("Breads"));
    // The literal keys fix the form category, bar, item, which the model's removal by prefix
    // depends on.
    EXPECT_EQ(model.state().selectedMenuItems,
              (QSet<QString>{"Breads|Butter Naan", "Breads|Tandoori Roti"}));

    model.tapCategory("Breads");
    EXPECT_EQ(model.rowState("Breads"), Row::ticked) << "a ticked row stays ticked";

    // A tap clears a row only when it is partly ticked, so one item is taken out first to bring
    // the row into that state.
    model.setItemSelected("Breads", "Tandoori Roti", false);
    EXPECT_EQ(model.rowState("Breads"), Row::partlyTicked);
    model.tapCategory("Breads");
    EXPECT_EQ(model.rowState("Breads"), Row::unticked);
    EXPECT_TRUE(model.state().selectedCategories.isEmpty());
    EXPECT_TRUE(model.state().selectedMenuItems.isEmpty());

    // A category the menu lists no items for is ticked as soon as it is selected.
    model.tapCategory("Specials");
    EXPECT_EQ(model.rowState("Specials"), Row::ticked);
}

TEST(KitchenCategoryFilterModelTest, ItemRowsCarryTheirCategory) {
    KitchenCategoryFilterModel model(menu(), filterOn());
    model.setItemSelected("Breads", "Butter Naan", true);
    EXPECT_TRUE(model.state().selectedCategories.contains("Breads"));
    EXPECT_EQ(model.rowState("Breads"), Row::partlyTicked);
    model.setItemSelected("Breads", "Tandoori Roti", true);
    EXPECT_EQ(model.rowState("Breads"), Row::ticked);

    // Unticking the items one by one unticks the category with the last one.
    model.setItemSelected("Breads", "Butter Naan", false);
    // Tandoori Roti is still selected here, so the category has to stay until the next call takes
    // its last key.
    EXPECT_TRUE(model.state().selectedCategories.contains("Breads"));
    model.setItemSelected("Breads", "Tandoori Roti", false);
    EXPECT_FALSE(model.state().selectedCategories.contains("Breads"));
    EXPECT_EQ(model.rowState("Breads"), Row::unticked);

    // A selected category with none of its listed items selected shows unticked.
    KitchenDisplayFilterState stored = filterOn();
    // Sets the category without item keys, a state that ticking and unticking through the model
    // does not give for Mains, but that a state passed to the constructor can hold.
    stored.selectedCategories = {"Mains"};
    EXPECT_EQ(KitchenCategoryFilterModel(menu(), stored).rowState("Mains"), Row::unticked);
}

TEST(KitchenCategoryFilterModelTest, AllCategoriesAndClearEmptyTheSelection) {
    KitchenDisplayFilterState state = filterOn();
    state.showZomatoOrdersInAll = false;
    KitchenCategoryFilterModel model(menu(), state);
    model.tapCategory("Mains");
    model.setAllCategories(true);
    EXPECT_TRUE(model.state().selectedCategories.isEmpty());
    EXPECT_TRUE(model.state().selectedMenuItems.isEmpty());
    EXPECT_FALSE(model.showsItems("Mains"));

    // The filter is switched off again and filled, so that clear has a selection to empty.
    model.setAllCategories(false);
    model.tapCategory("Breads");
    model.clear();
    EXPECT_TRUE(model.state().showAllCategories);
    EXPECT_TRUE(model.state().selectedMenuItems.isEmpty());
    EXPECT_FALSE(model.state().showZomatoOrdersInAll) << "Clear leaves delivery orders alone";
    model.setShowZomatoOrdersInAll(true);
    EXPECT_TRUE(model.state().showZomatoOrdersInAll);
}

} // namespace
} // namespace velmora
