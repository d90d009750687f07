/*
 * Exercises AdminOperations on a real SQLite file in a temporary directory. The tests drive the
 * coroutine operations to their end with runTask, then read the written documents back through the
 * same AdminOperations. Accounts are checked from the other side: a second LocalAuth, opened on
 * the same file, signs in with the passwords the operations returned or were given. This way the
 * tests check what was stored, not just what was reported.
 */
#include "tools/admin/admin_operations.h"

#include "platform/auth/local_auth.h"
#include "platform/testing/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::admin {
namespace {

using docstore::Map;
using docstore::Source;
using velmora::testing::runTask;

// Gives the code of the AuthError the call raises, or a null string when it returns normally. An
// exception of another type isn't caught here and fails the test.
QString codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const auth::AuthError& error) {
        return error.code();
    }
    return {};
}

// GoogleTest builds a new fixture for each test, so every test gets its own directory and starts
// without a database file.
class AdminOperationsTest : public ::testing::Test {
protected:
    QString databasePath() const { return m_dir.filePath(QStringLiteral("velmora.db")); }

    // A fresh sign-in instance, as the application would open it.
    std::unique_ptr<auth::LocalAuth> openAuth() {
        // Only the path is set; the other options keep their defaults.
        auth::LocalAuthOptions options;
        options.databasePath = databasePath();
        return std::make_unique<auth::LocalAuth>(options);
    }

    Map document(AdminOperations& ops, const QString& path) {
        return runTask(ops.firestore().doc(path).get(Source::server)).data();
    }

    // Deletes the directory and the database in it when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(AdminOperationsTest, SeedDemoWritesTheApplicationsLayoutOnce) {
    AdminOperations ops(databasePath());
    const DemoSeedResult seeded = runTask(ops.seedDemo());
    ASSERT_TRUE(seeded.created);
    // Has to be an ASSERT: accounts[0] is read further down and must exist.
    ASSERT_EQ(seeded.accounts.size(), 2);
    const QString rid = seeded.restaurantId;

    const Map restaurant = document(ops, QStringLiteral("restaurants/") + rid);
    EXPECT_EQ(restaurant.value("name").toString(), seeded.restaurantName);
    EXPECT_EQ(restaurant.value("status").toString(), QStringLiteral("active"));
    EXPECT_TRUE(restaurant.value("createdAt").isTimestamp());
    EXPECT_TRUE(restaurant.value("cgstPercentage").isNumber());

    for (const DemoAccount& account : seeded.accounts) {
        SCOPED_TRACE(account.role.toStdString());
        const Map user = document(ops, QStringLiteral("users/") + account.uid);
        EXPECT_EQ(user.value("role").toString(), account.role);
        EXPECT_EQ(user.value("email").toString(), account.email);
        EXPECT_EQ(user.value("restaurantId").toString(), rid);
        EXPECT_EQ(user.value("active"), docstore::Value(true));
        EXPECT_TRUE(user.value("allowMarkAsDelivered").isBool());
        EXPECT_TRUE(user.value("createdAt").isTimestamp());
        // The printed password signs in.
        auto auth = openAuth();
        // The uid returned by the sign-in must be the id of the users document read above, which
        // ties the account to its profile.
        EXPECT_EQ(runTask(auth->signInWithEmailAndPassword(account.email, account.password)).uid,
                  account.uid);
    }
    // Relies on the order of the list: the admin comes first, the staff member second.
    const DemoAccount& admin = seeded.accounts[0];
    EXPECT_EQ(document(ops, QStringLiteral("users/") + admin.uid).value("restaurantRoles").toMap(),
              (Map{{rid, QStringLiteral("Admin")}}));
    EXPECT_EQ(restaurant.value("adminEmail").toString(), admin.email);

    // The menu: categories with their items, and the revision document.
    const auto menus = runTask(ops.firestore()
                                   .collection(QStringLiteral("restaurants/%1/menus").arg(rid))
                                   .get(Source::server));
    // Counted from the stored documents, then compared with the counts seedDemo reported.
    int categories = 0;
    int items = 0;
    QSet<QString> priceTypes;
    for (const auto& category : menus.docs()) {
        // The revision document lives in the same collection as the categories. It must be skipped
        // before counting, or categories would come out one too high and the name check would run
        // on it.
        if (category.id() == QLatin1String("_meta")) {
            EXPECT_EQ(category.get("menuRevision"), docstore::Value(1));
            continue;
        }
        ++categories;
        EXPECT_FALSE(category.get("name").toString().isEmpty());
        EXPECT_TRUE(category.get("sortOrder").isInt());
        const auto categoryItems =
            runTask(category.reference().collection(QStringLiteral("items")).get(Source::server));
        for (const auto& item : categoryItems.docs()) {
            ++items;
            priceTypes.insert(item.get("priceType").toString());
            EXPECT_EQ(item.get("inStock"), docstore::Value(true));
            EXPECT_TRUE(item.get("price").isDouble());
            // A half_full item repeats its full price in price, so the two fields must agree.
            if (item.get("priceType").toString() == QLatin1String("half_full")) {
                EXPECT_EQ(item.get("price"), item.get("fullPrice"));
            }
            if (item.get("priceType").toString() == QLatin1String("variants")) {
                const auto variants = item.get("variants").toArray();
                // Stops the test before variants[0] is read from an empty list.
                ASSERT_FALSE(variants.isEmpty());
                // A variant's name begins with the name of its item.
                EXPECT_TRUE(variants[0]["name"].toString().startsWith(item.get("name").toString()));
            }
        }
    }
    EXPECT_EQ(categories, seeded.categoryCount);
    EXPECT_EQ(items, seeded.itemCount);
    // Set equality works both ways: each of the three price types occurs in the demo menu, and no
    // other type does.
    EXPECT_EQ(priceTypes, (QSet<QString>{"single", "half_full", "variants"}));

    // A second run changes nothing: the first passwords still work, the revision stays.
    AdminOperations again(databasePath());
    // The first AdminOperations is still in scope, so two instances in one process have the same
    // file open here.
    const DemoSeedResult second = runTask(again.seedDemo());
    EXPECT_FALSE(second.created);
    EXPECT_TRUE(second.accounts.isEmpty());
    EXPECT_EQ(document(again, QStringLiteral("restaurants/%1/menus/_meta").arg(rid))
                  .value("menuRevision"),
              docstore::Value(1));
    auto auth = openAuth();
    // Had the second run set new passwords, the one printed by the first run would be refused
    // here.
    EXPECT_NO_THROW(runTask(auth->signInWithEmailAndPassword(admin.email, admin.password)));
}

TEST_F(AdminOperationsTest, SeedDemoReusesAccountsLeftByAnInterruptedRun) {
    AdminOperations ops(databasePath());
    // Sets up the state of a run that stopped early: the admin's account exists, but the demo
    // restaurant doesn't.
    const QString leftUid = runTask(ops.auth().createAccount(
        QStringLiteral("admin@demo.velmora.example"), QStringLiteral("forgotten-1")));
    const DemoSeedResult seeded = runTask(ops.seedDemo());
    ASSERT_TRUE(seeded.created);
    // The existing account is kept under its old uid instead of being replaced.
    EXPECT_EQ(seeded.accounts[0].uid, leftUid);
    auto auth = openAuth();
    // The password in the result is the one that works now, although the account was made with
    // another.
    EXPECT_NO_THROW(runTask(
        auth->signInWithEmailAndPassword(seeded.accounts[0].email, seeded.accounts[0].password)));
}

TEST_F(AdminOperationsTest, CreateSuperAdminMakesTheAccountAndItsProfile) {
    AdminOperations ops(databasePath());
    // The blanks around the address and the name are deliberate: the checks below expect both
    // trimmed, with the capitals of the address kept in the profile.
    const QString uid =
        runTask(ops.createSuperAdmin(QStringLiteral(" Owner@Example.com "),
                                     QStringLiteral("owner-pass-1"), QStringLiteral(" Owner ")));
    const Map user = document(ops, QStringLiteral("users/") + uid);
    EXPECT_EQ(user.value("role").toString(), QStringLiteral("SuperAdmin"));
    EXPECT_EQ(user.value("email").toString(), QStringLiteral("Owner@Example.com"));
    EXPECT_EQ(user.value("name").toString(), QStringLiteral("Owner"));
    EXPECT_EQ(user.value("active"), docstore::Value(true));
    // A super admin belongs to no single restaurant, so the field must be absent, not just empty.
    EXPECT_FALSE(user.contains("restaurantId"));

    // The same address in lower case must collide with the account made above, so addresses are
    // compared without regard to case.
    EXPECT_EQ(codeOf([&] {
                  runTask(ops.createSuperAdmin(QStringLiteral("owner@example.com"),
                                               QStringLiteral("other-pass-1"), {}));
              }),
              QLatin1String(auth::AuthErrorCode::kEmailAlreadyInUse));
    // A password with blanks at its ends is refused, not trimmed.
    EXPECT_EQ(codeOf([&] {
                  runTask(ops.createSuperAdmin(QStringLiteral("second@example.com"),
                                               QStringLiteral(" padded-1 "), {}));
              }),
              QLatin1String(auth::AuthErrorCode::kInvalidPassword));
    // The refusal must come before anything is stored: no account may remain for the address.
    EXPECT_FALSE(ops.auth().findAccount(QStringLiteral("second@example.com")).has_value());

    // A third spelling of the address still finds the account.
    runTask(ops.resetPassword(QStringLiteral("OWNER@example.com"), QStringLiteral("owner-pass-2")));
    auto auth = openAuth();
    // The uid is unchanged after the reset, so the users document still belongs to the account.
    EXPECT_EQ(runTask(auth->signInWithEmailAndPassword(QStringLiteral("owner@example.com"),
                                                       QStringLiteral("owner-pass-2")))
                  .uid,
              uid);
}

} // namespace
} // namespace velmora::admin
