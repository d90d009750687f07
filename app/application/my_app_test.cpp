/*
 * Runs a real MyApp against the test environment's store and accounts, and checks the start-up
 * registrations, how the bottom screen follows the signed-in user, and the sign-in form.
 * Restaurants and users are added before start() builds the app; a sign-in then goes either
 * straight through env or through the LoginPage fields, which are found by object name. Results
 * are read from the root Navigator, which outlives the app object, so teardown has to empty it for
 * the next test.
 */
#include "app/application/my_app.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/repositories/user_repository.h"
#include "app/core/services/device_session_service.h"
#include "app/core/services/menu_sync_coordinator.h"
#include "app/core/services/shell_pages.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/authentication/controllers/login_controller.h"
#include "app/features/authentication/views/auth_gate_view.h"
#include "app/features/authentication/views/login_page.h"
#include "app/features/settings/controllers/settings_controller.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;
using testing::waitUntil;

class MyAppTest : public ::testing::Test {
protected:
    // Core services are not registered here, because MyApp's constructor does that through
    // AppBinding and the registry test has to see its effect.
    testing::CoreTestEnvironment env{/*runCoreBinding=*/false};
    std::unique_ptr<MyApp> app;

    // Called by the tests instead of running in a SetUp, so that accounts can be added before the
    // constructor subscribes to the authentication state.
    void start() {
        app = std::make_unique<MyApp>();
        app->resize(1000, 700);
        app->show();
    }
    QString route() { return ui::Navigator::root().currentRouteName(); }
    // The screens are removed while their host widget still exists, and only then is the app
    // destroyed.
    void TearDown() override {
        ui::Navigator::root().clear();
        app.reset();
    }
};

TEST_F(MyAppTest, RegistryIsFilledBeforeAnyScreen) {
    start();
    // DeviceSessionService is put into the registry as a finished object, so it must exist
    // already. UserRepository is registered with a factory, so only its registration can be
    // expected.
    EXPECT_TRUE(ui::Registry::isCreated<DeviceSessionService>());
    EXPECT_TRUE(ui::Registry::isCreated<MenuSyncCoordinator>());
    EXPECT_TRUE(ui::Registry::isRegistered<UserRepository>());
    EXPECT_TRUE(ui::Registry::isRegistered<LoginController>());
    // The settings hub is the shell's third tab and reaches the screens that are built.
    EXPECT_TRUE(ui::Registry::isCreated<SettingsController>());
    EXPECT_TRUE(ShellPages::page(ShellTab::settings));
    EXPECT_TRUE(ShellPages::settingsScreen(QString::fromLatin1(settingsScreenMenu)));
    EXPECT_TRUE(ShellPages::settingsScreen(QString::fromLatin1(settingsScreenActivityLog)));
}

TEST_F(MyAppTest, HomeFollowsTheAuthenticationState) {
    env.addRestaurant("r1", "Spice Route");
    const QString a = env.addUser("a@example.com", "Staff", {{"restaurantId", "r1"}});
    const QString b = env.addUser("b@example.com", "Staff", {{"restaurantId", "r1"}});
    start();
    EXPECT_EQ(route(), "login");

    // This sign-in bypasses the login screen, so the gate is opened by MyApp's authentication
    // listener. The route is checked without waiting, so the switch has to happen before signIn
    // returns.
    env.signIn("a@example.com");
    EXPECT_EQ(route(), AuthNavigation::gateRouteName(a));
    auto* gateA = qobject_cast<AuthGateView*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(gateA);
    ASSERT_TRUE(waitUntil([&] { return !gateA->isLoading(); }));

    runTask(ui::Registry::find<UserRepository>().signOut());
    EXPECT_EQ(route(), "login");
    // A depth of 1 shows that the login screen replaced the gate and was not stacked on top of it.
    EXPECT_EQ(ui::Navigator::root().depth(), 1);

    env.signIn("b@example.com");
    EXPECT_EQ(route(), AuthNavigation::gateRouteName(b));
    auto* gateB = qobject_cast<AuthGateView*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(gateB);
    // The second user must get a gate of their own, not the one left by the first.
    EXPECT_EQ(gateB->uid(), b);
}

TEST_F(MyAppTest, SignInScreenOpensTheGateOnce) {
    env.addRestaurant("r1", "Spice Route");
    env.addUser("a@example.com", "Staff", {{"restaurantId", "r1"}});
    start();
    auto* page = qobject_cast<LoginPage*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(page);
    int gatesOpened = 0;
    // Connected after start(), so start-up routes are not counted. Pushes of every route count, so
    // an unexpected extra screen fails the test too.
    QObject::connect(&ui::Navigator::root(), &ui::Navigator::routePushed, app.get(),
                     [&] { ++gatesOpened; });
    page->findChild<QLineEdit*>("emailField")->setText("a@example.com");
    page->findChild<QLineEdit*>("passwordField")->setText("secret1");
    page->findChild<QPushButton*>("signInButton")->click();
    ASSERT_TRUE(waitUntil([&] { return route().startsWith("gate:"); }));
    // Both the login screen and MyApp's listener can open the gate. The extra time lets a late
    // second push arrive before the count is read.
    testing::spinFor(100);
    EXPECT_EQ(gatesOpened, 1);
}

TEST_F(MyAppTest, FailedSignInShowsTheMessageAndKeepsTheFields) {
    env.addUser("a@example.com", "Staff", {{"restaurantId", "r1"}});
    start();
    auto* page = qobject_cast<LoginPage*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(page);
    page->findChild<QLineEdit*>("emailField")->setText("a@example.com");
    // The account exists, so the sign-in fails on the password alone.
    page->findChild<QLineEdit*>("passwordField")->setText("nope-nope");
    page->findChild<QPushButton*>("signInButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !ui::MessageBar::currentMessage().isEmpty(); }));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Incorrect email or password.");
    EXPECT_EQ(page->findChild<QLineEdit*>("emailField")->text(), "a@example.com");
    EXPECT_EQ(route(), "login");
}

TEST_F(MyAppTest, SignInLayoutSwitchesAboveSevenHundredPixels) {
    start();
    auto* page = qobject_cast<LoginPage*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(page);
    // Narrow: the brand panel is a 210 px banner above the form; wide: a full-height panel.
    auto* brand = page->findChild<QWidget*>("brandPanel");
    ASSERT_TRUE(brand);
    // Exactly 700 is still the narrow layout, and 701 below is the first wide one. The page width
    // is awaited before the panel is measured, since the resize reaches child widgets through the
    // event loop.
    app->resize(700, 700);
    ASSERT_TRUE(waitUntil([&] { return page->width() == 700; }));
    EXPECT_TRUE(waitUntil([&] { return brand->height() == 210 && brand->width() == 700; }))
        << brand->width() << " x " << brand->height();
    app->resize(701, 700);
    ASSERT_TRUE(waitUntil([&] { return page->width() == 701; }));
    EXPECT_TRUE(waitUntil([&] {
        // Integer division makes the limit 350, so the panel may be at most 349 pixels wide.
        return brand->height() == page->height() && brand->width() < 701 / 2;
    })) << brand->width()
        << " x " << brand->height();
}

} // namespace
} // namespace velmora
