/*
 * Runs the registration in a test environment and drives the cache through the session's hooks, as
 * a restaurant switch and a sign-out would. The steps build on each other: the rebind fills the
 * cache and starts listening, the pause stops it, and the reset empties it. A second registration
 * at the end must not replace the coordinator.
 */
#include "app/features/menu_setup/bindings/menu_setup_binding.h"

#include "app/core/services/menu_cache_service.h"
#include "app/core/services/menu_sync_auto_stock_restock_service.h"
#include "app/core/services/menu_sync_coordinator.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/testing/core_test_environment.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using velmora::testing::runTask;

TEST(MenuSetupBindingTest, RegistersTheServicesAndHandsTheSessionItsCacheSteps) {
    velmora::testing::CoreTestEnvironment env;
    MenuSetupBinding::dependencies();
    EXPECT_TRUE(ui::Registry::isCreated<MenuSyncCoordinator>()) << "created at once";
    EXPECT_FALSE(ui::Registry::isCreated<MenuCacheService>()) << "lazy";
    EXPECT_TRUE(ui::Registry::isRegistered<AutoStockRestockService>());

    // The restaurant session reaches the cache through the hooks: rebind after a switch,
    // reset at sign-out.
    env.session().selectedRestaurantId = QStringLiteral("r2");
    // One category with one item in r2, so a menu size of 1 after the rebind shows that the newly
    // selected restaurant was read.
    env.setDoc("restaurants/r2/menus/c", {{"name", "Soups"}});
    env.setDoc("restaurants/r2/menus/c/items/s", {{"name", "Tomato Soup"}});
    auto& hooks = RestaurantScopeHooks::instance();
    ASSERT_TRUE(hooks.rebindMenuCache && hooks.pauseMenuAutoSync && hooks.onRestaurantChanged &&
                hooks.resetMenuCacheForLogout && hooks.resumeMenuAutoSync);
    // The cache was not created until now, so this hook's lookup is what builds it.
    runTask(hooks.rebindMenuCache());
    auto& cache = ui::Registry::find<MenuCacheService>();
    EXPECT_EQ(cache.menu().size(), 1);
    EXPECT_TRUE(cache.isListening());
    hooks.pauseMenuAutoSync();
    EXPECT_FALSE(cache.isListening());
    runTask(hooks.onRestaurantChanged());
    hooks.resetMenuCacheForLogout();
    EXPECT_EQ(cache.menuVersion.value(), 0);
    EXPECT_FALSE(cache.isAutoSyncEnabled());
    EXPECT_TRUE(cache.menu().isEmpty());

    // A second registration leaves the first in place.
    MenuSyncCoordinator* coordinator = ui::Registry::tryFind<MenuSyncCoordinator>();
    // The pointer comparison would fail if the second call replaced the coordinator.
    MenuSetupBinding::dependencies();
    EXPECT_EQ(ui::Registry::tryFind<MenuSyncCoordinator>(), coordinator);
}

} // namespace
} // namespace velmora
