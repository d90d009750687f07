// Staff accounts through velmora-server's rules: a staff document the server refuses takes its
// new login away again, so the same e-mail works on the next attempt, and the new staff member
// signs in on a device of their own.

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

} // namespace
} // namespace velmora
