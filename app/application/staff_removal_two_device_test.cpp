// An admin's device and a staff member's device on one store file: the admin creates the staff
// account, the staff member signs in on their own device, and when the admin asks for a password
// reset and then removes them, the staff member's device leaves for the blocked screen at once.
// The admin's device is this test program started again with the child test selected.

#include "app/application/my_app.h"
#include "app/core/bindings/core_binding.h"
#include "app/core/services/restaurant_session.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/authentication/views/auth_gate_view.h"
#include "app/features/authentication/views/blocked_access_view.h"
#include "app/features/authentication/views/login_page.h"
#include "app/features/settings/controllers/staff_controller.h"
#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/navigator.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;
using testing::waitUntil;

// The database variable also tells the two roles apart: the child test skips when it is empty, and
// the parent tests skip when it is set.
constexpr auto kChildDbVariable = "VELMORA_ADMIN_DEVICE_DB";
constexpr auto kChildStepVariable = "VELMORA_ADMIN_DEVICE_STEP";
const QString kAdminEmail = QStringLiteral("asha@example.com");
const QString kStaffEmail = QStringLiteral("ravi@example.com");
// Has to equal the password that env.addUser gives its accounts, because the tests pass none
// there. The account created by the admin's device uses kStaffPassword instead.
const QString kPassword = QStringLiteral("secret1");
const QString kStaffPassword = QStringLiteral("ravi-pass-7");

// The admin's device: signs in and creates the staff account, or asks for its password reset and
// removes it.
TEST(AdminDeviceChild, ManagesTheStaffAccount) {
    const QString db = qEnvironmentVariable(kChildDbVariable);
    if (db.isEmpty()) {
        GTEST_SKIP() << "runs only as the admin's device of StaffRemovalTwoDeviceTest";
    }
    // This process has no CoreTestEnvironment, so the test sets up the registry, store and
    // accounts by hand.
    ui::Registry::resetForTesting();
    auto store = docstore::LocalStore::open(db);
    docstore::Firestore::setInstance(store);
    auth::LocalAuthOptions options;
    options.databasePath = db;
    // A session store of its own keeps the admin's sign-in apart from the session of the staff
    // member's device.
    options.sessionStore = std::make_shared<auth::MemorySessionStore>();
    auto accounts = std::make_shared<auth::LocalAuth>(options);
    auth::Auth::setInstance(accounts);
    // Runs after the store and account instances are set, because it constructs
    // DeviceSessionService immediately.
    CoreBinding::dependencies();
    const auth::User admin = runTask(accounts->signInWithEmailAndPassword(kAdminEmail, kPassword));
    const auto adminDoc = runTask(docstore::Firestore(store).doc("users/" + admin.uid).get());
    // Signing in directly on the accounts object opens no gate, so the admin's profile is read
    // from the users document and put into the session before the controller is used.
    ui::Registry::find<RestaurantSession>().profile.set(
        UserProfile::fromFirestore(adminDoc.data(), admin.uid));
    StaffRepository repository;
    StaffController controller(repository);
    // Every step other than "create" takes the removal branch. In both branches nullopt means that
    // the controller reported no error.
    if (qEnvironmentVariable(kChildStepVariable) == QLatin1String("create")) {
        EXPECT_EQ(runTask(controller.createStaff(kStaffEmail, "Ravi Kumar", kStaffPassword)),
                  std::nullopt);
    } else {
        // The account was created by an earlier child process and its id is not handed over, so it
        // is looked up by email.
        const auto staff = runTask(docstore::Firestore(store)
                                       .collection("users")
                                       .where("email", docstore::Op::equal, kStaffEmail)
                                       .get());
        // Stops the test before docs()[0] is read from an empty result, and also catches a
        // duplicate account.
        ASSERT_EQ(staff.docs().size(), 1);
        const StaffMember member =
            StaffMember::fromFirestore(staff.docs()[0].data(), staff.docs()[0].id());
        // The reset is requested while the account still exists. The parent test later expects
        // exactly one message from it.
        EXPECT_EQ(runTask(controller.sendPasswordResetEmail(member)), std::nullopt);
        EXPECT_EQ(runTask(controller.deleteStaff(member)), std::nullopt);
    }
    runTask(accounts->signOut());
    // The registry is emptied first, so its services are destroyed while the account and store
    // instances are still set.
    ui::Registry::resetForTesting();
    auth::Auth::setInstance(nullptr);
    docstore::Firestore::setInstance(nullptr);
}

// Runs the admin's device for one step and waits for it, keeping this event loop running.
void runAdminDevice(const QString& db, const QString& step) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added on top of the inherited environment. Setting the database path is what makes the new
    // process act as the admin's device.
    environment.insert(kChildDbVariable, db);
    environment.insert(kChildStepVariable, step);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    // The same executable is started again, and the filter limits it to the one child test.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=AdminDeviceChild.ManagesTheStaffAccount"});
    // A failed ASSERT here only leaves this helper, so callers check HasFatalFailure afterwards to
    // stop as well.
    ASSERT_TRUE(child.waitForStarted(10000));
    // Polls the state instead of calling waitForFinished, which would block this thread and hold
    // up the app's store listeners while the child works.
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    // A failed expectation in the child gives a non-zero exit code, and the child's output is then
    // attached to this failure. A crash is caught by the exit status check before it.
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST(StaffRemovalTwoDeviceTest, ARemovedStaffMembersDeviceLeavesAtOnce) {
    // Keeps the admin's device from starting further child processes if this test is selected
    // there.
    if (!qEnvironmentVariableIsEmpty(kChildDbVariable)) {
        GTEST_SKIP() << "this process is the admin's device";
    }
    testing::CoreTestEnvironment env(/*runCoreBinding=*/false);
    env.addRestaurant("r1", "Spice Route");
    env.addUser(kAdminEmail, "Admin", {{"name", "Asha"}, {"restaurantId", "r1"}});

    // The account is created before MyApp exists, so the first screen the app shows is the
    // ordinary login screen.
    runAdminDevice(env.databasePath(), "create");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // The staff member signs in on their own device and reaches the shell.
    auto app = std::make_unique<MyApp>();
    app->resize(1000, 700);
    app->show();
    auto* page = qobject_cast<LoginPage*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(page);
    page->findChild<QLineEdit*>("emailField")->setText(kStaffEmail);
    page->findChild<QLineEdit*>("passwordField")->setText(kStaffPassword);
    page->findChild<QPushButton*>("signInButton")->click();
    ASSERT_TRUE(waitUntil(
        [] { return ui::Navigator::root().currentRouteName().startsWith("gate:"); }, 10000));
    auto* gate = qobject_cast<AuthGateView*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil([gate] { return !gate->isLoading(); }, 10000));
    // Establishes the starting point: the blocked screen seen later can only come from the
    // removal.
    ASSERT_FALSE(qobject_cast<BlockedAccessView*>(gate->content()));
    // A page opened from the shell closes with it.
    ui::Navigator::root().push({"somePage", [] { return new QWidget; }});

    // The gate pointer stays in use across this step. The removal is expected to swap the gate's
    // content, not the gate itself.
    runAdminDevice(env.databasePath(), "remove");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The child process sent the message, yet it is read through this process's accounts object,
    // so the outbox has to be shared through the store file.
    EXPECT_EQ(env.auth().outbox().size(), 1);

    // Within two seconds of the removal.
    ASSERT_TRUE(waitUntil(
        [gate] { return qobject_cast<BlockedAccessView*>(gate->content()) != nullptr; }, 2000));
    auto* blocked = qobject_cast<BlockedAccessView*>(gate->content());
    EXPECT_EQ(blocked->message(),
              "Your account has been deactivated. Contact your restaurant admin.");
    // somePage was pushed above the gate, so finding the gate on top proves that the page was
    // closed.
    EXPECT_EQ(ui::Navigator::root().currentWidget(), gate);

    // The screens go before the app that hosts them, and both go before env, which is destroyed at
    // the end of the test.
    ui::Navigator::root().clear();
    app.reset();
}

// Needs no child process: a second store object in this process plays the other device, and the
// staff account is added directly with the default password.
TEST(StaffRemovalTwoDeviceTest, ADeactivatedRestaurantSendsItsStaffToTheBlockedScreen) {
    if (!qEnvironmentVariableIsEmpty(kChildDbVariable)) {
        GTEST_SKIP() << "this process is the admin's device";
    }
    testing::CoreTestEnvironment env(/*runCoreBinding=*/false);
    env.addRestaurant("r1", "Spice Route");
    env.addUser(kStaffEmail, "Staff", {{"name", "Ravi"}, {"restaurantId", "r1"}});
    auto app = std::make_unique<MyApp>();
    app->resize(1000, 700);
    app->show();
    auto* page = qobject_cast<LoginPage*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(page);
    page->findChild<QLineEdit*>("emailField")->setText(kStaffEmail);
    page->findChild<QLineEdit*>("passwordField")->setText(kPassword);
    page->findChild<QPushButton*>("signInButton")->click();
    ASSERT_TRUE(waitUntil(
        [] { return ui::Navigator::root().currentRouteName().startsWith("gate:"); }, 10000));
    auto* gate = qobject_cast<AuthGateView*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil([gate] { return !gate->isLoading(); }, 10000));
    ASSERT_FALSE(qobject_cast<BlockedAccessView*>(gate->content()));

    // Another device (a second store on the same file) deactivates the restaurant.
    auto other = docstore::LocalStore::open(env.databasePath());
    // The write goes around the app's own store object, so the app can learn of it only by
    // following the shared file.
    runTask(docstore::Firestore(other).doc("restaurants/r1").update({{"status", "deactivated"}}));
    ASSERT_TRUE(waitUntil(
        [gate] { return qobject_cast<BlockedAccessView*>(gate->content()) != nullptr; }, 2000));
    auto* blocked = qobject_cast<BlockedAccessView*>(gate->content());
    EXPECT_EQ(blocked->message(),
              "This restaurant has been deactivated. Please contact Super Admin.");
    // The name has to come from the r1 document added at the start, since the update changes only
    // its status.
    EXPECT_EQ(blocked->restaurantName(), "Spice Route");

    ui::Navigator::root().clear();
    app.reset();
}

} // namespace
} // namespace velmora
