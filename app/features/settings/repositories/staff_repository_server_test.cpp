// Staff accounts through velmora-server's rules: a staff document the server refuses takes its
// new login away again, so the same e-mail works on the next attempt, and the new staff member
// signs in on a device of their own; in the older single-restaurant layout the admin lists that
// layout's accounts and sets their right, and its staff cannot.

#include "app/core/models/user_profile.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/settings/controllers/staff_controller.h"
#include "platform/auth/auth_service.h"
#include "platform/docstore/docstore.h"
#include "platform/testing/test_support.h"
#include "platform/ui/service_registry.h"
#include "server/testing/server_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using velmora::testing::runTask;

constexpr auto kPassword = "Admin-Pass-1";

TEST(StaffRepositoryServerTest, ARefusedStaffDocumentLeavesNoLoginBehind) {
    server::testing::InProcessServer server;
    server.seed("restaurants/A", Map{{"name", "Alpha"}, {"status", "active"}});
    server.seed("restaurants/B", Map{{"name", "Beta"}, {"status", "active"}});
    const QString adminId = server.createAccount("admin@example.com", kPassword);
    server.seed("users/" + adminId, Map{{"email", "admin@example.com"},
                                        {"role", "Admin"},
                                        {"restaurantId", "A"},
                                        {"restaurantRoles", Map{{"A", "Admin"}}},
                                        {"active", true}});
    auto admin = server::testing::connectClient(server.url(), "admin@example.com", kPassword);
    docstore::Firestore::setInstance(admin.store);
    auth::Auth::setInstance(admin.auth);
    ui::Registry::resetForTesting();
    ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
    auto& session = ui::Registry::find<RestaurantSession>();
    const auto profile = runTask(admin.db().doc("users/" + adminId).get());
    session.profile.set(UserProfile::fromFirestore(profile.data(), adminId));
    StaffRepository repository;
    StaffController controller(repository);

    // A restaurant the admin does not run: the server refuses the document.
    session.selectedRestaurantId = QStringLiteral("B");
    const auto refused = runTask(controller.createStaff("ravi@example.com", "Ravi", "ravi-pass-7"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->contains("already in use")) << refused->toStdString();

    // The same e-mail again, for the admin's own restaurant, succeeds.
    session.selectedRestaurantId = QStringLiteral("A");
    EXPECT_EQ(runTask(controller.createStaff("ravi@example.com", "Ravi", "ravi-pass-7")),
              std::nullopt);
    EXPECT_EQ(admin.auth->currentUser()->uid, adminId);

    // The staff member signs in on their own device and reads their document.
    auto staff = server::testing::connectClient(server.url(), "ravi@example.com", "ravi-pass-7");
    const QString staffId = staff.auth->currentUser()->uid;
    const Map doc = runTask(staff.db().doc("users/" + staffId).get()).data();
    EXPECT_EQ(doc.value("role").toString(), "Staff");
    EXPECT_EQ(doc.value("restaurantId").toString(), "A");

    ui::Registry::resetForTesting();
    auth::Auth::setInstance(nullptr);
    docstore::Firestore::setInstance(nullptr);
}

// Signs in on the server as a device would and loads the account's profile into the session.
struct Device {
    server::testing::RemoteClient client;
    Device(const server::testing::InProcessServer& server, const QString& email, const QString& uid,
           bool legacyLayout)
        : client(server::testing::connectClient(server.url(), email, kPassword)) {
        docstore::Firestore::setInstance(client.store);
        auth::Auth::setInstance(client.auth);
        ui::Registry::resetForTesting();
        ui::Registry::put<RestaurantSession>(std::make_unique<RestaurantSession>());
        auto& session = ui::Registry::find<RestaurantSession>();
        const auto profile = runTask(client.db().doc("users/" + uid).get());
        session.profile.set(UserProfile::fromFirestore(profile.data(), uid));
        if (legacyLayout) {
            // As at sign-in: the session finds the older layout's data by itself.
            runTask(session.loadForCurrentUser());
            EXPECT_TRUE(session.useLegacyPaths);
        }
    }
    ~Device() {
        ui::Registry::resetForTesting();
        auth::Auth::setInstance(nullptr);
        docstore::Firestore::setInstance(nullptr);
    }
};

TEST(StaffRepositoryServerTest, SingleRestaurantLayoutAdminsManageThatLayoutsRights) {
    server::testing::InProcessServer server;
    server.seed("restaurants/A", Map{{"name", "Alpha"}, {"status", "active"}});
    server.seed("tables/t1", Map{{"tableName", "Table 1"}});
    auto account = [&](const QString& email, const Map& doc) {
        const QString uid = server.createAccount(email, kPassword);
        Map stored = doc;
        stored.insert("email", email);
        server.seed("users/" + uid, stored);
        return uid;
    };
    const QString adminId =
        account("old-admin@example.com", {{"role", "Admin"}, {"name", "Meera"}});
    const QString staffId = account("old-staff@example.com", {{"role", "Staff"}, {"name", "Ravi"}});
    account("gone@example.com", {{"role", "Staff"}, {"name", "Gone"}, {"active", false}});
    account("root@example.com", {{"role", "SuperAdmin"}, {"name", "Root"}});
    const QString otherId = account("a-staff@example.com",
                                    {{"role", "Staff"}, {"name", "Asha"}, {"restaurantId", "A"}});

    {
        Device admin(server, "old-admin@example.com", adminId, true);
        StaffRepository repository;
        StaffController controller(repository);
        std::optional<QList<StaffMember>> users;
        QString error;
        auto subscription =
            repository.watchRestaurantUsers([&](const QList<StaffMember>& list) { users = list; },
                                            [&](const QString& message) { error = message; });
        ASSERT_TRUE(velmora::testing::waitUntil([&] { return users.has_value(); }))
            << error.toStdString();
        QStringList names;
        for (const StaffMember& member : *users) {
            names.append(member.name);
        }
        EXPECT_EQ(names, (QStringList{"Meera", "Ravi"}));

        const StaffMember ravi = users->at(1);
        EXPECT_EQ(runTask(controller.setAllowMarkAsDelivered(true, ravi)), std::nullopt);
        EXPECT_TRUE(velmora::testing::waitUntil(
            [&] { return users->size() == 2 && users->at(1).allowMarkAsDelivered; }));
        StaffMember asha = ravi;
        asha.id = otherId;
        // Another restaurant's staff member is out of reach: the server will not even read it.
        EXPECT_NE(runTask(controller.setAllowMarkAsDelivered(true, asha)), std::nullopt);
    }
    {
        Device staff(server, "old-staff@example.com", staffId, true);
        StaffRepository repository;
        QString error;
        auto subscription = repository.watchRestaurantUsers([](const QList<StaffMember>&) {},
                                                            [&](const QString& m) { error = m; });
        EXPECT_TRUE(velmora::testing::waitUntil([&] { return !error.isEmpty(); }));
        // Staff read their own document, but the right stays the admins' to give.
        StaffController controller(repository);
        StaffMember self;
        self.id = staffId;
        EXPECT_NE(runTask(controller.setAllowMarkAsDelivered(false, self)), std::nullopt);
        EXPECT_TRUE(runTask(staff.client.db().doc("users/" + staffId).get())
                        .data()
                        .value("allowMarkAsDelivered")
                        .toBool());
    }
}

} // namespace
} // namespace velmora
