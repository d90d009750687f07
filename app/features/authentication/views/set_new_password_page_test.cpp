/*
 * Tests the two steps of a password reset: finding the token in a list of arguments, and spending
 * it through the page. The page test runs against a test environment that issues the token
 * directly, so no mail is involved. Its steps build on each other: refused entries come first and
 * must leave the token usable, then one save succeeds, then a second page tries the spent token.
 */
#include "app/features/authentication/views/set_new_password_page.h"

#include "app/features/authentication/controllers/password_reset_controller.h"
#include "app/features/authentication/testing/auth_test_environment.h"
#include "platform/auth/auth_error.h"
#include "platform/testing/test_support.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;
using testing::waitUntil;

TEST(PasswordResetCodeTest, FirstResetLinkWithAUsableToken) {
    const QString token = QStringLiteral("AbCdEfGhIjKlMnOpQrStUv_-0123456789");
    // The unrelated argument in front is passed over rather than ending the search.
    EXPECT_EQ(passwordResetCode({"--x", "velmora://reset-password?token=" + token}), token);
    // Scheme and host match in any letter case, but the token must come back with its own case
    // unchanged.
    EXPECT_EQ(passwordResetCode({"VELMORA://Reset-Password?token=" + token}), token);
    EXPECT_EQ(passwordResetCode({"velmora://reveal-pdf?name=a.pdf"}), std::nullopt);
    EXPECT_EQ(passwordResetCode({"velmora://reset-password"}), std::nullopt);
    EXPECT_EQ(passwordResetCode({"velmora://reset-password?token=short"}), std::nullopt);
    // The value contains the whole usable token, so it is not refused for being short; the escaped
    // space, quote and semicolon before it are what rule it out.
    EXPECT_EQ(passwordResetCode({"velmora://reset-password?token=a%20b'c;DROP" + token}),
              std::nullopt);
}

// The page redeems the mailed link's token: the rules of sign-up first, then once only; the
// account's session on this device ends.
TEST(SetNewPasswordPageTest, RedeemsTheLinkOnceWithTheSignUpRules) {
    // Declared before the pages so that it is destroyed after them: they are stack objects
    // parented to env.host, and a parent that went first would try to delete them.
    testing::AuthTestEnvironment env;
    const QString uid = env.createAccount(QStringLiteral("ana@example.com"));
    env.signIn(QStringLiteral("ana@example.com"));
    const QString token = QString::fromLatin1(env.auth().issuePasswordResetToken(uid).value());

    SetNewPasswordPage page(token, env.host.get());
    page.show();
    // Every row breaks one rule; the last pairs two passwords that would each pass alone, so only
    // the comparison can refuse it.
    const struct {
        const char* password;
        const char* confirm;
        const char* message;
    } refused[] = {
        {"", "", "Please enter a new password."},
        {"abc", "abc", "Password must be at least 6 characters."},
        {" fresh-pass ", " fresh-pass ", "Password must not begin or end with a space."},
        {"fresh-pass-1", "fresh-pass-2", "The two passwords do not match."},
    };
    for (const auto& c : refused) {
        page.submit(QString::fromUtf8(c.password), QString::fromUtf8(c.confirm));
        ASSERT_TRUE(waitUntil([&] { return !page.messageText().isEmpty(); }));
        EXPECT_EQ(page.messageText(), QString::fromUtf8(c.message));
        EXPECT_FALSE(page.isDone());
    }

    page.submit(QStringLiteral("fresh-pass-1"), QStringLiteral("fresh-pass-1"));
    ASSERT_TRUE(waitUntil([&] { return page.isDone(); }, 10000));
    EXPECT_EQ(page.messageText(),
              QStringLiteral("Your password has been changed. Sign in with your new password."));
    // The account was signed in before the page opened, so an absent user here shows that the
    // reset ended that session.
    EXPECT_FALSE(env.auth().currentUser().has_value());
    EXPECT_NO_THROW(env.signIn(QStringLiteral("ana@example.com"), QStringLiteral("fresh-pass-1")));
    auto* close = page.findChild<QPushButton*>(QStringLiteral("closeResetButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Sign In"));

    // The same link a second time.
    SetNewPasswordPage again(token, env.host.get());
    // A password that meets the rules, so the refusal can only come from redeeming the token
    // again.
    again.submit(QStringLiteral("fresh-pass-2"), QStringLiteral("fresh-pass-2"));
    ASSERT_TRUE(waitUntil([&] { return !again.messageText().isEmpty(); }, 10000));
    EXPECT_EQ(again.messageText(),
              auth::AuthError::fromCode(auth::AuthErrorCode::kInvalidActionCode).message());
    EXPECT_FALSE(again.isDone());
}

} // namespace
} // namespace velmora
