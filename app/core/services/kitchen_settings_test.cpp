/*
 * Checks loading, range correction, the stored form of the category filter and change
 * notification, each with a scoped settings store. The values under test are static and outlive a
 * single test, so the tests load or set what they rely on before checking it.
 */
#include "app/core/services/kitchen_settings.h"

#include "platform/settings/testing/scoped_test_settings.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;

TEST(KitchenSettingsTest, EmptyStoreLoadsTheDefaults) {
    settings::testing::ScopedTestSettings scoped;
    // Set away from the defaults first, so the checks below show that load writes the defaults and
    // does not merely leave the initial values.
    KitchenSettings::showAllCategories = false;
    KitchenSettings::orderTypeFilterIndex = 2;
    runTask(KitchenSettings::load());
    EXPECT_TRUE(KitchenSettings::showTableAllOrders().value());
    EXPECT_FALSE(KitchenSettings::showServeOrderScreen().value());
    EXPECT_TRUE(KitchenSettings::backgroundOrderRingtoneEnabled().value());
    EXPECT_FALSE(KitchenSettings::preparationViewEnabled().value());
    EXPECT_FALSE(KitchenSettings::voiceAnnouncementEnabled().value());
    EXPECT_FALSE(KitchenSettings::mobileOrdersGridLayout().value());
    EXPECT_TRUE(KitchenSettings::showAllCategories);
    EXPECT_TRUE(KitchenSettings::selectedCategories.isEmpty());
    EXPECT_TRUE(KitchenSettings::selectedMenuItems.isEmpty());
    EXPECT_EQ(KitchenSettings::orderTypeFilterIndex, 0);
    EXPECT_TRUE(KitchenSettings::showZomatoOrdersInAll);
}

TEST(KitchenSettingsTest, OrderTypeIndexOutsideTheRangeIsAll) {
    settings::testing::ScopedTestSettings scoped;
    for (int stored : {7, -1}) {
        // Written straight to the store, because saveOrderTypeFilterIndex would correct the number
        // before storing it.
        scoped.store().setInt(KitchenSettings::kOrderTypeIndexKey, stored);
        runTask(KitchenSettings::load());
        EXPECT_EQ(KitchenSettings::orderTypeFilterIndex, 0) << stored;
    }
    runTask(KitchenSettings::saveOrderTypeFilterIndex(5));
    // The fallback -9 is no possible result of a save, so reading 0 proves that the key was
    // written.
    EXPECT_EQ(scoped.store().getInt(KitchenSettings::kOrderTypeIndexKey, -9), 0);
    runTask(KitchenSettings::saveOrderTypeFilterIndex(3));
    EXPECT_EQ(scoped.store().getInt(KitchenSettings::kOrderTypeIndexKey, -9), 3);
}

TEST(KitchenSettingsTest, CategoryFilterIsStoredSortedAndShowAllDropsItems) {
    settings::testing::ScopedTestSettings scoped;
    // Given out of order, and expected back sorted in both lists.
    runTask(KitchenSettings::saveCategoryFilter({"Tandoori", "Mocktails", "Soups"},
                                                {"Soups|Tomato", "Mocktails|Mojito"}, false));
    EXPECT_EQ(scoped.store().getStringList(KitchenSettings::kSelectedCategoriesKey),
              QStringList({"Mocktails", "Soups", "Tandoori"}));
    EXPECT_EQ(scoped.store().getStringList(KitchenSettings::kSelectedMenuItemsKey),
              QStringList({"Mocktails|Mojito", "Soups|Tomato"}));
    // Items are passed along with showAll on purpose: they must not be stored.
    runTask(KitchenSettings::saveCategoryFilter({}, {"Soups|Tomato"}, true));
    EXPECT_FALSE(scoped.store().containsKey(KitchenSettings::kSelectedMenuItemsKey));
    // Loading again shows that the items are gone from the store as well as from memory.
    runTask(KitchenSettings::load());
    EXPECT_TRUE(KitchenSettings::selectedMenuItems.isEmpty());
    EXPECT_TRUE(KitchenSettings::showAllCategories);
}

TEST(KitchenSettingsTest, SettingTheSameValueWritesButDoesNotNotify) {
    settings::testing::ScopedTestSettings scoped;
    runTask(KitchenSettings::load());
    int notified = 0;
    // Subscribed after load, so only the setter calls are counted. The subscription is kept in a
    // variable to stay active through the test.
    auto sub = KitchenSettings::preparationViewEnabled().listen([&](bool) { ++notified; });
    // The switch is already false after loading the default, so this writes the key without a
    // notification.
    runTask(KitchenSettings::setPreparationViewEnabled(false));
    EXPECT_TRUE(scoped.store().containsKey("kitchen_preparation_view"));
    EXPECT_EQ(notified, 0);
    runTask(KitchenSettings::setPreparationViewEnabled(true));
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(runTask(KitchenSettings::getPreparationViewEnabled()));
    // Puts the shared switch back to its default, as it lives on after this test.
    runTask(KitchenSettings::setPreparationViewEnabled(false));
}

} // namespace
} // namespace velmora
