/*
 * Opens the gate as the navigator's only route for different accounts and checks which screen it
 * ends on, with which message, and whether the device session was claimed. Most tests sign a user
 * in, let openGate() wait for the load to end and then inspect content(). The sign-out race holds
 * the store's reads instead, and the last test goes through the confirmation dialog of the blocked
 * screen.
 */
#include "app/features/authentication/views/auth_gate_view.h"

#include "app/core/services/device_session_service.h"
#include "app/core/services/device_session_settings.h"
#include "app/features/authentication/testing/auth_test_environment.h"
#include "app/features/authentication/views/blocked_access_view.h"
#include "app/features/shell/views/bottom_navigation_view.h"
#include "app/features/super_admin/views/super_admin_home_view.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::waitUntil;

class AuthGateTest : public ::testing::Test {
protected:
    testing::AuthTestEnvironment env;

    // Replaces all routes with a new gate and returns once it has routed, so content() can be read
    // at once. The factory captures the uid by value and so does not depend on the caller's
    // string.
    AuthGateView* openGate(const QString& uid) {
        ui::Navigator::root().replaceAll({"gate:" + uid, [uid] { return new AuthGateView(uid); }});
        auto* gate = qobject_cast<AuthGateView*>(ui::Navigator::root().currentWidget());
        EXPECT_TRUE(gate);
        EXPECT_TRUE(waitUntil([gate] { return !gate->isLoading(); }));
        return gate;
    }
    // Adds the account with its user document and signs it in; the returned uid is the one the
    // gate must be opened with, as a gate for any other user would not finish loading.
    QString signIn(const QString& email, const QString& role, docstore::Map fields) {
        const QString uid = env.addUser(email, role, std::move(fields));
        env.signIn(email);
        return uid;
    }
    DeviceSessionService& device() { return ui::Registry::find<DeviceSessionService>(); }
};

TEST_F(AuthGateTest, MissingUserDocumentIsBlockedAndStillWatched) {
    // Creates the account without a user document, so the session has no profile and the gate
    // takes the first branch of route(). The device watch starts before routing and does not
    // depend on a profile.
    const QString uid = env.createAccount("ghost@example.com");
    env.signIn("ghost@example.com");
    auto* gate = openGate(uid);
    auto* blocked = qobject_cast<BlockedAccessView*>(gate->content());
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->message(),
              "Your account is not set up. Contact Super Admin or Restaurant Admin.");
    EXPECT_FALSE(blocked->restaurantName());
    EXPECT_TRUE(device().isWatching());
}

TEST_F(AuthGateTest, SuperAdminsOpenTheConsoleUnlessDeactivated) {
    const QString root = signIn("root@example.com", "SuperAdmin", {});
    EXPECT_TRUE(qobject_cast<SuperAdminHomeView*>(openGate(root)->content()));

    // The first user has to be signed out before the second gate opens in the same environment.
    // The second account has the same role and differs only in the active field, which alone moves
    // it from the console to the blocked screen.
    env.signOut();
    const QString retired = signIn("retired@example.com", "SuperAdmin", {{"active", false}});
    auto* blocked = qobject_cast<BlockedAccessView*>(openGate(retired)->content());
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->message(),
              "Your account has been deactivated. Contact your restaurant admin.");
}

TEST_F(AuthGateTest, StaffOfDeactivatedRestaurantSeesItsName) {
    // The restaurant has to exist for its name to reach the blocked screen through the access
    // result.
    env.addRestaurant("r1", "Spice Route", /*deactivated=*/true);
    const QString uid = signIn("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    auto* blocked = qobject_cast<BlockedAccessView*>(openGate(uid)->content());
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->restaurantName(), "Spice Route");
    EXPECT_EQ(blocked->message(),
              "This restaurant has been deactivated. Please contact Super Admin.");
}

TEST_F(AuthGateTest, AllowedStaffGetTheShellAndTheirDeviceClaimed) {
    env.addRestaurant("r1", "Spice Route");
    const QString uid = signIn("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    EXPECT_TRUE(qobject_cast<BottomNavigationView*>(openGate(uid)->content()));
    EXPECT_TRUE(device().isWatching());
    const auto local = DeviceSessionSettings::loadSessionId();
    ASSERT_TRUE(local);
    EXPECT_EQ(env.getDoc("users/" + uid).value("activeSessionId").toString(), *local);
}

TEST_F(AuthGateTest, LoadEndingAfterSignOutClaimsNothing) {
    env.addRestaurant("r1", "Spice Route");
    const QString uid = signIn("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    // Installed after the setup, so that only reads made from here on can be held. openGate() is
    // not used, because it would wait for a load that is meant to hang.
    auto held = std::make_shared<testing::HeldStore>(env.db().store());
    docstore::Firestore::setInstance(held);
    held->holdReads(true);
    ui::Navigator::root().replaceAll({"gate:" + uid, [uid] { return new AuthGateView(uid); }});
    QPointer<AuthGateView> gate =
        qobject_cast<AuthGateView*>(ui::Navigator::root().currentWidget());
    // Makes sure the load is really suspended in a read before the user signs out; otherwise the
    // test could pass without meeting the race.
    ASSERT_TRUE(waitUntil([&] { return held->waitingReads() > 0; }));
    env.signOut();
    held->holdReads(false);
    // The expected outcome is that nothing happens, so there is no condition to wait for; the
    // released load gets 200 ms to show any effect.
    testing::spinFor(200);
    EXPECT_FALSE(device().isWatching());
    EXPECT_FALSE(DeviceSessionSettings::loadSessionId());
    EXPECT_FALSE(env.getDoc("users/" + uid).contains("activeSessionId"));
    EXPECT_FALSE(env.session().profile.value());
    // The gate still exists and is still loading, which shows that the late load did not call
    // route().
    ASSERT_TRUE(gate);
    EXPECT_TRUE(gate->isLoading());
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST_F(AuthGateTest, BlockedSignOutAsksFirstAndCancelKeepsTheUser) {
    env.addRestaurant("r1", "Spice Route", /*deactivated=*/true);
    const QString uid = signIn("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    auto* blocked = qobject_cast<BlockedAccessView*>(openGate(uid)->content());
    ASSERT_TRUE(blocked);
    // Looks the button up in the current widget on each call, because the second click opens a new
    // dialog. It gives nullptr when the button is missing, hence the assertions before each use.
    auto dialogButton = [](const char* name) -> QPushButton* {
        QWidget* dialog = ui::Navigator::root().currentWidget();
        return dialog ? dialog->findChild<QPushButton*>(name) : nullptr;
    };

    blocked->signOutButton()->click();
    ASSERT_TRUE(waitUntil([&] { return ui::Navigator::root().isDialogOpen(); }));
    QWidget* dialog = ui::Navigator::root().currentWidget();
    EXPECT_TRUE(dialog->findChild<QLabel*>() != nullptr);
    ASSERT_TRUE(dialogButton("cancelButton"));
    dialogButton("cancelButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !ui::Navigator::root().isDialogOpen(); }));
    // Leaves time for a sign-out that wrongly went ahead after the cancel to show itself.
    testing::spinFor(50);
    EXPECT_TRUE(env.auth().currentUser());

    blocked->signOutButton()->click();
    ASSERT_TRUE(waitUntil([&] { return ui::Navigator::root().isDialogOpen(); }));
    ASSERT_TRUE(dialogButton("confirmButton"));
    EXPECT_EQ(dialogButton("confirmButton")->text(), "Logout");
    dialogButton("confirmButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !env.auth().currentUser().has_value(); }));
    // Waited for separately, since the user can be gone before the login route is up.
    ASSERT_TRUE(waitUntil([] { return ui::Navigator::root().currentRouteName() == "login"; }));
}

} // namespace
} // namespace velmora
