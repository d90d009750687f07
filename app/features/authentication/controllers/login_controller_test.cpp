/*
 * Drives the login controller through its two text fields and checks both the returned text and
 * the state left behind: the signed-in user, the loading flag, and the session id in the local
 * settings and the user document. A nullopt result means success, and any text is the message to
 * show. The remember-me settings are tested at the end on a settings store of their own, without
 * the sign-in environment.
 */
#include "app/features/authentication/controllers/login_controller.h"

#include "app/core/services/device_session_settings.h"
#include "app/features/authentication/services/login_remember_me_settings.h"
#include "app/features/authentication/testing/auth_test_environment.h"
#include "platform/settings/testing/scoped_test_settings.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;

class LoginControllerTest : public ::testing::Test {
protected:
    testing::AuthTestEnvironment env;
    QString uid;

    void SetUp() override {
        uid = env.addUser("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    }
    LoginController& controller() { return ui::Registry::find<LoginController>(); }
    // Fills the fields and starts the sign-in through separate registry lookups, so find() has to
    // return the same controller each time.
    std::optional<QString> login(const QString& email, const QString& password) {
        controller().emailController().setText(email);
        controller().passwordController().setText(password);
        return runTask(controller().login());
    }
};

TEST_F(LoginControllerTest, BlankFieldsAreRefusedWithoutARequest) {
    // Records every change of isLoading. The list is still empty after both calls, which shows
    // that a blank field ends login() before the flag is touched.
    std::vector<bool> loading;
    auto sub = controller().isLoading.listen([&](bool v) { loading.push_back(v); });
    EXPECT_EQ(login("   ", "secret1"), "Please enter email and password.");
    EXPECT_EQ(login("staff@example.com", "  "), "Please enter email and password.");
    EXPECT_TRUE(loading.empty());
    EXPECT_FALSE(env.auth().currentUser());
}

TEST_F(LoginControllerTest, TrimmedCredentialsSignInAndClaimTheDevice) {
    EXPECT_EQ(login("  staff@example.com ", " secret1 "), std::nullopt);
    ASSERT_TRUE(env.auth().currentUser());
    EXPECT_EQ(env.auth().currentUser()->uid, uid);
    const auto local = DeviceSessionSettings::loadSessionId();
    ASSERT_TRUE(local);
    // The claim has two halves that must agree: the id kept on this device and the one in the user
    // document.
    EXPECT_EQ(env.getDoc("users/" + uid).value("activeSessionId").toString(), *local);
    EXPECT_FALSE(controller().isLoading.value());
}

TEST_F(LoginControllerTest, ServiceErrorsShowTheirOwnMessage) {
    EXPECT_EQ(login("staff@example.com", "wrong-password"), "Incorrect email or password.");
    EXPECT_FALSE(env.auth().currentUser());
    EXPECT_FALSE(controller().isLoading.value());
}

TEST_F(LoginControllerTest, FailedDeviceClaimSignsBackOut) {
    // Swapped in after SetUp has added the user, so only commits made from here on fail. The store
    // throws its text with an "Exception: " prefix, and the expected message is the same text
    // without it.
    docstore::Firestore::setInstance(
        std::make_shared<testing::FailingCommitStore>(env.db().store()));
    EXPECT_EQ(login("staff@example.com", "secret1"), "The store cannot be reached.");
    EXPECT_FALSE(env.auth().currentUser());
    EXPECT_FALSE(controller().isLoading.value());
}

TEST(LoginRememberMeSettingsTest, RemembersOnlyTheTrimmedEmail) {
    settings::testing::ScopedTestSettings scoped;
    auto& store = scoped.store();
    // Plants a password under the old key, to show that load() alone deletes it.
    store.setString(LoginRememberMeSettings::kSavedPasswordKey, "old-secret");
    auto loaded = runTask(LoginRememberMeSettings::load());
    EXPECT_FALSE(loaded.rememberMe);
    EXPECT_FALSE(loaded.email);
    EXPECT_FALSE(store.containsKey(LoginRememberMeSettings::kSavedPasswordKey));

    runTask(LoginRememberMeSettings::save(" manager@example.com ", true));
    loaded = runTask(LoginRememberMeSettings::load());
    EXPECT_TRUE(loaded.rememberMe);
    EXPECT_EQ(loaded.email, "manager@example.com");

    runTask(LoginRememberMeSettings::save("manager@example.com", false));
    loaded = runTask(LoginRememberMeSettings::load());
    EXPECT_FALSE(loaded.rememberMe);
    EXPECT_FALSE(loaded.email);
    // Looks through every key left in the store, so a password saved under some other name
    // containing "password" would be caught too.
    for (const QString& key : store.keys()) {
        EXPECT_FALSE(key.contains("password")) << key.toStdString();
    }
}

} // namespace
} // namespace velmora
