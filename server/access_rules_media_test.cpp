// The media service's settings: the restaurant's ImageKit settings document holds the private
// key, so only that restaurant's admins read or write it; the restaurant document, which every
// user of the restaurant reads, never takes the key (it may only lose one stored there before).

#include "server/access_rules.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::FieldPath;
using docstore::Map;
using docstore::QuerySpec;
using docstore::ResourcePath;

// Both restaurants are known and active in every context, so when a user of B is refused in A, or
// the other way round, the reason is the user's own restaurant and not an unknown or closed one.
AccessContext userOf(const QString& uid, const Map& doc) {
    AccessContext context;
    context.user = AccessUser::fromDocument(uid, doc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    context.restaurants.insert("B", Map{{"name", "B"}, {"status", "active"}});
    return context;
}

ResourcePath path(const char* p) {
    return ResourcePath::parse(QString::fromLatin1(p));
}

// The users shared by the tests below. The case tables hold references to these contexts, so the
// People object has to outlive them. None of the documents sets active, and the users are still
// expected to have access; a later case shows that an explicit false takes it away.
struct People {
    AccessContext admin = userOf("adminA", {{"role", "Admin"}, {"restaurantId", "A"}});
    AccessContext adminB = userOf("adminB", {{"role", "Admin"}, {"restaurantId", "B"}});
    AccessContext staff = userOf("staffA", {{"role", "Staff"}, {"restaurantId", "A"}});
    AccessContext legacyStaff = userOf("old", {{"role", "Staff"}});
    AccessContext legacyAdmin = userOf("oldAdmin", {{"role", "Admin"}});
    AccessContext superAdmin = userOf("root", {{"role", "SuperAdmin"}});
};

TEST(AccessRulesMedia, TheSettingsDocumentIsForTheRestaurantsAdminsOnly) {
    const People p;
    const Map keys{{"publicKey", "public_x"}, {"privateKey", "private_y"}, {"urlEndpoint", "u"}};
    struct Case {
        const char* name;
        const AccessContext& who;
        const char* path;
        bool read;
        bool write;
    };
    // The super admin is refused in both columns: the settings with the key are for the
    // restaurant's own admins. The last row separates the two rights, since staff may read the
    // print settings but not write them.
    const Case cases[] = {
        {"admin", p.admin, "restaurants/A/settings/imagekit", true, true},
        {"staff", p.staff, "restaurants/A/settings/imagekit", false, false},
        {"admin of another restaurant", p.adminB, "restaurants/A/settings/imagekit", false, false},
        {"super admin", p.superAdmin, "restaurants/A/settings/imagekit", false, false},
        {"older layout, admin", p.legacyAdmin, "settings/imagekit", true, true},
        {"older layout, staff", p.legacyStaff, "settings/imagekit", false, false},
        // Other settings documents stay readable by staff.
        {"staff reads the print settings", p.staff, "restaurants/A/settings/print", true, false},
    };
    for (const Case& c : cases) {
        const ResourcePath where = path(c.path);
        // One column covers three ways of reading: a single read, a listener, and mayReturn, which
        // judges by the path alone and is given no document.
        EXPECT_EQ(AccessRules::readDocument(c.who, where, keys).allowed, c.read) << c.name;
        EXPECT_EQ(AccessRules::listenDocument(c.who, where, keys).allowed, c.read) << c.name;
        EXPECT_EQ(AccessRules::mayReturn(c.who, where), c.read) << c.name;
        // The write replaces the three stored fields with a lone public key, so it also drops the
        // private key, which an admin may do here.
        EXPECT_EQ(AccessRules::write(c.who, where, keys, Map{{"publicKey", "public_z"}}).allowed,
                  c.write)
            << c.name;
    }
}

TEST(AccessRulesMedia, TheRestaurantDocumentNeverTakesThePrivateKey) {
    const People p;
    const Map restaurant{{"name", "A"}, {"status", "active"}};
    const Map withPublic{{"name", "A"},
                         {"status", "active"},
                         {"imagekitPublicKey", "public_x"},
                         {"imagekitUrlEndpoint", "https://media/a"}};
    // The two documents differ only in the private key, private_old against private_new, so a
    // change from one to the other is purely a replaced key.
    Map withStoredKey = withPublic;
    withStoredKey.insert("imagekitPrivateKey", "private_old");
    Map withOtherKey = withPublic;
    withOtherKey.insert("imagekitPrivateKey", "private_new");
    struct Case {
        const char* name;
        const AccessContext& who;
        std::optional<Map> before;
        Map after;
        bool allowed;
    };
    // What counts is how the key differs between before and after. From none to private_new and
    // from private_old to private_new are refused, even for an admin; from private_old to none is
    // allowed. The staff row has no private key in it and is refused because of the role.
    const Case cases[] = {
        {"admin saves public key and endpoint", p.admin, restaurant, withPublic, true},
        {"admin stores a private key", p.admin, restaurant, withOtherKey, false},
        {"admin replaces a stored private key", p.admin, withStoredKey, withOtherKey, false},
        {"admin moves a stored key out", p.admin, withStoredKey, withPublic, true},
        {"admin leaves a stored key alone", p.admin, withStoredKey,
         [&] {
             // Built on the spot from the document that already has a key, plus one unrelated
             // field. An old key that stays as it is must not block other edits by the admin.
             Map m = withStoredKey;
             m.insert("cgstPercentage", 2.5);
             return m;
         }(),
         true},
        {"super admin creates a restaurant with a key", p.superAdmin, std::nullopt, withOtherKey,
         false},
        {"staff saves public key and endpoint", p.staff, restaurant, withPublic, false},
    };
    for (const Case& c : cases) {
        const AccessDecision decision =
            AccessRules::write(c.who, path("restaurants/A"), c.before, c.after);
        // The message is printed on failure to show which rule gave the decision.
        EXPECT_EQ(decision.allowed, c.allowed) << c.name << ": " << decision.message.toStdString();
    }
}

TEST(AccessRulesMedia, TheServerCallsTheMediaServiceForTheRestaurantsUsersOnly) {
    const People p;
    // Restaurant C is added to this context alone. The user belongs to it, so only its deactivated
    // status is left as the reason for the refusal.
    AccessContext deactivated = userOf("staffC", {{"role", "Staff"}, {"restaurantId", "C"}});
    deactivated.restaurants.insert("C", Map{{"name", "C"}, {"status", "deactivated"}});
    // The reverse case: restaurant A is active, but the account itself is switched off.
    const AccessContext inactive =
        userOf("gone", {{"role", "Staff"}, {"restaurantId", "A"}, {"active", false}});
    // An empty document gives the user neither a role nor a restaurant, and it must not be taken
    // for a user of the older layout.
    const AccessContext noDocument = userOf("nobody", {});
    struct Case {
        const char* name;
        const AccessContext& who;
        const char* restaurant;
        bool allowed;
    };
    // The id default stands for the older layout and is accepted for a user without a
    // restaurantId, but not for staff of A. An id with a slash in it is refused even though it
    // begins with the user's own restaurant, and so is an empty one.
    const Case cases[] = {
        {"staff of the restaurant", p.staff, "A", true},
        {"admin of the restaurant", p.admin, "A", true},
        {"admin of another restaurant", p.adminB, "A", false},
        {"staff for another restaurant", p.staff, "B", false},
        {"super admin", p.superAdmin, "A", false},
        {"a deactivated restaurant", deactivated, "C", false},
        {"a deactivated account", inactive, "A", false},
        {"an account without a users document", noDocument, "A", false},
        {"older layout", p.legacyStaff, "default", true},
        {"older layout, for a user of a restaurant", p.staff, "default", false},
        {"a restaurant id that is a path", p.staff, "A/settings", false},
        {"no restaurant", p.staff, "", false},
    };
    for (const Case& c : cases) {
        // The rule takes a bare restaurant id here, not a document path, so the id's form has to
        // be judged as well as the user.
        const AccessDecision decision =
            AccessRules::mediaRequest(c.who, QString::fromLatin1(c.restaurant));
        EXPECT_EQ(decision.allowed, c.allowed) << c.name;
    }
}

} // namespace
} // namespace velmora::server
