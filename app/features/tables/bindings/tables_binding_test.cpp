/*
 * Checks the feature's wiring on a test fixture with fake bell players: which services exist
 * before and after the first lookup, that the session's hooks reach the shared query, and that the
 * settings row opens its screen. A second test covers how the dashboard's table filter and grid
 * choice are stored, through the settings store itself.
 */
#include "app/features/tables/bindings/tables_binding.h"

#include "app/core/services/dashboard_table_filter_settings.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/services/shell_pages.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/orders/services/order_completion_alert_service.h"
#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/services/shared_tables_snapshot_service.h"
#include "app/features/orders/testing/tables_test_fixture.h"
#include "platform/audio/testing/fake_bell_player.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/navigator.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;

class TablesBindingTest : public testing::TablesTestFixture {
protected:
    // Records the players that the factories create, so the test can count them and what they
    // played.
    audio::testing::ScopedFakeBellPlayers m_players;
};

TEST_F(TablesBindingTest, RegistersTheLongLivedServicesAndTheSwitchHooks) {
    TablesBinding::dependencies();
    EXPECT_TRUE(ui::Registry::isRegistered<TablesRepository>());
    // Registered but not yet built: the factory waits for the first find.
    EXPECT_FALSE(ui::Registry::isCreated<SharedTablesSnapshotService>());

    auto& serve = ui::Registry::find<ServeNotificationService>();
    auto& completion = ui::Registry::find<OrderCompletionAlertService>();
    EXPECT_EQ(completion.lifecycleState(), ui::AppLifecycleState::resumed);
    EXPECT_EQ(m_players.created.size(), 2); // each has its own player
    serve.tryPlayServeAlert(true, "e", false, {"d|0|0"});
    // The sum over both players proves that one alert sounded once, without relying on which
    // player was created first.
    EXPECT_EQ(m_players.created[0]->played.size() + m_players.created[1]->played.size(), 1u);

    // The restaurant switch pauses and resumes the shared query through the session's hooks.
    auto& shared = ui::Registry::find<SharedTablesSnapshotService>();
    // Only the address serves as the subscriber's key; the value is irrelevant, and the same
    // address must be passed to unsubscribe.
    const int owner = 0;
    // A subscriber is needed first, so that the later checks see a query that was really
    // listening.
    shared.subscribe(&owner, [](const docstore::QuerySnapshot&) {});
    ASSERT_TRUE(RestaurantScopeHooks::instance().pauseTablesQuery);
    RestaurantScopeHooks::instance().pauseTablesQuery();
    EXPECT_FALSE(shared.isListening());
    RestaurantScopeHooks::instance().resumeTablesQuery();
    EXPECT_TRUE(shared.isListening());
    shared.unsubscribe(&owner);

    // The settings hub's Tables row opens the add-table screen.
    const auto openTables = ShellPages::settingsScreen(QString::fromLatin1(settingsScreenTables));
    ASSERT_TRUE(openTables);
    openTables();
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "add_table");
    // Takes the opened screen down again, so the root navigator does not carry it into the next
    // test.
    ui::Navigator::root().clear();
}

TEST_F(TablesBindingTest, FilterSelectionIsStoredSortedAndRemovedWhenEmpty) {
    runTask(DashboardTableFilterSettings::saveSelection({"Table 2", "Table 10", "Take Away 1"}));
    // The stored list is in plain string order, not by number: "Table 10" precedes "Table 2"
    // because '1' is less than '2', and "Take Away 1" comes last because 'b' is less than 'k'.
    EXPECT_EQ(settings::SettingsStore::instance().getStringList(
                  DashboardTableFilterSettings::kSelectionKey),
              (QStringList{"Table 10", "Table 2", "Take Away 1"}));
    EXPECT_EQ(runTask(DashboardTableFilterSettings::loadSelection()),
              (QSet<QString>{"Table 2", "Table 10", "Take Away 1"}));
    runTask(DashboardTableFilterSettings::saveSelection({}));
    // An empty selection removes the key instead of storing an empty list; loading then yields an
    // empty set.
    EXPECT_FALSE(settings::SettingsStore::instance().containsKey(
        DashboardTableFilterSettings::kSelectionKey));
    EXPECT_TRUE(runTask(DashboardTableFilterSettings::loadSelection()).isEmpty());

    // Nothing was saved yet, so this is the default: grid on.
    EXPECT_TRUE(runTask(DashboardTableFilterSettings::loadMobileGridLayout()));
    runTask(DashboardTableFilterSettings::saveMobileGridLayout(false));
    EXPECT_FALSE(runTask(DashboardTableFilterSettings::loadMobileGridLayout()));
}

} // namespace
} // namespace velmora
