// The server side of the staff rights: what the ordering and settings screens allow only admins,
// the server refuses to staff wherever the write shows it (tax rates, the staff edit limit, the
// mark-as-delivered right, an admin's own right included). A staff member clearing an order after
// the edit limit cannot be told from the write, so that stays a rule of the screens.

#include "server/access_rules.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::Map;
using docstore::ResourcePath;
using docstore::Timestamp;

// A and B are active and C is deactivated, so a case can tell a restaurant that is not assigned
// from one that is closed. `uid` matters as well: the document users/{uid} is the caller's own
// account, and some rules depend on that.
AccessContext userOf(const QString& uid, const Map& doc) {
    AccessContext context;
    context.user = AccessUser::fromDocument(uid, doc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    context.restaurants.insert("B", Map{{"name", "B"}, {"status", "active"}});
    context.restaurants.insert("C", Map{{"name", "C"}, {"status", "deactivated"}});
    return context;
}

// Works on a copy, so one base document can serve many rows, each with its own change on top.
Map with(Map m, const char* key, const docstore::Value& value) {
    m.insert(QString::fromLatin1(key), value);
    return m;
}

// One write and whether the rules let it through; a refusal always says why.
struct Case {
    const char* name;
    // Refers to the context instead of copying it, so contexts must outlive the table. The tests
    // declare them as locals ahead of it.
    const AccessContext& who;
    const char* path;
    // An empty `before` stands for a create and an empty `after` for a delete. Otherwise both hold
    // the whole document, not just the fields that change.
    std::optional<Map> before;
    std::optional<Map> after;
    bool allowed;
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// keep in step. The checks are EXPECT and not ASSERT, so a failing row does not hide the rows
// after it.
template <std::size_t N> void expectDecisions(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        const AccessDecision decision = AccessRules::write(
            c.who, ResourcePath::parse(QString::fromLatin1(c.path)), c.before, c.after);
        // Prints the refusal's own message, so a row that is refused unexpectedly shows which rule
        // stopped it.
        EXPECT_EQ(decision.allowed, c.allowed) << c.name << ": " << decision.message.toStdString();
        if (!c.allowed) {
            EXPECT_FALSE(decision.message.isEmpty()) << c.name;
        }
    }
}

TEST(AccessRulesStaffRights, SettingsAndRightsAreWrittenByAdminsOnly) {
    // This admin has A as its home restaurant and C through restaurantRoles. C is therefore
    // assigned but deactivated, so the refused row for C tests the restaurant's status, while the
    // one for B tests the assignment.
    const AccessContext admin = userOf(
        "adminA",
        {{"role", "Admin"}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"C", "Admin"}}}});
    // There is no `active` field, so the allowed staff rows also show that a user without one
    // counts as active.
    const AccessContext staff = userOf("staffA", {{"role", "Staff"}, {"restaurantId", "A"}});
    const Map restaurantA{{"name", "A"}, {"status", "active"}, {"staffEditDeleteLimitMinutes", 10}};
    const Map restaurantC{{"name", "C"}, {"status", "deactivated"}};
    // Matches the document `admin` is built from, plus the right switched off. It stands for that
    // admin's stored account in the rows at users/adminA.
    const Map adminDoc{{"role", "Admin"},
                       {"restaurantId", "A"},
                       {"restaurantRoles", Map{{"C", "Admin"}}},
                       {"allowMarkAsDelivered", false}};
    const Map staffMember{
        {"role", "Staff"}, {"restaurantId", "A"}, {"allowMarkAsDelivered", false}};
    // Differs from staffMember only in the restaurant, so the answer for users/s2 turns on B not
    // being the admin's.
    const Map otherStaff{{"role", "Staff"}, {"restaurantId", "B"}, {"allowMarkAsDelivered", false}};
    const Timestamp now{1700000000, 0};
    // Built on the full restaurant document because `after` is compared as a whole: leaving out
    // name or status would count as removing them. Against restaurantA only the two rates and
    // updatedAt are new, and in `limit` only the minutes (10 to 0) and updatedAt differ.
    const Map taxes = with(with(with(restaurantA, "cgstPercentage", 2.5), "sgstPercentage", 2.5),
                           "updatedAt", now);
    const Map limit = with(with(restaurantA, "staffEditDeleteLimitMinutes", 0), "updatedAt", now);
    const Map order{{"name", "Table 4"}, {"items", docstore::Array{}}};

    // The same staffMember document is written at users/staffA and users/s1, so the path alone
    // makes it the writer's own account or a colleague's. In the row with other fields, name is
    // set to the "A" it already has, so the limit is all that really changes. The row that adds a
    // role change to an allowed grant is refused as a whole: a permitted field does not carry
    // others with it. Removing the priority tag means leaving the field out of `after`.
    const Case cases[] = {
        {"admin saves tax rates", admin, "restaurants/A", restaurantA, taxes, true},
        {"staff saves tax rates", staff, "restaurants/A", restaurantA, taxes, false},
        {"admin saves the edit limit", admin, "restaurants/A", restaurantA, limit, true},
        {"staff saves the edit limit", staff, "restaurants/A", restaurantA, limit, false},
        {"staff lifts its own limit among other fields", staff, "restaurants/A", restaurantA,
         with(with(restaurantA, "staffEditDeleteLimitMinutes", 999), "name", "A"), false},
        {"admin saves rates of a restaurant not assigned", admin, "restaurants/B",
         Map{{"name", "B"}}, with(Map{{"name", "B"}}, "cgstPercentage", 9), false},
        {"admin saves rates of a deactivated restaurant", admin, "restaurants/C", restaurantC,
         with(restaurantC, "cgstPercentage", 9), false},
        {"admin grants staff the delivered right", admin, "users/s1", staffMember,
         with(with(staffMember, "allowMarkAsDelivered", true), "updatedAt", now), true},
        {"staff grants itself the delivered right", staff, "users/staffA", staffMember,
         with(staffMember, "allowMarkAsDelivered", true), false},
        {"staff grants a colleague the delivered right", staff, "users/s1", staffMember,
         with(staffMember, "allowMarkAsDelivered", true), false},
        {"admin grants the right in another restaurant", admin, "users/s2", otherStaff,
         with(otherStaff, "allowMarkAsDelivered", true), false},
        {"admin grants itself the delivered right", admin, "users/adminA", adminDoc,
         with(with(adminDoc, "allowMarkAsDelivered", true), "updatedAt", now), true},
        {"staff grants an admin the delivered right", staff, "users/adminA", adminDoc,
         with(adminDoc, "allowMarkAsDelivered", true), false},
        {"admin grants the right and changes the role", admin, "users/s1", staffMember,
         with(with(staffMember, "allowMarkAsDelivered", true), "role", "Admin"), false},
        // Sending a round and clearing an order are staff work; the time limit is the screens'.
        {"staff appends a round", staff, "restaurants/A/tables/t1", order,
         with(order, "orderRevision", 2), true},
        {"staff clears an order", staff, "restaurants/A/tables/t1", order,
         with(order, "items", docstore::Array{}), true},
        {"staff deletes a take-away order", staff, "restaurants/A/tables/t2", order, std::nullopt,
         true},
        // The kitchen's priority tag is every kitchen user's, on its own restaurant's orders only.
        {"staff tags an order as priority", staff, "restaurants/A/tables/t1", order,
         with(with(order, "kitchenPriority", true), "updatedAt", now), true},
        {"staff removes the priority tag", staff, "restaurants/A/tables/t1",
         with(order, "kitchenPriority", true), with(order, "updatedAt", now), true},
        {"staff tags another restaurant's order", staff, "restaurants/B/tables/t1", order,
         with(order, "kitchenPriority", true), false},
    };
    expectDecisions(cases);
}

// Users of the older single-restaurant layout (no restaurant assigned) keep their settings in
// `restaurants/default`: its admins read and write them there (creating the document with settings
// only, as the layout may not have one), its staff only read them; nobody else reaches it.
TEST(AccessRulesStaffRights, LegacyLayoutSettingsLiveInTheDefaultRestaurant) {
    // Having neither restaurantId nor restaurantRoles is what marks a user of the older layout.
    // adminA is the contrast: the same role, but with a restaurant.
    const AccessContext legacyAdmin = userOf("old1", {{"role", "Admin"}});
    const AccessContext legacyStaff = userOf("old2", {{"role", "Staff"}});
    const AccessContext adminA = userOf("adminA", {{"role", "Admin"}, {"restaurantId", "A"}});
    const Timestamp now{1700000000, 0};
    // Holds settings and no profile field such as name or status, which is what allows it to
    // create the document. Adding a name to this same map turns the answer into a refusal.
    const Map taxes{{"cgstPercentage", 2.5}, {"sgstPercentage", 2.5}, {"updatedAt", now}};
    // Has no name or status either, so the row that deactivates the restaurant adds a profile
    // field to a document that held only settings.
    const Map stored{{"cgstPercentage", 0}, {"staffEditDeleteLimitMinutes", 5}};
    const Map limit = with(with(stored, "staffEditDeleteLimitMinutes", 0), "updatedAt", now);

    // userOf registers no restaurant called default, so the allowed rows also show that the older
    // layout's admin needs no such entry. Being its admin covers the settings and not the document
    // itself, which is why the profile, status and delete rows are refused. The last row writes
    // the same `taxes` that may create restaurants/default, but at another path and by an assigned
    // admin.
    const Case cases[] = {
        {"legacy admin saves tax rates", legacyAdmin, "restaurants/default", stored,
         with(with(stored, "cgstPercentage", 9), "updatedAt", now), true},
        {"legacy admin saves rates before the document exists", legacyAdmin, "restaurants/default",
         std::nullopt, taxes, true},
        {"legacy admin saves the edit limit", legacyAdmin, "restaurants/default", stored, limit,
         true},
        {"legacy admin creates it with a profile", legacyAdmin, "restaurants/default", std::nullopt,
         with(taxes, "name", "Mine"), false},
        {"legacy admin deactivates it", legacyAdmin, "restaurants/default", stored,
         with(stored, "status", "deactivated"), false},
        {"legacy admin deletes it", legacyAdmin, "restaurants/default", stored, std::nullopt,
         false},
        {"legacy staff saves tax rates", legacyStaff, "restaurants/default", stored,
         with(stored, "cgstPercentage", 9), false},
        {"legacy staff creates it", legacyStaff, "restaurants/default", std::nullopt, taxes, false},
        {"legacy admin saves another restaurant's rates", legacyAdmin, "restaurants/A",
         Map{{"name", "A"}}, with(Map{{"name", "A"}}, "cgstPercentage", 9), false},
        {"an assigned admin saves the legacy rates", adminA, "restaurants/default", stored,
         with(stored, "cgstPercentage", 9), false},
        {"an assigned admin creates a restaurant document", adminA, "restaurants/N", std::nullopt,
         taxes, false},
    };
    expectDecisions(cases);

    const ResourcePath legacyDoc = ResourcePath::parse(QStringLiteral("restaurants/default"));
    EXPECT_TRUE(AccessRules::readDocument(legacyAdmin, legacyDoc, stored).allowed);
    EXPECT_TRUE(AccessRules::readDocument(legacyStaff, legacyDoc, stored).allowed);
    // Listening is decided by a call of its own, so a single read being allowed does not prove
    // this one.
    EXPECT_TRUE(AccessRules::listenDocument(legacyStaff, legacyDoc, stored).allowed);
    EXPECT_FALSE(AccessRules::readDocument(adminA, legacyDoc, stored).allowed);
    // The opposite direction: A exists and is active, so having no restaurant must not be taken
    // for access to all of them.
    EXPECT_FALSE(AccessRules::readDocument(legacyAdmin,
                                           ResourcePath::parse(QStringLiteral("restaurants/A")),
                                           Map{{"name", "A"}})
                     .allowed);

    // Its data below restaurants/default is theirs too: signing in, the session asks there
    // which layout the store has. Nobody else's.
    docstore::QuerySpec tables;
    // The parent places the query below restaurants/default rather than at the top level. With a
    // limit of 1 it answers whether there is a table at all.
    tables.parent = legacyDoc;
    tables.collectionId = QStringLiteral("tables");
    tables.limit = 1;
    EXPECT_TRUE(AccessRules::query(legacyAdmin, tables, false).allowed);
    EXPECT_TRUE(AccessRules::query(legacyStaff, tables, true).allowed);
    EXPECT_FALSE(AccessRules::query(adminA, tables, false).allowed);
    // One document and two users, so only the assignment to A can explain the different answers.
    const ResourcePath table = ResourcePath::parse(QStringLiteral("restaurants/default/tables/t1"));
    EXPECT_TRUE(AccessRules::readDocument(legacyStaff, table, Map{{"name", "Table 1"}}).allowed);
    EXPECT_FALSE(AccessRules::readDocument(adminA, table, Map{{"name", "Table 1"}}).allowed);
    // Apart from the id, this is legacyStaff with `active` set to false, so the refusal comes from
    // the deactivation.
    const AccessContext goneStaff = userOf("old9", {{"role", "Staff"}, {"active", false}});
    EXPECT_FALSE(AccessRules::query(goneStaff, tables, false).allowed);
}

// The older layout's accounts carry no restaurant, so its admins list them by querying `users`
// whole: the server returns only that layout's admins and staff, to that layout's admins only,
// and lets those admins set nothing but the mark-as-delivered right.
TEST(AccessRulesStaffRights, LegacyLayoutAdminsManageThatLayoutsRights) {
    const AccessContext legacyAdmin = userOf("old1", {{"role", "Admin"}});
    const AccessContext legacyStaff = userOf("old2", {{"role", "Staff"}});
    const AccessContext adminA = userOf("adminA", {{"role", "Admin"}, {"restaurantId", "A"}});
    // Assigned to a restaurant whose id is the word default. That is still an assignment, so this
    // admin must not pass for one of the older layout, and the rows below refuse it both the grant
    // and the query.
    const AccessContext defaultAdmin =
        userOf("def", {{"role", "Admin"}, {"restaurantId", "default"}});
    const AccessContext goneAdmin = userOf("old3", {{"role", "Admin"}, {"active", false}});
    const Timestamp now{1700000000, 0};
    const Map oldStaff{{"role", "Staff"}, {"name", "Ravi"}, {"allowMarkAsDelivered", false}};
    // Unlike oldStaff, it has no allowMarkAsDelivered yet, so granting the right here adds the
    // field instead of turning false into true.
    const Map oldAdmin{{"role", "Admin"}, {"name", "Meera"}};
    const Map staffOfA{{"role", "Staff"}, {"restaurantId", "A"}};
    // Has no restaurantId but a role in B, which assigns it all the same. A check that looked at
    // restaurantId alone would take it for an account of the older layout.
    const Map rolesOnly{{"role", "Staff"}, {"restaurantRoles", Map{{"B", "Staff"}}}};
    // The home restaurant is a single space. The table of returned documents expects it to count
    // as no restaurant, so the account belongs to the older layout.
    const Map blankHome{{"role", "Staff"}, {"restaurantId", " "}};
    // A super admin has no restaurant either, so a missing restaurant is not enough to make an
    // account the older layout's; the role has to be checked too.
    const Map root{{"role", "SuperAdmin"}, {"email", "root@example.com"}};
    // Sets the right and the time of the change and nothing else, the form in which the allowed
    // rows below are written.
    auto granted = [&](const Map& doc) {
        return with(with(doc, "allowMarkAsDelivered", true), "updatedAt", now);
    };

    // Moving oldStaff to A takes an allowed grant and adds restaurantId, and that one extra field
    // refuses the write. Renaming and deactivating change one field each, and neither is the
    // right. When the legacy admin grants itself, `before` is the very document its context was
    // built from.
    const Case writes[] = {
        {"legacy admin grants legacy staff", legacyAdmin, "users/old2", oldStaff, granted(oldStaff),
         true},
        {"legacy admin grants a legacy admin", legacyAdmin, "users/old4", oldAdmin,
         granted(oldAdmin), true},
        {"legacy admin grants itself", legacyAdmin, "users/old1", Map{{"role", "Admin"}},
         granted(Map{{"role", "Admin"}}), true},
        {"legacy admin grants staff of A", legacyAdmin, "users/s1", staffOfA, granted(staffOfA),
         false},
        {"legacy admin grants staff assigned by roles only", legacyAdmin, "users/s2", rolesOnly,
         granted(rolesOnly), false},
        {"legacy admin grants a super admin", legacyAdmin, "users/root", root, granted(root),
         false},
        {"legacy admin moves legacy staff to A", legacyAdmin, "users/old2", oldStaff,
         with(granted(oldStaff), "restaurantId", "A"), false},
        {"legacy admin renames legacy staff", legacyAdmin, "users/old2", oldStaff,
         with(oldStaff, "name", "R"), false},
        {"legacy admin deactivates legacy staff", legacyAdmin, "users/old2", oldStaff,
         with(oldStaff, "active", false), false},
        {"legacy staff grants a colleague", legacyStaff, "users/old5", oldStaff, granted(oldStaff),
         false},
        {"legacy staff grants itself", legacyStaff, "users/old2", oldStaff, granted(oldStaff),
         false},
        {"admin of A grants legacy staff", adminA, "users/old2", oldStaff, granted(oldStaff),
         false},
        {"admin of default grants legacy staff", defaultAdmin, "users/old2", oldStaff,
         granted(oldStaff), false},
        {"deactivated legacy admin grants legacy staff", goneAdmin, "users/old2", oldStaff,
         granted(oldStaff), false},
    };
    expectDecisions(writes);

    // With no parent and no filter this asks for the top-level `users` as a whole. A yes opens
    // only the query; which accounts come out of it is decided for each document by mayReturn,
    // tested further down.
    docstore::QuerySpec allUsers;
    allUsers.collectionId = QStringLiteral("users");
    struct QueryCase {
        const char* name;
        const AccessContext& who;
        bool allowed;
    };
    const QueryCase queries[] = {
        {"legacy admin", legacyAdmin, true},
        {"legacy staff", legacyStaff, false},
        {"admin of A", adminA, false},
        {"admin of default", defaultAdmin, false},
        {"deactivated legacy admin", goneAdmin, false},
    };
    for (const QueryCase& c : queries) {
        const AccessDecision decision = AccessRules::query(c.who, allUsers, true);
        EXPECT_EQ(decision.allowed, c.allowed) << c.name;
        // Checked on refused rows as well as allowed ones: the decision has to be a plain yes or
        // no, not one marked as an empty result.
        EXPECT_FALSE(decision.emptyResult) << c.name;
    }

    // What such a query returns, and what a single read gives, to a legacy and a scoped admin.
    struct ReturnCase {
        const char* name;
        const char* path;
        Map doc;
        bool toLegacyAdmin;
        bool toAdminA;
    };
    // rolesOnly belongs to B, so neither admin gets it. The account with the role "Owner" has no
    // restaurant, yet it is not returned to the legacy admin: an unknown role is not treated as
    // staff.
    const ReturnCase returned[] = {
        {"legacy staff", "users/old5", oldStaff, true, false},
        {"legacy admin", "users/old4", oldAdmin, true, false},
        {"staff of A", "users/s1", staffOfA, false, true},
        {"staff assigned by roles only", "users/s2", rolesOnly, false, false},
        {"blank home restaurant", "users/s3", blankHome, true, false},
        {"super admin", "users/root", root, false, false},
        {"unknown role", "users/odd", Map{{"role", "Owner"}}, false, false},
    };
    for (const ReturnCase& c : returned) {
        const ResourcePath at = ResourcePath::parse(QString::fromLatin1(c.path));
        EXPECT_EQ(AccessRules::mayReturn(legacyAdmin, at, c.doc), c.toLegacyAdmin) << c.name;
        // A single read has to agree with the query. Otherwise an account kept out of the list
        // could still be opened by its path.
        EXPECT_EQ(AccessRules::readDocument(legacyAdmin, at, c.doc).allowed, c.toLegacyAdmin)
            << c.name;
        EXPECT_EQ(AccessRules::mayReturn(adminA, at, c.doc), c.toAdminA) << c.name;
        // There is no column for legacy staff because the answer is no in each row. None of the
        // paths is users/old2, so the exception for one's own account does not come into play.
        EXPECT_FALSE(AccessRules::mayReturn(legacyStaff, at, c.doc)) << c.name;
    }
    // One's own document is always one's own.
    EXPECT_TRUE(AccessRules::mayReturn(legacyStaff, ResourcePath::parse("users/old2"), oldStaff));
}

} // namespace
} // namespace velmora::server
