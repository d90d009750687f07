// The inventory's rules, as a table: a restaurant's admins read and write its stock items and
// movements; its staff do neither, on either layout.
#include "server/access_rules.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::Map;
using docstore::QuerySpec;
using docstore::ResourcePath;

// Only restaurant A is known to the context, and it is active, so a refusal below cannot come from
// the restaurant's status.
AccessContext contextFor(const Map& userDoc) {
    AccessContext context;
    context.user = AccessUser::fromDocument("u1", userDoc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    return context;
}

TEST(InventoryAccessRulesTest, OnlyAdminsReadAndWriteTheInventory) {
    const Map staff{{"role", "Staff"}, {"restaurantId", "A"}, {"active", true}};
    const Map admin{
        {"role", "Admin"}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"A", "Admin"}}}};
    const Map otherAdmin{
        {"role", "Admin"}, {"restaurantId", "B"}, {"restaurantRoles", Map{{"B", "Admin"}}}};
    const Map legacyStaff{{"role", "Staff"}, {"active", true}};
    const Map legacyAdmin{{"role", "Admin"}, {"active", true}};
    // The same document is used for each path, even the one in `tables`; the expected result
    // depends on the path and the user alone.
    const Map item{{"menuItemKey", "c|i"}, {"currentStock", 8}};
    struct Case {
        const char* path;
        bool staffAllowed;
    };
    // The `tables` row is the control: staff of A must pass there, which shows that their refusal
    // in the other two rows is about the inventory and not about the restaurant.
    const std::vector<Case> paths = {
        {"restaurants/A/inventory_items/c__i", false},
        {"restaurants/A/inventory_movements/m1", false},
        {"restaurants/A/tables/t1", true},
    };
    struct Who {
        const char* name;
        const Map* user;
        bool inventory; // may this user reach A's inventory
    };
    // Each entry points to a map declared above, which lives until the test ends.
    for (const Who& who : {Who{"staff", &staff, false}, Who{"admin", &admin, true},
                           Who{"another restaurant's admin", &otherAdmin, false}}) {
        const AccessContext context = contextFor(*who.user);
        for (const Case& c : paths) {
            SCOPED_TRACE(std::string(c.path) + " as " + who.name);
            // An inventory path follows the user's own flag; `tables` is open to all but the admin
            // of B. For staff the three rows therefore give false, false and true, for A's admin
            // true throughout, and for B's admin false throughout.
            const bool expected = QString::fromLatin1(c.path).contains(QLatin1String("inventory"))
                                      ? who.inventory
                                      : (who.user != &otherAdmin);
            const ResourcePath path = ResourcePath::parse(c.path);
            EXPECT_EQ(AccessRules::readDocument(context, path, item).allowed, expected);
            // An add has no document before it, and the deletion on the next line has none after
            // it.
            EXPECT_EQ(AccessRules::write(context, path, std::nullopt, item).allowed, expected);
            EXPECT_EQ(AccessRules::write(context, path, item, std::nullopt).allowed, expected);
            EXPECT_EQ(AccessRules::mayReturn(context, path), expected);
            QuerySpec query;
            // Two steps up from restaurants/A/tables/t1 is restaurants/A, the query's parent; one
            // step up ends in tables, the collection to list.
            query.parent = path.parent().parent();
            query.collectionId = path.parent().lastSegment();
            EXPECT_EQ(AccessRules::query(context, query, false).allowed, expected);
        }
    }
    // The older-layout users are checked against a root path without a restaurant in it; admin and
    // staff must differ there in the same way.
    for (const Who& who : {Who{"older-layout staff", &legacyStaff, false},
                           Who{"older-layout admin", &legacyAdmin, true}}) {
        const AccessContext context = contextFor(*who.user);
        SCOPED_TRACE(who.name);
        const ResourcePath path = ResourcePath::parse("inventory_items/c__i");
        EXPECT_EQ(AccessRules::readDocument(context, path, item).allowed, who.inventory);
        EXPECT_EQ(AccessRules::write(context, path, std::nullopt, item).allowed, who.inventory);
        EXPECT_EQ(AccessRules::mayReturn(context, path), who.inventory);
        QuerySpec group;
        // This query covers every collection of that name at any depth, not the one below a given
        // parent. It is asked as staff of restaurant A, not as the user of the current round.
        group.allDescendants = true;
        group.collectionId = QStringLiteral("inventory_movements");
        EXPECT_FALSE(AccessRules::query(contextFor(staff), group, false).allowed);
    }
}

} // namespace
} // namespace velmora::server
