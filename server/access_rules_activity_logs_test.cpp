// The audit trail's rules, as a table: restaurant users add entries in their own name only, and
// no entry is ever changed or deleted, by staff or admins.
#include "server/access_rules.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::ResourcePath;
using docstore::Timestamp;

// Builds the context for account u1 with the given user document. Only restaurant A has a
// document, and it is active, so a refusal under A does not come from a closed restaurant.
AccessContext contextFor(const Map& userDoc) {
    AccessContext context;
    context.user = AccessUser::fromDocument("u1", userDoc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    return context;
}

// Builds a log entry that differs between calls only in userId. A null value leaves the key out
// altogether, which keeps the missing id apart from one of the wrong type, such as the number 1.
Map entry(const docstore::Value& userId) {
    Map m{{"action", "Delete Items"},
          {"userName", "Ravi"},
          {"details", "Paneer Tikka"},
          {"source", "order_items"},
          {"items", Array{Map{{"name", "Paneer Tikka"}, {"qty", 1}}}},
          {"itemCount", 1},
          {"createdAt", Timestamp{1773000000, 0}}};
    if (!userId.isNull()) {
        m.insert("userId", userId);
    }
    return m;
}

// Goes through AccessRules::write, so the cases cover the restaurant's own access check as well as
// the log rule. In a row, nullopt before means a creation, nullopt after a deletion, and two
// documents a change.
TEST(ActivityLogAccessRulesTest, EntriesAreAddedInTheWritersOwnNameAndNeverChanged) {
    const Map staff{{"role", "Staff"}, {"restaurantId", "A"}, {"active", true}};
    const Map admin{
        {"role", "Admin"}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"A", "Admin"}}}};
    // Has no restaurantId, because an account assigned to no restaurant may use the top-level
    // collections.
    const Map legacyStaff{{"role", "Staff"}, {"active", true}};
    struct Case {
        const char* what;
        const char* path;
        std::optional<Map> before;
        std::optional<Map> after;
        bool allowed; // for staff and admins of A alike
    };
    const docstore::Value none;
    // In the take-over row the new document already carries u1, so the id check alone would let it
    // pass; it is refused because a stored entry exists. The tables row has no userId and must
    // still be allowed, which shows that the log rule stays within its collection.
    const std::vector<Case> cases = {
        {"add an entry in one's own name", "restaurants/A/activity_logs/e1", std::nullopt,
         entry("u1"), true},
        {"add an entry in another user's name", "restaurants/A/activity_logs/e1", std::nullopt,
         entry("u2"), false},
        {"add an entry without a user id", "restaurants/A/activity_logs/e1", std::nullopt,
         entry(none), false},
        {"add an entry with a user id that is no text", "restaurants/A/activity_logs/e1",
         std::nullopt, entry(1), false},
        {"change an entry", "restaurants/A/activity_logs/e1", entry("u1"),
         [] {
             // Keeps u1's own userId, so that the refusal rests on the entry being changed and not
             // on its name.
             Map m = entry("u1");
             m.insert("details", "nothing happened");
             return m;
         }(),
         false},
        {"take another's entry over", "restaurants/A/activity_logs/e1", entry("u2"), entry("u1"),
         false},
        {"delete an entry", "restaurants/A/activity_logs/e1", entry("u1"), std::nullopt, false},
        {"other collections keep their rules", "restaurants/A/tables/t1", std::nullopt,
         Map{{"name", "Table 1"}}, true},
    };
    // Staff and admin must get the same answer in each row, so an exception made for admins would
    // fail here.
    for (const Map* user : {&staff, &admin}) {
        const AccessContext context = contextFor(*user);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " as " +
                         user->value("role").toString().toStdString());
            EXPECT_EQ(
                AccessRules::write(context, ResourcePath::parse(c.path), c.before, c.after).allowed,
                c.allowed);
        }
    }

    // The older layout's trail follows the same rules.
    const AccessContext legacy = contextFor(legacyStaff);
    const ResourcePath legacyEntry = ResourcePath::parse("activity_logs/e1");
    EXPECT_TRUE(AccessRules::write(legacy, legacyEntry, std::nullopt, entry("u1")).allowed);
    EXPECT_FALSE(AccessRules::write(legacy, legacyEntry, std::nullopt, entry("u2")).allowed);
    EXPECT_FALSE(AccessRules::write(legacy, legacyEntry, entry("u1"), std::nullopt).allowed);
    // Staff of another restaurant add nothing to A's trail, even in their own name.
    const AccessContext stranger =
        contextFor(Map{{"role", "Staff"}, {"restaurantId", "B"}, {"active", true}});
    // The entry names u1 correctly and would satisfy the log rule, so the refusal has to come from
    // the account belonging to B.
    EXPECT_FALSE(AccessRules::write(stranger, ResourcePath::parse("restaurants/A/activity_logs/e1"),
                                    std::nullopt, entry("u1"))
                     .allowed);
}

} // namespace
} // namespace velmora::server
