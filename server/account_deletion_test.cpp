// Taking back an account that its creator could not complete: who may, and which accounts.

#include "platform/auth/auth_error.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_fixture.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using testing::connectClient;
using testing::InProcessServer;
using velmora::testing::runTask;

const QString kPassword = QStringLiteral("Pass-word-1");

QString codeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const auth::AuthError& e) {
        return e.code();
    }
    return QStringLiteral("<none>");
}

TEST(ServerAccountDeletion, OnlyACreatorCanTakeBackANewAccountThatHasNoUserDocument) {
    InProcessServer server;
    const QString adminUid = server.createAccount("admin@example.com", kPassword);
    const QString staffUid = server.createAccount("staff@example.com", kPassword);
    server.seed("restaurants/A", {{"name", "A"}});
    server.seed("users/" + adminUid, {{"role", "Admin"}, {"restaurantId", "A"}});
    server.seed("users/" + staffUid, {{"role", "Staff"}, {"restaurantId", "A"}});
    auto admin = connectClient(server.url(), "admin@example.com", kPassword);
    auto staff = connectClient(server.url(), "staff@example.com", kPassword);

    // A staff member cannot delete even an account without a document.
    auto byStaff = staff.auth->secondaryInstance("ByStaff");
    server.createAccount("orphan@example.com", kPassword);
    runTask(byStaff->signInWithEmailAndPassword("orphan@example.com", kPassword));
    EXPECT_EQ(codeOf([&] { runTask(byStaff->deleteCurrentUser()); }), "permission-denied");

    // An admin cannot delete an account in use (it has a users document).
    auto used = admin.auth->secondaryInstance("Used");
    runTask(used->signInWithEmailAndPassword("staff@example.com", kPassword));
    EXPECT_EQ(codeOf([&] { runTask(used->deleteCurrentUser()); }), "permission-denied");
    auto check = admin.auth->secondaryInstance("Check");
    EXPECT_EQ(runTask(check->signInWithEmailAndPassword("staff@example.com", kPassword)).uid,
              staffUid);

    // An admin takes back the account without a document; its address is free again.
    auto orphan = admin.auth->secondaryInstance("Orphan");
    runTask(orphan->signInWithEmailAndPassword("orphan@example.com", kPassword));
    runTask(orphan->deleteCurrentUser());
    EXPECT_FALSE(orphan->currentUser());
    EXPECT_EQ(codeOf([&] {
                  runTask(check->signInWithEmailAndPassword("orphan@example.com", kPassword));
              }),
              QString::fromLatin1(auth::AuthErrorCode::kInvalidCredential));
    EXPECT_FALSE(runTask(admin.auth->createAccount("orphan@example.com", kPassword)).isEmpty());
    EXPECT_EQ(admin.auth->currentUser()->uid, adminUid);
}

} // namespace
} // namespace velmora::server
