// One account on two processes over one store file: the second sign-in forces the first out.
// The second "device" is this test program started again with the child test selected.

#include "app/application/my_app.h"
#include "app/core/bindings/core_binding.h"
#include "app/core/services/device_session_settings.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/authentication/bindings/auth_binding.h"
#include "app/features/authentication/controllers/login_controller.h"
#include "app/features/authentication/views/auth_gate_view.h"
#include "app/features/authentication/views/login_page.h"
#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/navigator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;
using testing::waitUntil;

// The text of the sign-in screen's notice of why this device was signed out, where one is shown.
QString shownSessionNotice() {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (label && label->objectName() == QLatin1String("sessionNotice") && label->isVisible()) {
            return label->text();
        }
    }
    return {};
}

constexpr auto kChildDbVariable = "VELMORA_SECOND_DEVICE_DB";
constexpr auto kChildSettingsVariable = "VELMORA_SECOND_DEVICE_SETTINGS";
const QString kEmail = QStringLiteral("staff@example.com");
const QString kPassword = QStringLiteral("secret1");

// The second device: signs the same account in on the shared store, then exits.
TEST(TwoDeviceChild, SignsInAsSecondDevice) {
    const QString db = qEnvironmentVariable(kChildDbVariable);
    if (db.isEmpty()) {
        GTEST_SKIP() << "runs only as the second device of TwoDeviceTest";
    }
    ui::Registry::resetForTesting();
    settings::SettingsStore::setLocationForTesting(qEnvironmentVariable(kChildSettingsVariable));
    auto store = docstore::LocalStore::open(db);
    docstore::Firestore::setInstance(store);
    auth::LocalAuthOptions options;
    options.databasePath = db;
    options.sessionStore = std::make_shared<auth::MemorySessionStore>();
    auth::Auth::setInstance(std::make_shared<auth::LocalAuth>(options));
    CoreBinding::dependencies();
    AuthBinding::dependencies();
    auto& controller = ui::Registry::find<LoginController>();
    controller.emailController().setText(kEmail);
    controller.passwordController().setText(kPassword);
    EXPECT_EQ(runTask(controller.login()), std::nullopt);
    ui::Registry::resetForTesting();
    auth::Auth::setInstance(nullptr);
    docstore::Firestore::setInstance(nullptr);
}

TEST(TwoDeviceTest, SecondSignInForcesTheFirstOutOnceWithTheMessage) {
    if (!qEnvironmentVariableIsEmpty(kChildDbVariable)) {
        GTEST_SKIP() << "this process is the second device";
    }
    testing::CoreTestEnvironment env(/*runCoreBinding=*/false);
    env.addRestaurant("r1", "Spice Route");
    const QString uid = env.addUser(kEmail, "Staff", {{"restaurantId", "r1"}});
    auto app = std::make_unique<MyApp>();
    app->resize(1000, 700);
    app->show();

    // First device: signs in through the sign-in screen and reaches the shell.
    auto* page = qobject_cast<LoginPage*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(page);
    page->findChild<QLineEdit*>("emailField")->setText(kEmail);
    page->findChild<QLineEdit*>("passwordField")->setText(kPassword);
    page->findChild<QPushButton*>("signInButton")->click();
    ASSERT_TRUE(
        waitUntil([] { return ui::Navigator::root().currentRouteName().startsWith("gate:"); }));
    auto* gate = qobject_cast<AuthGateView*>(ui::Navigator::root().currentWidget());
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil([gate] { return !gate->isLoading(); }));
    const auto firstId = DeviceSessionSettings::loadSessionId();
    ASSERT_TRUE(firstId);

    int loginPagesOpened = 0;
    QObject::connect(&ui::Navigator::root(), &ui::Navigator::routePushed, app.get(), [&] {
        if (ui::Navigator::root().currentRouteName() == "login") {
            ++loginPagesOpened;
        }
    });

    // Second device.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildDbVariable, env.databasePath());
    environment.insert(kChildSettingsVariable, env.dir() + "/second-device.ini");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=TwoDeviceChild.SignsInAsSecondDevice"});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Keep this process's event loop running while the child works: its listeners follow
    // the store file.
    ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    ASSERT_TRUE(
        waitUntil([] { return ui::Navigator::root().currentRouteName() == "login"; }, 10000));
    ASSERT_TRUE(waitUntil([] {
        return shownSessionNotice() ==
               "This account has been logged in from another device. Please sign in again.";
    }));
    EXPECT_FALSE(env.auth().currentUser());
    EXPECT_FALSE(DeviceSessionSettings::loadSessionId());
    const QString remote = env.getDoc("users/" + uid).value("activeSessionId").toString();
    EXPECT_FALSE(remote.isEmpty());
    EXPECT_NE(remote, *firstId);

    testing::spinFor(300);
    EXPECT_EQ(loginPagesOpened, 1);

    // The message is shown once: a later sign-in screen does not repeat it.
    ui::Navigator::root().replaceAll({"login", [] { return new LoginPage(); }});
    testing::spinFor(200);
    EXPECT_TRUE(shownSessionNotice().isEmpty());

    ui::Navigator::root().clear();
    app.reset();
}

} // namespace
} // namespace velmora
