/*
 * Checks the access decisions for reads, listeners, queries and writes on plain in-memory data,
 * with no server or store behind them. Helpers turn literal user documents into an AccessContext
 * per kind of user, and small builders make the paths and queries. Each larger test then runs a
 * table of named cases through AccessRules and compares the decision with the expected one, using
 * the case name as the failure message. The tables work in pairs: an allowed request stands near a
 * refused one that differs in the user, the restaurant or a single field, so a rule that becomes
 * too wide or too narrow shows up as one named row.
 */
#include "server/access_rules.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::Array;
using docstore::FieldPath;
using docstore::Filter;
using docstore::Map;
using docstore::Op;
using docstore::QuerySpec;
using docstore::ResourcePath;
using docstore::Timestamp;

// Restaurant A and B are open, C is deactivated.
AccessContext contextFor(const QString& uid, const std::optional<Map>& userDoc) {
    // B has no status field while A says "active", so the fixture holds both forms of an open
    // restaurant. A restaurant missing from this map, such as N in the write cases, is one that
    // does not exist yet.
    AccessContext context;
    // The user goes through the same decoding that the first test checks, so the cases start from
    // documents as they are stored and not from hand-filled AccessUser values.
    context.user = AccessUser::fromDocument(uid, userDoc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    context.restaurants.insert("B", Map{{"name", "B"}});
    context.restaurants.insert("C", Map{{"name", "C"}, {"status", "deactivated"}});
    return context;
}

Map superAdminDoc() {
    return {{"role", "SuperAdmin"}, {"email", "root@example.com"}};
}
Map adminDoc() {
    // A is named by both restaurantId and restaurantRoles, C by the roles alone. This admin is
    // therefore assigned to A and C, in that order, and C supplies the cases where an assigned
    // restaurant is deactivated.
    return {{"role", "Admin"},
            {"restaurantId", "A"},
            {"restaurantRoles", Map{{"A", "Admin"}, {"C", "Admin"}}},
            {"allowMarkAsDelivered", false}};
}
// The restaurant and the active flag vary; the other fields are there so that write cases can
// change exactly one of them, such as activeSessionId from "s1" to "s2".
Map staffDoc(const QString& restaurant, bool active = true) {
    return {{"role", "Staff"},
            {"restaurantId", restaurant},
            {"active", active},
            {"allowMarkAsDelivered", false},
            {"activeSessionId", "s1"}};
}

// One context per kind of user. The case tables hold references into this struct, so a test must
// declare its Users before the table and keep it alive until the loop ends.
struct Users {
    AccessContext superAdmin = contextFor("root", superAdminDoc());
    AccessContext admin = contextFor("adminA", adminDoc());
    AccessContext staff = contextFor("staffA", staffDoc("A"));
    AccessContext staffB = contextFor("staffB", staffDoc("B"));
    // Same restaurant and role as staff, with only the active flag different, so a refusal here
    // comes from the deactivation.
    AccessContext inactive = contextFor("gone", staffDoc("A", false));
    // Has a role but no restaurant, which is what opens the top-level collections such as tables
    // and menus to this user.
    AccessContext legacy = contextFor("old", Map{{"role", "Staff"}});
    // Signed in without a users document. This differs from an empty document, which decodes to
    // the role Staff.
    AccessContext noDocument = contextFor("nobody", std::nullopt);
    // Role names are case-sensitive: "admin" is not "Admin", and the user is refused even in the
    // restaurant the document names.
    AccessContext oddRole = contextFor("odd", Map{{"role", "admin"}, {"restaurantId", "A"}});
};

ResourcePath path(const char* p) {
    return ResourcePath::parse(QString::fromLatin1(p));
}

// Splits a collection path at its last segment: "restaurants/A/menus/c1/items" becomes the parent
// restaurants/A/menus/c1 and the collection id items. Such a query covers that one collection,
// unlike itemsGroup().
QuerySpec collectionQuery(const char* collectionPath) {
    const ResourcePath p = path(collectionPath);
    QuerySpec q;
    q.parent = p.parent();
    q.collectionId = p.lastSegment();
    return q;
}

// Takes the query by value and returns the changed copy, so calls can be nested to add several
// filters and a shared base query stays as it was.
QuerySpec withEquality(QuerySpec q, const char* field, const docstore::Value& value) {
    q.filters.append(Filter{FieldPath::parse(QString::fromLatin1(field)), Op::equal, value});
    return q;
}

// Leaves the parent unset, so the query spans the items collections of every restaurant. What
// makes it acceptable must then come from a filter or from a parent set afterwards.
QuerySpec itemsGroup() {
    QuerySpec q;
    q.collectionId = "items";
    q.allDescendants = true;
    return q;
}

TEST(AccessUser, DecodesAssignmentsAsTheApplicationDoes) {
    // Restaurant ids are trimmed, so " r1 " and " r2 " count as r1 and r2. The entry r3 is dropped
    // because its role is blank, the entry with the empty key because it names no restaurant, and
    // the second r1 because it is already listed.
    const AccessUser user = AccessUser::fromDocument(
        "u", Map{{"role", "Admin"},
                 {"restaurantId", " r1 "},
                 {"restaurantRoles",
                  Map{{" r2 ", "Admin"}, {"r3", " "}, {"", "Admin"}, {"r1", "Admin"}}},
                 {"active", "false"}});
    // The comparison is ordered: the id from restaurantId comes first, followed by those from
    // restaurantRoles.
    EXPECT_EQ(user.assignedRestaurantIds, (QStringList{"r1", "r2"}));
    EXPECT_TRUE(user.active); // only the boolean false deactivates
    EXPECT_TRUE(user.isAdmin());
    // An existing document without a role counts as Staff, the role with the fewest rights, and
    // not as an unknown role.
    const AccessUser bare = AccessUser::fromDocument("u", Map{});
    EXPECT_EQ(bare.role, "Staff");
    EXPECT_FALSE(AccessUser::fromDocument("u", Map{{"active", false}}).active);
    // A missing document must stay distinguishable from an empty one, since the rules let a user
    // without a profile reach just the own document.
    EXPECT_FALSE(AccessUser::fromDocument("u", std::nullopt).hasDocument);
}

TEST(AccessRules, DocumentReads) {
    Users u;
    const Map staffOfA = staffDoc("A");
    const Map staffOfB = staffDoc("B");
    // One read request and its expected outcome; the fields follow the order of the braces in the
    // table.
    struct Case {
        const char* name;
        // A reference into the Users value above, not a copy.
        const AccessContext& who;
        const char* path;
        // The document as stored at the path, or nullopt when there is none. It matters for
        // accounts: users/other is readable for staff of A when it belongs to A or is missing, and
        // refused when its restaurantId is B.
        std::optional<Map> current;
        bool allowed;
    };
    // A deactivated restaurant closes in part: the admin assigned to C still reads restaurants/C,
    // but not tables/t below it. The super admin has the opposite shape of access to staff, with
    // restaurant documents and accounts allowed and the data below a restaurant refused. The own
    // user document stays readable for a deactivated user and for one without a profile, though
    // access to one's own document does not extend to collections below it.
    const Case cases[] = {
        {"staff reads own restaurant's order", u.staff, "restaurants/A/tables/t1", std::nullopt,
         true},
        {"staff reads menu item deep below", u.staff, "restaurants/A/menus/c/items/i", std::nullopt,
         true},
        {"staff reads other restaurant", u.staff, "restaurants/B/tables/t1", std::nullopt, false},
        {"staff reads other restaurant's document", u.staff, "restaurants/B", std::nullopt, false},
        {"staff reads own restaurant's document", u.staff, "restaurants/A", Map{}, true},
        {"admin reads assigned by roles", u.admin, "restaurants/C", Map{}, true},
        {"nobody reads below a deactivated restaurant", u.admin, "restaurants/C/tables/t",
         std::nullopt, false},
        {"super admin reads any restaurant document", u.superAdmin, "restaurants/B", Map{}, true},
        {"super admin does not read restaurant data", u.superAdmin, "restaurants/B/transactions/x",
         std::nullopt, false},
        {"own user document", u.staff, "users/staffA", staffOfA, true},
        {"deactivated reads own document", u.inactive, "users/gone", staffOfA, true},
        {"deactivated reads nothing else", u.inactive, "restaurants/A/tables/t", std::nullopt,
         false},
        {"colleague's account", u.staff, "users/other", staffOfA, true},
        {"foreign account", u.staff, "users/other", staffOfB, false},
        {"missing account", u.staff, "users/other", std::nullopt, true},
        {"super admin reads accounts", u.superAdmin, "users/other", staffOfB, true},
        {"without a profile only the own document", u.noDocument, "users/nobody", std::nullopt,
         true},
        {"without a profile", u.noDocument, "restaurants/A", Map{}, false},
        {"unknown role", u.oddRole, "restaurants/A/tables/t", std::nullopt, false},
        {"legacy layout for a user without restaurant", u.legacy, "tables/t1", std::nullopt, true},
        {"legacy layout for a scoped user", u.staff, "tables/t1", std::nullopt, false},
        {"unknown top-level collection", u.admin, "secrets/x", std::nullopt, false},
        {"below an account", u.staff, "users/staffA/private/x", std::nullopt, false},
    };
    // The comparison does not abort the loop, so one run reports every failing row by its name.
    for (const Case& c : cases) {
        EXPECT_EQ(AccessRules::readDocument(c.who, path(c.path), c.current).allowed, c.allowed)
            << c.name;
    }
    // Listening is stricter than reading: the deactivated user may read users/gone once, as the
    // table shows, but may not keep a listener on it. A user without a profile may listen to the
    // own document even while it is missing.
    EXPECT_FALSE(AccessRules::listenDocument(u.inactive, path("users/gone"), staffOfA).allowed);
    EXPECT_TRUE(
        AccessRules::listenDocument(u.noDocument, path("users/nobody"), std::nullopt).allowed);
    // Uses the admin because C is assigned to that user; the refusal must then name the
    // deactivation and not a lack of assignment.
    const AccessDecision deactivated =
        AccessRules::readDocument(u.admin, path("restaurants/C/tables/t"), std::nullopt);
    // The texts are compared in full, so a change of wording in the rules has to be made here as
    // well.
    EXPECT_EQ(deactivated.message,
              "This restaurant has been deactivated. Please contact Super Admin.");
    // For a deactivated user the account's own message is expected, although restaurant A is open
    // and assigned.
    EXPECT_EQ(AccessRules::readDocument(u.inactive, path("restaurants/A"), Map{}).message,
              "Your account has been deactivated. Contact your restaurant admin.");
}

// A query is judged from its parent and filters before any document is looked at. If these do not
// prove that the results belong to the user, the whole query is refused instead of being cut down
// to the permitted documents.
TEST(AccessRules, QueriesAreRefusedWholeUnlessProvablyOwn) {
    Users u;
    struct Case {
        const char* name;
        const AccessContext& who;
        QuerySpec query;
        // True for a listener, false for a one-time query. The same query can differ between the
        // two: a scoped user's one-time query on the top-level tables is allowed but empty, while
        // a listener on it is refused.
        bool live;
        bool allowed;
        // Expected emptyResult: the request is accepted but is to be answered with no documents,
        // so the caller sees an empty collection and no error.
        bool empty;
    };
    // The equality on restaurantId is what ties this group query to one restaurant; the stockMode
    // filter narrows it further and must not get in the way of that proof.
    const QuerySpec restock =
        withEquality(withEquality(itemsGroup(), "restaurantId", "A"), "stockMode", "auto");
    // Has no restaurantId filter. Here the parent restaurants/A alone limits the group to the
    // user's own restaurant.
    QuerySpec scopedGroup = itemsGroup();
    scopedGroup.parent = path("restaurants/A");
    // The automatic re-stock's query as devices send it.
    QuerySpec dueRestock = withEquality(restock, "inStock", false);
    // Appended by hand because withEquality() can only build equality filters. A range filter next
    // to the restaurantId equality must leave the query allowed.
    dueRestock.filters.append(Filter{FieldPath::parse(QStringLiteral("nextStockTime")),
                                     Op::lessOrEqual, Timestamp{1700000000, 0}});
    // For the items group the value of the restaurantId filter decides: A is allowed for its
    // staff, B is refused, and C is refused even for its assigned admin because it is deactivated.
    // The key "default_legacy" works just for the user without a restaurant. Account lists follow
    // the same idea: an admin must filter users by an own restaurant, whereas the super admin may
    // filter by role or e-mail instead.
    const Case cases[] = {
        {"own tables", u.staff, collectionQuery("restaurants/A/tables"), true, true, false},
        {"other tables", u.staff, collectionQuery("restaurants/B/tables"), true, false, false},
        {"items of own category", u.staff, collectionQuery("restaurants/A/menus/c1/items"), false,
         true, false},
        {"restock over every items collection", u.staff, restock, false, true, false},
        {"due restock by staff", u.staff, dueRestock, false, true, false},
        {"due restock by an admin", u.admin, dueRestock, false, true, false},
        {"restock for another restaurant", u.staff, withEquality(itemsGroup(), "restaurantId", "B"),
         false, false, false},
        {"unconstrained collection group", u.admin, itemsGroup(), false, false, false},
        {"group below own restaurant", u.staff, scopedGroup, true, true, false},
        {"group for a deactivated restaurant", u.admin,
         withEquality(itemsGroup(), "restaurantId", "C"), false, false, false},
        {"legacy restock key", u.legacy,
         withEquality(itemsGroup(), "restaurantId", "default_legacy"), false, true, false},
        {"legacy key for a scoped user", u.staff,
         withEquality(itemsGroup(), "restaurantId", "default_legacy"), false, false, false},
        {"staff list of own restaurant", u.admin,
         withEquality(withEquality(collectionQuery("users"), "restaurantId", "A"), "role", "Staff"),
         true, true, false},
        {"staff list of another restaurant", u.admin,
         withEquality(collectionQuery("users"), "restaurantId", "B"), true, false, false},
        {"all accounts", u.admin, collectionQuery("users"), true, false, false},
        {"admins list", u.superAdmin, withEquality(collectionQuery("users"), "role", "Admin"), true,
         true, false},
        {"account by e-mail", u.superAdmin,
         withEquality(collectionQuery("users"), "email", "a@b.c"), false, true, false},
        {"restaurants list", u.superAdmin, collectionQuery("restaurants"), true, true, false},
        {"restaurants list for an admin", u.admin, collectionQuery("restaurants"), true, false,
         false},
        {"legacy probe by a scoped user finds nothing", u.staff, collectionQuery("tables"), false,
         true, true},
        {"legacy listener by a scoped user", u.staff, collectionQuery("tables"), true, false,
         false},
        {"legacy query by a legacy user", u.legacy, collectionQuery("tables"), true, true, false},
        {"deactivated account", u.inactive, collectionQuery("restaurants/A/tables"), true, false,
         false},
    };
    for (const Case& c : cases) {
        // The user's context, the query and the live flag are the whole input; no stored documents
        // are passed, so the outcome cannot depend on what the query would find.
        const AccessDecision d = AccessRules::query(c.who, c.query, c.live);
        EXPECT_EQ(d.allowed, c.allowed) << c.name;
        // Checked for refused queries too: a refusal must not be marked as an empty result.
        EXPECT_EQ(d.emptyResult, c.empty) << c.name;
        // The reason for a refusal has to reach the user, so an empty message counts as a failure.
        // The wording itself is left open here.
        if (!d.allowed) {
            EXPECT_FALSE(d.message.isEmpty()) << c.name;
        }
    }
    // The candidates of an allowed group query stay inside the user's restaurants.
    EXPECT_TRUE(AccessRules::mayReturn(u.staff, path("restaurants/A/menus/c/items/i")));
    // A group filter compares the restaurantId field, whereas mayReturn() goes by the path. An
    // items document below B whose field says A would match the filter, and is held back by this
    // second check.
    EXPECT_FALSE(AccessRules::mayReturn(u.staff, path("restaurants/B/menus/c/items/i")));
    // Top-level menus belong to the legacy layout, so they are kept from a user who has a
    // restaurant and given to the one who has none.
    EXPECT_FALSE(AccessRules::mayReturn(u.staff, path("menus/c/items/i")));
    EXPECT_TRUE(AccessRules::mayReturn(u.legacy, path("menus/c/items/i")));
}

// Writes are judged on the document before and after, so these cases cover not only who may write
// where, but also which fields may change and to what.
TEST(AccessRules, Writes) {
    Users u;
    const Map staffA = staffDoc("A");
    const Map staffB = staffDoc("B");
    const Map adminA = adminDoc();
    // The stored state for the restaurant cases. It holds a status, a name and a tax rate, so that
    // a row can change a protected field or a permitted one.
    const Map restaurantA{{"name", "A"}, {"status", "active"}, {"cgstPercentage", 2.5}};
    // Takes the map by value and returns the copy with one key added or replaced. Before and after
    // therefore differ in exactly the named fields, and the shared fixtures stay untouched for the
    // next row.
    auto with = [](Map m, const char* key, const docstore::Value& v) {
        m.insert(QString::fromLatin1(key), v);
        return m;
    };
    const Timestamp t{1700000000, 0};
    struct Case {
        const char* name;
        const AccessContext& who;
        const char* path;
        // The stored document; nullopt means that the write creates it.
        std::optional<Map> before;
        // The complete document as it would be after the write, not just the changed fields;
        // nullopt means a deletion.
        std::optional<Map> after;
        bool allowed;
    };
    // For accounts the changed fields decide. Staff may replace the own activeSessionId, but not
    // role, rights, active flag or restaurant. An admin may set allowMarkAsDelivered for staff,
    // for a fellow admin and for the own account, and may deactivate staff but not a fellow admin.
    // The super admin manages admin accounts, yet may neither change staff nor hand out the
    // SuperAdmin role. Creation is bound to the restaurant as well: an admin creates staff for A,
    // but not for B, nor for the deactivated C.
    const Case cases[] = {
        // Restaurant data.
        {"staff writes an order", u.staff, "restaurants/A/tables/t1", std::nullopt,
         Map{{"name", "Table 1"}}, true},
        {"staff deletes an order", u.staff, "restaurants/A/tables/t1", Map{{"name", "T"}},
         std::nullopt, true},
        {"staff writes another restaurant", u.staff, "restaurants/B/tables/t1", std::nullopt,
         Map{{"n", 1}}, false},
        {"staff writes the media settings document", u.staff, "restaurants/A/settings/imagekit",
         std::nullopt, Map{{"k", 1}}, false},
        {"admin writes the media settings document", u.admin, "restaurants/A/settings/imagekit",
         std::nullopt, Map{{"k", 1}}, true},
        {"admin writes below a deactivated restaurant", u.admin, "restaurants/C/tables/t",
         std::nullopt, Map{{"n", 1}}, false},
        {"super admin writes restaurant data", u.superAdmin, "restaurants/A/tables/t", std::nullopt,
         Map{{"n", 1}}, false},
        {"deactivated account writes", u.inactive, "restaurants/A/tables/t", std::nullopt,
         Map{{"n", 1}}, false},
        {"legacy user writes the legacy layout", u.legacy, "tables/t", std::nullopt, Map{{"n", 1}},
         true},
        {"scoped user writes the legacy layout", u.admin, "tables/t", std::nullopt, Map{{"n", 1}},
         false},
        {"unknown collection", u.superAdmin, "config/x", std::nullopt, Map{{"n", 1}}, false},
        // The restaurant document.
        {"admin saves tax rates", u.admin, "restaurants/A", restaurantA,
         with(with(restaurantA, "cgstPercentage", 5.0), "updatedAt", t), true},
        {"admin saves the media public key", u.admin, "restaurants/A", restaurantA,
         with(restaurantA, "imagekitPublicKey", "k"), true},
        {"admin changes the status", u.admin, "restaurants/A", restaurantA,
         with(restaurantA, "status", "deactivated"), false},
        {"admin renames the restaurant", u.admin, "restaurants/A", restaurantA,
         with(restaurantA, "name", "X"), false},
        {"admin creates a restaurant", u.admin, "restaurants/N", std::nullopt, Map{{"name", "N"}},
         false},
        {"staff saves tax rates", u.staff, "restaurants/A", restaurantA,
         with(restaurantA, "cgstPercentage", 5.0), false},
        {"staff edit limit by staff", u.staff, "restaurants/A", restaurantA,
         with(restaurantA, "staffEditDeleteLimitMinutes", 30), false},
        {"super admin creates a restaurant", u.superAdmin, "restaurants/N", std::nullopt,
         Map{{"name", "N"}, {"status", "active"}}, true},
        {"super admin deactivates", u.superAdmin, "restaurants/A", restaurantA,
         with(restaurantA, "status", "deactivated"), true},
        {"super admin deletes a restaurant", u.superAdmin, "restaurants/A", restaurantA,
         std::nullopt, false},
        // Own account.
        {"own device session", u.staff, "users/staffA", staffA,
         with(with(staffA, "activeSessionId", "s2"), "activeSessionUpdatedAt", t), true},
        {"own role", u.staff, "users/staffA", staffA, with(staffA, "role", "Admin"), false},
        {"own right", u.staff, "users/staffA", staffA, with(staffA, "allowMarkAsDelivered", true),
         false},
        {"own active flag", u.staff, "users/staffA", staffA, with(staffA, "active", false), false},
        {"own restaurant", u.staff, "users/staffA", staffA, with(staffA, "restaurantId", "B"),
         false},
        {"own document created by oneself", u.noDocument, "users/nobody", std::nullopt,
         Map{{"role", "SuperAdmin"}}, false},
        {"deactivated account releases its session", u.inactive, "users/gone", staffDoc("A", false),
         with(staffDoc("A", false), "activeSessionId", ""), false},
        {"admin sets own right", u.admin, "users/adminA", adminA,
         with(with(adminA, "allowMarkAsDelivered", true), "updatedAt", t), true},
        {"admin adds a restaurant to self", u.admin, "users/adminA", adminA,
         with(adminA, "restaurantRoles", Map{{"A", "Admin"}, {"B", "Admin"}}), false},
        // Staff accounts.
        {"admin creates staff", u.admin, "users/new", std::nullopt,
         Map{{"role", "Staff"}, {"restaurantId", "A"}, {"active", true}, {"name", "N"}}, true},
        {"admin creates staff for another restaurant", u.admin, "users/new", std::nullopt,
         Map{{"role", "Staff"}, {"restaurantId", "B"}}, false},
        {"admin creates staff of a deactivated restaurant", u.admin, "users/new", std::nullopt,
         Map{{"role", "Staff"}, {"restaurantId", "C"}}, false},
        {"admin creates an admin", u.admin, "users/new", std::nullopt,
         Map{{"role", "Admin"}, {"restaurantId", "A"}}, false},
        {"admin deactivates staff", u.admin, "users/staffA", staffA,
         with(with(staffA, "active", false), "deactivatedAt", t), true},
        {"admin grants a right", u.admin, "users/staffA", staffA,
         with(staffA, "allowMarkAsDelivered", true), true},
        {"admin promotes staff", u.admin, "users/staffA", staffA, with(staffA, "role", "Admin"),
         false},
        {"admin moves staff away", u.admin, "users/staffA", staffA,
         with(staffA, "restaurantId", "B"), false},
        {"admin forces a staff session", u.admin, "users/staffA", staffA,
         with(staffA, "activeSessionId", "x"), false},
        {"admin changes foreign staff", u.admin, "users/staffB", staffB,
         with(staffB, "active", false), false},
        {"admin deletes staff", u.admin, "users/staffA", staffA, std::nullopt, false},
        {"admin grants a right to a fellow admin", u.admin, "users/admin2",
         with(adminA, "name", "Two"),
         with(with(adminA, "name", "Two"), "allowMarkAsDelivered", true), true},
        {"admin deactivates a fellow admin", u.admin, "users/admin2", adminA,
         with(adminA, "active", false), false},
        {"staff grants a right", u.staff, "users/staffX", staffA,
         with(staffA, "allowMarkAsDelivered", true), false},
        {"staff deactivates a colleague", u.staff, "users/staffX", staffA,
         with(staffA, "active", false), false},
        // Admin accounts.
        {"super admin creates an admin", u.superAdmin, "users/new", std::nullopt,
         Map{{"role", "Admin"}, {"restaurantId", "B"}, {"restaurantRoles", Map{{"B", "Admin"}}}},
         true},
        {"super admin assigns a restaurant", u.superAdmin, "users/adminA", adminA,
         with(adminA, "restaurantRoles", Map{{"A", "Admin"}, {"B", "Admin"}}), true},
        {"super admin deactivates an admin", u.superAdmin, "users/adminA", adminA,
         with(adminA, "active", false), true},
        {"super admin creates a super admin", u.superAdmin, "users/new", std::nullopt,
         Map{{"role", "SuperAdmin"}}, false},
        {"super admin changes staff", u.superAdmin, "users/staffA", staffA,
         with(staffA, "active", false), false},
        {"super admin makes an admin super", u.superAdmin, "users/adminA", adminA,
         with(adminA, "role", "SuperAdmin"), false},
    };
    for (const Case& c : cases) {
        // Both states are passed as they are, so the rules work out the changed fields themselves;
        // updatedAt next to a permitted field must not turn the write into a refusal.
        const AccessDecision d = AccessRules::write(c.who, path(c.path), c.before, c.after);
        EXPECT_EQ(d.allowed, c.allowed) << c.name;
        if (!d.allowed) {
            EXPECT_FALSE(d.message.isEmpty()) << c.name;
        }
    }
}

// The listed restaurants are the ones whose documents a decision may need, so a caller can fetch
// them beforehand. One left out could not be checked for being deactivated.
TEST(AccessRules, RestaurantsInvolvedCoverTheDecision) {
    const AccessUser admin = AccessUser::fromDocument("adminA", adminDoc());
    // The assigned restaurants come first, then the one named by the path. B is listed although
    // this admin has no right to it, for the list says what to look at and not what is allowed.
    EXPECT_EQ(AccessRules::restaurantsInvolved(admin, path("restaurants/B/tables/t")),
              (QStringList{"A", "C", "B"}));
    EXPECT_EQ(AccessRules::restaurantsInvolved(admin, path("users/x")), (QStringList{"A", "C"}));
    // A group query without a parent names no restaurant, so just the assigned ones remain.
    EXPECT_EQ(AccessRules::restaurantsInvolved(admin, itemsGroup()), (QStringList{"A", "C"}));
}

} // namespace
} // namespace velmora::server
