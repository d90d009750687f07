/*
 * Runs sign-out, profile lookup, password change and account creation against the services of a
 * core test environment. A test first builds the accounts and session it needs there, then calls
 * the code under test and checks the auth state, the stored documents or the open route. The
 * repository comes from the registry, while the auth service is a shared instance that one test
 * replaces for a while.
 */
#include "app/core/repositories/user_repository.h"

#include "app/core/services/device_session_service.h"
#include "app/core/services/device_session_settings.h"
#include "app/core/services/secondary_auth_service.h"
#include "app/core/testing/core_test_environment.h"
#include "platform/ui/navigator.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;

// The accounts service whose sign-out fails (e.g. the service cannot be reached).
class FailingSignOutAuth : public auth::AuthService {
public:
    explicit FailingSignOutAuth(std::shared_ptr<auth::AuthService> inner)
        : m_inner(std::move(inner)) {}
    std::optional<auth::User> currentUser() const override { return m_inner->currentUser(); }
    QCoro::Task<auth::User> signInWithEmailAndPassword(QString e, QString p) override {
        return m_inner->signInWithEmailAndPassword(e, p);
    }
    QCoro::Task<void> signOut() override {
        // The co_return below makes this a coroutine, so the error is kept in the task and
        // surfaces when signOut is awaited. Without it the throw would leave the call itself.
        throw auth::AuthError::fromCode(auth::AuthErrorCode::kNetworkRequestFailed);
        co_return;
    }
    QCoro::Task<auth::User> createUserWithEmailAndPassword(QString e, QString p) override {
        return m_inner->createUserWithEmailAndPassword(e, p);
    }
    QCoro::Task<void> reauthenticate(QString e, QString p) override {
        return m_inner->reauthenticate(e, p);
    }
    QCoro::Task<void> updatePassword(QString p) override { return m_inner->updatePassword(p); }
    QCoro::Task<void> sendPasswordResetEmail(QString e) override {
        return m_inner->sendPasswordResetEmail(e);
    }
    std::unique_ptr<auth::AuthService> secondaryInstance(const QString& n) override {
        return m_inner->secondaryInstance(n);
    }

private:
    std::shared_ptr<auth::AuthService> m_inner;
};

class UserRepositoryTest : public ::testing::Test {
protected:
    testing::CoreTestEnvironment env;
    UserRepository& users() { return ui::Registry::find<UserRepository>(); }
};

TEST_F(UserRepositoryTest, SignOutReleasesEverythingAndOpensSignIn) {
    env.addRestaurant("r1", "Home");
    const QString uid = env.addUser("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    env.signIn("staff@example.com");
    // The claim stores a session id on the device and in the user document. Without it sign-out
    // would have no id to release and the empty activeSessionId below would prove nothing.
    runTask(ui::Registry::find<DeviceSessionService>().claimNewSession(uid));
    // Fills the profile, so that its absence after sign-out is a real change.
    runTask(env.session().loadForCurrentUser());
    int menuResets = 0;
    RestaurantScopeHooks::instance().resetMenuCacheForLogout = [&] { ++menuResets; };

    runTask(users().signOut());
    EXPECT_FALSE(env.auth().currentUser());
    EXPECT_FALSE(env.session().profile.value());
    EXPECT_EQ(menuResets, 1);
    EXPECT_EQ(env.getDoc("users/" + uid).value("activeSessionId").toString(), "");
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "login");
    EXPECT_EQ(ui::Navigator::root().depth(), 1);
}

TEST_F(UserRepositoryTest, FailingAuthenticationSignOutStillEndsTheSessionHere) {
    const QString uid = env.addUser("staff@example.com", "Staff", {{"restaurantId", "r1"}});
    env.signIn("staff@example.com");
    runTask(ui::Registry::find<DeviceSessionService>().claimNewSession(uid));
    runTask(env.session().loadForCurrentUser());
    // Swapped in after the sign-in and the session load, so only the sign-out under test meets the
    // failure.
    auth::Auth::setInstance(std::make_shared<FailingSignOutAuth>(env.sharedAuth()));

    EXPECT_NO_THROW(runTask(users().signOut()));
    EXPECT_FALSE(env.session().profile.value());
    // The device's own id must go even though the auth service did not sign out.
    EXPECT_FALSE(DeviceSessionSettings::loadSessionId());
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "login");
    // The auth instance outlives the test body, so the environment's service is put back.
    auth::Auth::setInstance(env.sharedAuth());
}

TEST_F(UserRepositoryTest, ProfileAndRole) {
    const QString uid = env.addUser("admin@example.com", "Admin");
    EXPECT_EQ(runTask(users().getUserRole(uid)), "Admin");
    EXPECT_FALSE(runTask(users().getUserProfile("nobody")));
    EXPECT_FALSE(runTask(users().getUserRole("nobody")));
}

TEST_F(UserRepositoryTest, ChangePasswordRules) {
    // Turns the outcome into text: an empty string means the change succeeded, otherwise it is the
    // AppError message. Other exception types pass through and fail the test.
    auto message = [&](const QString& current, const QString& next) -> QString {
        try {
            runTask(users().changePassword(current, next));
            return {};
        } catch (const AppError& e) {
            return e.message();
        }
    };
    EXPECT_EQ(message("secret1", "newsecret"), "Not signed in.");
    env.addUser("staff@example.com", "Staff");
    env.signIn("staff@example.com");
    // These two calls differ from the accepted one below only by a space at one end of the new
    // password, so the space alone explains the refusal.
    EXPECT_EQ(message("secret1", " newsecret"), "Password must not begin or end with a space.");
    EXPECT_EQ(message("secret1", "newsecret "), "Password must not begin or end with a space.");
    EXPECT_EQ(message("secret1", "newsecret"), "");
    env.signOut();
    // Signing in again shows that the new password took effect, not just that the call returned
    // without an error.
    EXPECT_NO_THROW(env.signIn("staff@example.com", "newsecret"));
}

TEST_F(UserRepositoryTest, CreateUserKeepsTheCreatorSignedIn) {
    env.addUser("admin@example.com", "Admin");
    env.signIn("admin@example.com");
    // The address carries outer spaces. The later attempt without them is refused as a duplicate,
    // which shows that the account was stored under the trimmed address.
    const QString uid = runTask(SecondaryAuthService::createUser(" new@example.com ", "secret2"));
    EXPECT_FALSE(uid.isEmpty());
    // ASSERT stops the test here when nobody is signed in, because the next line dereferences the
    // optional.
    ASSERT_TRUE(env.auth().currentUser());
    EXPECT_EQ(env.auth().currentUser()->email, "admin@example.com");

    try {
        runTask(SecondaryAuthService::createUser("new@example.com", "secret2"));
        FAIL() << "a second account with the same e-mail was created";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "The email address is already in use by another account.");
    }
    // Outer spaces in a password are refused, not trimmed, and the lookup below shows that the
    // attempt leaves no account behind.
    EXPECT_THROW(runTask(SecondaryAuthService::createUser("other@example.com", " secret2")),
                 AppError);
    EXPECT_FALSE(env.auth().findAccount("other@example.com"));
    EXPECT_EQ(env.auth().currentUser()->email, "admin@example.com");
}

TEST_F(UserRepositoryTest, AccountWhoseUserDocumentFailsIsRemovedSoTheEMailCanBeUsedAgain) {
    env.addUser("admin@example.com", "Admin");
    env.signIn("admin@example.com");
    // Builds the profile callback in a failing or a working form. fail is captured by value
    // because the returned closure outlives this call. The captures live in the closure and not in
    // the coroutine frame, so the closure has to exist until its task ends.
    const auto writeDocument = [&](bool fail) {
        return [this, fail](QString uid) -> QCoro::Task<void> {
            if (fail) {
                throw AppError(QStringLiteral("Could not write the user."));
            }
            QCoro::Task<void> written =
                env.db().doc(QStringLiteral("users/") + uid).set({{"role", "Staff"}});
            co_await std::move(written);
        };
    };

    try {
        runTask(SecondaryAuthService::createUserWithProfile("new@example.com", "secret2",
                                                            writeDocument(true)));
        FAIL() << "the failed write was reported as success";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Could not write the user.");
    }
    // The callback needs the uid of a created account, so finding none here means the account was
    // removed again.
    EXPECT_FALSE(env.auth().findAccount("new@example.com"));
    EXPECT_EQ(env.auth().currentUser()->email, "admin@example.com");

    const QString uid = runTask(SecondaryAuthService::createUserWithProfile(
        " new@example.com ", "secret2", writeDocument(false)));
    EXPECT_EQ(env.getDoc("users/" + uid).value("role").toString(), "Staff");
    EXPECT_TRUE(env.auth().findAccount("new@example.com"));
    EXPECT_EQ(env.auth().currentUser()->email, "admin@example.com");

    // A creation that fails keeps the authentication service's message.
    try {
        runTask(SecondaryAuthService::createUserWithProfile("new@example.com", "secret2",
                                                            writeDocument(false)));
        FAIL() << "a second account with the same e-mail was created";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "The email address is already in use by another account.");
    }
}

} // namespace
} // namespace velmora
