// The server side of the super-admin console: only super admins write restaurant profiles and
// status and admin accounts; a super admin reads restaurants and admins but not a restaurant's
// own data; only a super admin uploads a restaurant's logo or QR code.

#include "server/access_rules.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::Map;
using docstore::ResourcePath;
using docstore::Value;

// Registers A and B only, both active. The restaurants N and "gone" used below are therefore
// unknown to the rules.
AccessContext userOf(const QString& uid, const Map& doc) {
    AccessContext context;
    context.user = AccessUser::fromDocument(uid, doc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    context.restaurants.insert("B", Map{{"name", "B"}, {"status", "active"}});
    return context;
}

Map with(Map m, const char* key, const Value& value) {
    m.insert(QString::fromLatin1(key), value);
    return m;
}

// The contexts are members, so the references the case tables hold to them stay valid for the
// whole test. GoogleTest builds a new fixture object for each test.
class AccessRulesSuperAdmin : public ::testing::Test {
protected:
    const AccessContext root = userOf("root", {{"role", "SuperAdmin"}});
    const AccessContext admin = userOf("adminA", {{"role", "Admin"}, {"restaurantId", "A"}});
    const AccessContext staff = userOf("staffA", {{"role", "Staff"}, {"restaurantId", "A"}});
    // The same role as `root` but switched off, to show that the role alone does not open the
    // console.
    const AccessContext retired = userOf("old", {{"role", "SuperAdmin"}, {"active", false}});
    const Map restaurant{{"name", "A"}, {"status", "active"}, {"mobile1", "9876543210"}};
    // Stands for several accounts, depending on the path it is written to: a new one, an existing
    // admin, or the caller's own at users/adminA.
    const Map adminDoc{{"role", "Admin"},
                       {"email", "ana@example.com"},
                       {"restaurantId", "A"},
                       {"restaurantRoles", Map{{"A", "Admin"}}},
                       {"active", true}};
};

TEST_F(AccessRulesSuperAdmin, OnlySuperAdminsWriteRestaurantProfilesStatusAndAdminAccounts) {
    struct Case {
        const char* name;
        const AccessContext& who;
        const char* path;
        std::optional<Map> before;
        std::optional<Map> after;
        bool allowed;
    };
    // Inserting restaurantRoles replaces the whole nested map, so A is listed again beside B. With
    // B alone the write would also take A away.
    const Map assigned = with(adminDoc, "restaurantRoles", Map{{"A", "Admin"}, {"B", "Admin"}});
    // Switching the account off and emptying its roles happen in one write, so the rule has to
    // accept both changes together. restaurantId stays A.
    const Map deactivated = with(with(adminDoc, "active", false), "restaurantRoles", Map{});
    // The change of name to Alpha is tried by each kind of user, so only the writer explains the
    // different answers. Creating staff uses adminDoc with nothing but the role changed, so that
    // refusal turns on the role. A super admin cannot raise an admin to its own role either. The
    // admin who assigns itself a restaurant goes from no roles to A and B on its own account.
    const Case cases[] = {
        {"super admin creates a restaurant", root, "restaurants/N", std::nullopt, restaurant, true},
        {"super admin edits the profile", root, "restaurants/A", restaurant,
         with(with(restaurant, "name", "Alpha"), "logoUrl", "https://img/logo.png"), true},
        {"super admin deactivates", root, "restaurants/A", restaurant,
         with(restaurant, "status", "deactivated"), true},
        {"admin edits the profile", admin, "restaurants/A", restaurant,
         with(restaurant, "name", "Alpha"), false},
        {"admin deactivates its restaurant", admin, "restaurants/A", restaurant,
         with(restaurant, "status", "deactivated"), false},
        {"admin notes an admin e-mail", admin, "restaurants/A", restaurant,
         with(restaurant, "adminEmail", "x@example.com"), false},
        {"staff edits the profile", staff, "restaurants/A", restaurant,
         with(restaurant, "name", "Alpha"), false},
        {"admin creates a restaurant", admin, "restaurants/N", std::nullopt, restaurant, false},
        {"deactivated super admin edits", retired, "restaurants/A", restaurant,
         with(restaurant, "name", "Alpha"), false},
        {"super admin creates an admin", root, "users/new", std::nullopt, adminDoc, true},
        {"super admin assigns an admin", root, "users/ana", adminDoc, assigned, true},
        {"super admin deactivates an admin", root, "users/ana", adminDoc, deactivated, true},
        {"super admin creates staff", root, "users/new", std::nullopt,
         with(adminDoc, "role", "Staff"), false},
        {"super admin makes an admin a super admin", root, "users/ana", adminDoc,
         with(adminDoc, "role", "SuperAdmin"), false},
        {"admin creates an admin", admin, "users/new", std::nullopt, adminDoc, false},
        {"admin assigns itself another restaurant", admin, "users/adminA",
         with(adminDoc, "restaurantRoles", Map{}), assigned, false},
        {"staff creates an admin", staff, "users/new", std::nullopt, adminDoc, false},
    };
    for (const Case& c : cases) {
        const AccessDecision decision = AccessRules::write(
            c.who, ResourcePath::parse(QString::fromLatin1(c.path)), c.before, c.after);
        EXPECT_EQ(decision.allowed, c.allowed) << c.name << ": " << decision.message.toStdString();
    }
}

TEST_F(AccessRulesSuperAdmin, ReadsRestaurantsAndAdminsButNotARestaurantsOwnData) {
    struct Case {
        const char* path;
        bool allowed;
    };
    // The restaurant's own document is open while each path tried below it is closed, so access to
    // a restaurant must not be passed down to its subcollections.
    const Case cases[] = {
        {"restaurants/A", true},
        {"users/adminA", true},
        {"restaurants/A/transactions/t1", false},
        {"restaurants/A/tables/t1", false},
        {"restaurants/A/menus/m1", false},
        {"restaurants/A/settings/imagekit", false},
    };
    for (const Case& c : cases) {
        // The same small document is used for each path, so the path alone makes the difference
        // between the answers.
        const AccessDecision decision = AccessRules::readDocument(
            root, ResourcePath::parse(QString::fromLatin1(c.path)), Map{{"name", "x"}});
        EXPECT_EQ(decision.allowed, c.allowed) << c.path;
    }
}

TEST_F(AccessRulesSuperAdmin, OnlyASuperAdminUploadsARestaurantsLogoOrQrCode) {
    // The accepted call the others are measured against. The last three calls for this kind of
    // image keep A and `true` and change only the user.
    EXPECT_TRUE(AccessRules::restaurantProfileImageRequest(root, "A", true).allowed);
    EXPECT_FALSE(AccessRules::restaurantProfileImageRequest(root, "gone", false).allowed);
    // A slash in the id would add a segment to any path built from it, so the id is refused even
    // for a super admin and with the same last argument as the accepted call.
    EXPECT_FALSE(AccessRules::restaurantProfileImageRequest(root, "a/b", true).allowed);
    EXPECT_FALSE(AccessRules::restaurantProfileImageRequest(admin, "A", true).allowed);
    EXPECT_FALSE(AccessRules::restaurantProfileImageRequest(staff, "A", true).allowed);
    EXPECT_FALSE(AccessRules::restaurantProfileImageRequest(retired, "A", true).allowed);
    // The restaurant's own media folders stay its users'.
    EXPECT_FALSE(AccessRules::mediaRequest(root, "A").allowed);
}

} // namespace
} // namespace velmora::server
