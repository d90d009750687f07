/*
 * Checks the tab rules on a bare controller first, then through the shell view with the stored
 * mode and the registry in play. The view tests write the setting before opening the shell,
 * because the controller loads the mode when it starts. They then compare the bar's buttons and
 * the current page with what the controller should have selected.
 */
#include "app/features/shell/controllers/shell_controller.h"

#include "app/core/services/restaurant_session.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/shell/bindings/shell_binding.h"
#include "app/features/shell/views/bottom_navigation_view.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/navigator.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ShellControllerTest, VisibleTabsPerMode) {
    EXPECT_EQ(ShellController::visibleTabsOf(AppTabMode::dashboardOnly),
              (QList<ShellTab>{ShellTab::dashboard, ShellTab::settings}));
    EXPECT_EQ(ShellController::visibleTabsOf(AppTabMode::kitchenOnly),
              (QList<ShellTab>{ShellTab::kitchen, ShellTab::settings}));
    EXPECT_EQ(ShellController::visibleTabsOf(AppTabMode::dashboardAndKitchen),
              (QList<ShellTab>{ShellTab::dashboard, ShellTab::kitchen, ShellTab::settings}));
}

TEST(ShellControllerTest, ChangeTabIgnoresPositionsOutsideTheBar) {
    ShellController shell;
    // Position 5 is refused and leaves 0; position 2 is the last of three tabs and is accepted.
    shell.changeTab(5);
    EXPECT_EQ(shell.currentIndex.value(), 0);
    shell.changeTab(2);
    EXPECT_EQ(shell.currentTab(), ShellTab::settings);
    shell.syncAppTabMode(AppTabMode::dashboardOnly);
    // Two tabs remain, so 0 is accepted and 2, valid a moment ago, is now refused and the index
    // stays at 0.
    shell.changeTab(0);
    shell.changeTab(2);
    EXPECT_EQ(shell.currentIndex.value(), 0);
}

TEST(ShellControllerTest, ModeChangeKeepsTheSelectedTabWhenStillVisible) {
    struct Case {
        ShellTab selected;
        AppTabMode mode;
        int expectedIndex;
        ShellTab expectedTab;
    };
    // Kitchen moves from position 1 to 0 when the dashboard goes; a hidden kitchen falls back to
    // the first tab; settings moves from 2 to 1.
    const Case cases[] = {
        {ShellTab::kitchen, AppTabMode::kitchenOnly, 0, ShellTab::kitchen},
        {ShellTab::kitchen, AppTabMode::dashboardOnly, 0, ShellTab::dashboard},
        {ShellTab::settings, AppTabMode::dashboardOnly, 1, ShellTab::settings},
    };
    for (const auto& c : cases) {
        ShellController shell;
        // A new controller shows all three tabs, so the cast works as a position as long as the
        // enum values follow the order of the bar.
        shell.changeTab(static_cast<int>(c.selected));
        shell.syncAppTabMode(c.mode);
        EXPECT_EQ(shell.currentIndex.value(), c.expectedIndex);
        EXPECT_EQ(shell.currentTab(), c.expectedTab);
        EXPECT_EQ(shell.stackIndex(), static_cast<int>(c.expectedTab));
    }
}

class ShellViewTest : public ::testing::Test {
protected:
    testing::CoreTestEnvironment env;
    // Runs after env has been constructed, and before a test opens a view that needs the
    // controller.
    void SetUp() override { ShellBinding::dependencies(); }
    BottomNavigationView* open() {
        // Replaces the whole stack, so a second call starts a new shell. The cast gives null if
        // another widget ended up on top, which the tests check.
        ui::Navigator::root().replaceAll({"shell", [] { return new BottomNavigationView(); }});
        return qobject_cast<BottomNavigationView*>(ui::Navigator::root().currentWidget());
    }
};

TEST_F(ShellViewTest, StoredModeNamesOnlyCountWhenExact) {
    // The capital K makes the stored name unknown, so the default mode with its three buttons is
    // expected.
    settings::SettingsStore::instance().setString("app_tab_mode", "KitchenOnly");
    auto* view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->barButtons().size(), 3);
}

TEST_F(ShellViewTest, KitchenOnlyShowsKitchenSelectedWithTheDashboardStillBuilt) {
    settings::SettingsStore::instance().setString("app_tab_mode", "kitchenOnly");
    auto* view = open();
    ASSERT_TRUE(view);
    // Checked without waiting: the stored mode has to be in effect by the time open() returns.
    ASSERT_EQ(view->barButtons().size(), 2);
    EXPECT_EQ(view->barButtons()[0]->text(), "Kitchen");
    EXPECT_TRUE(view->barButtons()[0]->isChecked());
    EXPECT_EQ(view->barButtons()[1]->text(), "Settings");
    EXPECT_EQ(view->currentPage(), view->page(ShellTab::kitchen));
    // Page lookup goes by tab, not by position in the bar, so a page can exist without having a
    // button.
    EXPECT_TRUE(view->page(ShellTab::dashboard));

    view->barButtons()[1]->click();
    EXPECT_EQ(view->currentPage(), view->page(ShellTab::settings));
    // A QPointer turns null if the page is deleted, so the last check proves that hiding the tab
    // kept the widget alive.
    QPointer<QWidget> kitchen = view->page(ShellTab::kitchen);

    // Switching mode from the settings keeps the pages and re-aligns the bar.
    auto& shell = ui::Registry::find<ShellController>();
    // Settings is at position 1 both in kitchen plus settings and in dashboard plus settings, so
    // the current page stays while the first button changes.
    shell.syncAppTabMode(AppTabMode::dashboardOnly);
    ASSERT_EQ(view->barButtons().size(), 2);
    EXPECT_EQ(view->barButtons()[0]->text(), "Dashboard");
    EXPECT_EQ(view->currentPage(), view->page(ShellTab::settings));
    EXPECT_TRUE(kitchen);
}

TEST_F(ShellViewTest, BusyLayerFollowsARestaurantSwitch) {
    auto* view = open();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->busyOverlay()->isBusy());
    env.session().isSwitching.set(true);
    EXPECT_TRUE(view->busyOverlay()->isBusy());
    // The bar stays usable during a switch; only the overlay reports being busy.
    EXPECT_TRUE(view->barButtons()[0]->isEnabled());
    env.session().isSwitching.set(false);
    EXPECT_FALSE(view->busyOverlay()->isBusy());
}

TEST_F(ShellViewTest, ControllerStartsAfreshForTheNextShell) {
    auto* view = open();
    ASSERT_TRUE(view);
    // Leaves a value other than the starting 0, so a controller carried over to the next shell
    // would show up.
    ui::Registry::find<ShellController>().changeTab(2);
    ui::Navigator::root().replaceAll({"other", [] { return new QWidget(); }});
    // Lets the event loop run so that the old shell and its controller can be released before the
    // check.
    testing::spinFor(20);
    EXPECT_FALSE(ui::Registry::isCreated<ShellController>());
    open();
    EXPECT_EQ(ui::Registry::find<ShellController>().currentIndex.value(), 0);
}

} // namespace
} // namespace velmora
