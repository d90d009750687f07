// The menu's rules for staff and admins, as a table: staff change only the stock fields of
// existing items and raise the revision; admins keep the whole menu. Saved bill customers are
// read and written by the restaurant's users, and staff accounts stay the admins'.
#include "server/access_rules.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::Map;
using docstore::ResourcePath;
using docstore::Timestamp;

// Each user gets the same id, u1, and the only restaurant known is an active A. A test whose users
// belong elsewhere has to insert that restaurant itself.
AccessContext contextFor(const Map& userDoc) {
    AccessContext context;
    context.user = AccessUser::fromDocument("u1", userDoc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    return context;
}

// The starting point of the item rows. It has inStock but none of the other stock fields, so a row
// that sets those adds fields rather than altering them.
Map item() {
    return Map{{"name", "Paneer Tikka"}, {"price", 260}, {"sortOrder", 1}, {"inStock", true}};
}

// Takes the map by value, so the caller's map stays as it was and calls can be nested. A field
// that is already there is replaced.
Map with(Map m, const char* field, const docstore::Value& value) {
    m.insert(field, value);
    return m;
}

TEST(MenuStockAccessRulesTest, StaffChangeOnlyStockFieldsAndTheRevision) {
    const Map staff{{"role", "Staff"}, {"restaurantId", "A"}, {"active", true}};
    const Map admin{
        {"role", "Admin"}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"A", "Admin"}}}};
    // Differs from item() in the stock fields alone: inStock turns false and the other three are
    // added. Name, price and sortOrder stay equal, which is what makes it a write staff may do.
    const Map outAuto = with(with(with(with(item(), "inStock", false), "stockMode", "auto"),
                                  "nextStockTime", Timestamp{1773000000, 0}),
                             "restaurantId", "A");
    const Map meta{{"menuRevision", 4}};
    struct Case {
        const char* what;
        const char* path;
        // No `before` means the document is being created, no `after` that it is being deleted.
        std::optional<Map> before;
        std::optional<Map> after;
        bool staffAllowed;
        bool adminAllowed;
    };
    // The back-in-stock row starts from outAuto and ends without nextStockTime, so it also covers
    // the removal of an allowed field. In the row with the price change, inStock alone would pass,
    // but one forbidden field refuses the whole write. The bill customer rows lie outside `menus`,
    // where the menu rule has no objection, so staff get the same answer there as admins.
    const std::vector<Case> cases = {
        {"mark an item out until a time", "restaurants/A/menus/c1/items/i1", item(), outAuto, true,
         true},
        {"mark it back in stock", "restaurants/A/menus/c1/items/i1", outAuto,
         with(with(item(), "stockMode", "manual"), "restaurantId", "A"), true, true},
        {"change an item's price", "restaurants/A/menus/c1/items/i1", item(),
         with(item(), "price", 1), false, true},
        {"stock change with a price change", "restaurants/A/menus/c1/items/i1", item(),
         with(with(item(), "inStock", false), "price", 1), false, true},
        {"create an item", "restaurants/A/menus/c1/items/i2", std::nullopt, outAuto, false, true},
        {"delete an item", "restaurants/A/menus/c1/items/i1", item(), std::nullopt, false, true},
        {"rename a category", "restaurants/A/menus/c1", Map{{"name", "Starters"}},
         Map{{"name", "Mains"}}, false, true},
        {"raise the revision", "restaurants/A/menus/_meta", meta,
         Map{{"menuRevision", 5}, {"updatedAt", Timestamp{1773000000, 0}}}, true, true},
        {"create the revision", "restaurants/A/menus/_meta", std::nullopt, Map{{"menuRevision", 1}},
         true, true},
        {"put other fields on the revision", "restaurants/A/menus/_meta", meta,
         Map{{"menuRevision", 5}, {"note", "x"}}, false, true},
        {"delete the revision", "restaurants/A/menus/_meta", meta, std::nullopt, false, true},
        {"older layout: stock of an item", "menus/c1/items/i1", item(),
         with(with(item(), "inStock", false), "restaurantId", "default_legacy"), true, true},
        {"older layout: an item's name", "menus/c1/items/i1", item(), with(item(), "name", "X"),
         false, true},
        {"save a bill customer", "restaurants/A/bill_customer_contacts/919876543210", std::nullopt,
         Map{{"name", "Ravi"}, {"mobile", "9876543210"}, {"mobileNormalized", "919876543210"}},
         true, true},
        {"remove a bill customer", "restaurants/A/bill_customer_contacts/919876543210",
         Map{{"name", "Ravi"}}, std::nullopt, true, true},
    };
    // With neither restaurantId nor restaurantRoles, these two are users of the older layout,
    // whose menu lies at the top level of the store.
    const Map legacyStaff{{"role", "Staff"}, {"active", true}};
    const Map legacyAdmin{{"role", "Admin"}, {"active", true}};
    for (const Case& c : cases) {
        // A path that starts at menus/ names no restaurant, so its rows run with the users who
        // have none. The other rows need users assigned to A.
        const bool legacy = QString::fromLatin1(c.path).startsWith("menus/");
        // Running each row for both roles catches a rule that is too tight for admins as well as
        // one that is too loose for staff.
        for (const bool asAdmin : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (asAdmin ? " as admin" : " as staff"));
            const AccessContext context = contextFor(legacy ? (asAdmin ? legacyAdmin : legacyStaff)
                                                            : (asAdmin ? admin : staff));
            // Asks the general write decision rather than menuStockWriteRule, so the restaurant's
            // access check and the menu rule are tested together, as a real write meets them.
            EXPECT_EQ(
                AccessRules::write(context, ResourcePath::parse(c.path), c.before, c.after).allowed,
                asAdmin ? c.adminAllowed : c.staffAllowed);
        }
    }

    // Another restaurant's users reach neither A's menu nor its customers.
    const AccessContext stranger =
        contextFor(Map{{"role", "Staff"}, {"restaurantId", "B"}, {"active", true}});
    // Only inStock differs, a change the menu rule accepts from staff, so it is the restaurant's
    // access check that has to refuse this one.
    EXPECT_FALSE(AccessRules::write(stranger,
                                    ResourcePath::parse("restaurants/A/menus/c1/items/i1"), item(),
                                    with(item(), "inStock", false))
                     .allowed);
    EXPECT_FALSE(AccessRules::readDocument(
                     stranger, ResourcePath::parse("restaurants/A/bill_customer_contacts/91"),
                     Map{{"name", "Ravi"}})
                     .allowed);
}

TEST(MenuStockAccessRulesTest, OnlyTheRestaurantsAdminsManageItsStaff) {
    const Map staffDoc{{"name", "Meera"},
                       {"email", "m@example.com"},
                       {"role", "Staff"},
                       {"restaurantId", "A"},
                       {"active", true}};
    // `deactivatedBy` holds u1 because that is the id contextFor gives the writer.
    const Map deactivated = with(with(staffDoc, "active", false), "deactivatedBy", "u1");
    struct Case {
        const char* what;
        // The writer is kept as a user document, not as a context, because the loop builds a
        // context for each row and adds a restaurant to it.
        Map writer;
        std::optional<Map> before;
        Map after;
        bool allowed;
    };
    const Map admin{
        {"role", "Admin"}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"A", "Admin"}}}};
    // Has the same role and shape as `admin` and differs only in the restaurant, so the rows that
    // refuse it turn on staffDoc belonging to A.
    const Map otherAdmin{
        {"role", "Admin"}, {"restaurantId", "B"}, {"restaurantRoles", Map{{"B", "Admin"}}}};
    const Map staff{{"role", "Staff"}, {"restaurantId", "A"}, {"active", true}};
    // Each row writes users/s1, which is never the writer's own account. The last row is by the
    // admin who may create and deactivate this very account, and shows that managing staff does
    // not extend to raising one to admin.
    const std::vector<Case> cases = {
        {"admin creates staff", admin, std::nullopt, staffDoc, true},
        {"admin deactivates staff", admin, staffDoc, deactivated, true},
        {"another restaurant's admin creates staff of A", otherAdmin, std::nullopt, staffDoc,
         false},
        {"another restaurant's admin deactivates staff of A", otherAdmin, staffDoc, deactivated,
         false},
        {"staff creates staff", staff, std::nullopt, staffDoc, false},
        {"staff deactivates a colleague", staff, staffDoc, deactivated, false},
        {"admin makes staff an admin", admin, staffDoc, with(staffDoc, "role", "Admin"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccessContext context = contextFor(c.writer);
        // B has to exist and be active here. Otherwise otherAdmin could be refused because its own
        // restaurant is unknown, and the rows would prove nothing about staff of A.
        context.restaurants.insert("B", Map{{"name", "B"}, {"status", "active"}});
        EXPECT_EQ(
            AccessRules::write(context, ResourcePath::parse("users/s1"), c.before, c.after).allowed,
            c.allowed);
    }
}

} // namespace
} // namespace velmora::server
