// The application's own audit entries against velmora-server's rules: written in the signed-in
// user's name they are accepted; nobody can change or delete them afterwards.

#include "app/core/firestore/firestore_paths.h"
#include "app/core/models/user_profile.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/activity_log/services/activity_log_service.h"
#include "platform/docstore/docstore.h"
#include "platform/testing/test_support.h"
#include "platform/ui/service_registry.h"
#include "server/testing/server_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::StoreError;
using docstore::StoreErrorCode;
using docstore::Value;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

// Runs the real service against an in-process server, with one client for the staff member who
// writes and another for the admin who reads back. SetUp makes the staff client the process
// database and fills the session from the stored profile, so the service runs as it would on that
// person's device.
class ActivityLogServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The restaurant and the accounts must exist before the clients connect, because each
        // client signs in with an account made here.
        m_server.seed("restaurants/A", Map{{"name", "Alpha"}, {"status", "active"}});
        m_staffId = addUser("staff@example.com", Map{{"role", "Staff"}, {"name", "Ravi"}});
        m_adminId = addUser("admin@example.com",
                            Map{{"role", "Admin"}, {"restaurantRoles", Map{{"A", "Admin"}}}});
        m_staff = server::testing::connectClient(m_server.url(), "staff@example.com", kPassword);
        m_admin = server::testing::connectClient(m_server.url(), "admin@example.com", kPassword);
        // The staff member's device, signed in as the application signs in.
        docstore::Firestore::setInstance(m_staff.store);
        // The service takes the user's name and id from the registered session; without one it
        // would write "Unknown" and no user id.
        ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
        auto& session = ui::Registry::find<RestaurantSession>();
        const auto profile = runTask(m_staff.db().doc("users/" + m_staffId).get());
        // The profile is read back through the staff client, so the id in the session is the id of
        // the document that addUser() seeded.
        session.profile.set(UserProfile::fromFirestore(profile.data(), profile.id()));
        session.selectedRestaurantId = QStringLiteral("A");
    }
    void TearDown() override {
        // The registry is emptied first, which drops the session while the process database is
        // still set.
        ui::Registry::resetForTesting();
        docstore::Firestore::setInstance(nullptr);
    }

    // Creates the sign-in account and a user document stored under the same uid. The caller gives
    // the role and name; the email, the restaurant and the active flag are filled in here. Returns
    // the uid.
    QString addUser(const QString& email, Map fields) {
        const QString uid = m_server.createAccount(email, kPassword);
        fields.insert("email", email);
        fields.insert("restaurantId", "A");
        fields.insert("active", true);
        m_server.seed("users/" + uid, fields);
        return uid;
    }
    // Reads through the admin's client, not the one that wrote, so an entry counts only once it
    // has reached the server.
    QList<docstore::DocumentSnapshot> entries() {
        return runTask(m_admin.db().collection("restaurants/A/activity_logs").get()).docs();
    }
    // Runs the task to its end and returns the store's error code, or nullopt when it succeeds. A
    // write that is wrongly accepted therefore fails the comparison with permissionDenied. Other
    // exception types pass through and fail the test.
    static std::optional<StoreErrorCode> codeOf(QCoro::Task<void>&& task) {
        try {
            runTask(std::move(task));
        } catch (const StoreError& e) {
            return e.code();
        }
        return std::nullopt;
    }

    static constexpr auto kPassword = "Audit-Pass-1";
    server::testing::InProcessServer m_server;
    QString m_staffId;
    QString m_adminId;
    server::testing::RemoteClient m_staff;
    server::testing::RemoteClient m_admin;
};

TEST_F(ActivityLogServerTest, TheApplicationsEntriesAreAcceptedAndStayAsWritten) {
    ActivityLogService& service = ActivityLogService::instance();
    service.logDeleteTable("t1", "Table 1");
    service.logDeleteMenuItems(true, {Map{{"name", "Tea"}, {"qty", 1}}}, "t2", "Take Away 1");
    service.logDeleteItems({Map{{"name", "Paneer Tikka"}, {"qty", 2}}}, "t3", "Table 3");
    // The three calls return before their writes finish, so the test polls until all the entries
    // can be read.
    ASSERT_TRUE(waitUntil([&] { return entries().size() == 3; }, 10000));
    for (const auto& entry : entries()) {
        // The service was given no user, so these values can only come from the session set up
        // above.
        EXPECT_EQ(entry.get("userId"), Value(m_staffId));
        EXPECT_EQ(entry.get("userName"), Value("Ravi"));
    }

    // Neither the writer nor an admin changes or deletes an entry; nobody writes in another's
    // name.
    const auto first = entries().first().reference().path();
    const Map edit{{"details", "nothing happened"}};
    EXPECT_EQ(codeOf(m_staff.db().doc(first).update(edit)), StoreErrorCode::permissionDenied);
    EXPECT_EQ(codeOf(m_staff.db().doc(first).remove()), StoreErrorCode::permissionDenied);
    EXPECT_EQ(codeOf(m_admin.db().doc(first).update(edit)), StoreErrorCode::permissionDenied);
    EXPECT_EQ(codeOf(m_admin.db().doc(first).remove()), StoreErrorCode::permissionDenied);
    // The staff client sends the admin's uid, so the claimed user differs from the signed-in one.
    const Map forged{{"action", "Delete Table"}, {"userId", m_adminId}, {"userName", "Owner"}};
    EXPECT_EQ(codeOf(m_staff.db().doc("restaurants/A/activity_logs/forged").set(forged)),
              StoreErrorCode::permissionDenied);
    // The count of 3 shows that neither removal took effect and that the forged document was not
    // created.
    EXPECT_EQ(entries().size(), 3);
}

} // namespace
} // namespace velmora
