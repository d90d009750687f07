// The back office's rules, as a table: a restaurant's expenses are read and written by its
// admins only, and only its admins list its bills; staff still reach the one bill they settle.
#include "server/access_rules.h"

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using docstore::Map;
using docstore::QuerySpec;
using docstore::ResourcePath;

// Builds what the rules judge by: the user decoded from a users document, and a restaurant map
// that holds only A, marked active. B is not in the map, so the admin of B appears here as an
// outsider to A.
AccessContext contextFor(const Map& userDoc) {
    AccessContext context;
    context.user = AccessUser::fromDocument("u1", userDoc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    return context;
}

// Splits a collection path into the two halves a query needs: restaurants/A/expenses gives the
// parent restaurants/A and the id expenses, while the single segment expenses gives the root as
// its parent.
QuerySpec queryOf(const ResourcePath& collection) {
    QuerySpec query;
    query.parent = collection.parent();
    query.collectionId = collection.lastSegment();
    return query;
}

TEST(BackOfficeAccessRulesTest, ExpensesAndBillListsAreForAdmins) {
    const Map staff{{"role", "Staff"}, {"restaurantId", "A"}, {"active", true}};
    const Map admin{
        {"role", "Admin"}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"A", "Admin"}}}};
    const Map otherAdmin{
        {"role", "Admin"}, {"restaurantId", "B"}, {"restaurantRoles", Map{{"B", "Admin"}}}};
    // The two older-layout users have no restaurantId, and their cases use paths that start at the
    // root.
    const Map legacyStaff{{"role", "Staff"}, {"active", true}};
    const Map legacyAdmin{{"role", "Admin"}, {"active", true}};
    // One map serves as the document read, the one added and the one deleted.
    const Map expense{{"title", "Rent"}, {"amount", 9000.5}, {"category", ""}, {"note", ""}};
    struct Case {
        const char* who;
        const Map* user;
        const char* path; // an expense document
        bool expenses;    // reads, adds and deletes expenses
        bool listsBills;  // queries the bills
    };
    const std::vector<Case> cases = {
        {"admin", &admin, "restaurants/A/expenses/e1", true, true},
        {"staff", &staff, "restaurants/A/expenses/e1", false, false},
        {"another restaurant's admin", &otherAdmin, "restaurants/A/expenses/e1", false, false},
        {"older-layout admin", &legacyAdmin, "expenses/e1", true, true},
        {"older-layout staff", &legacyStaff, "expenses/e1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const AccessContext context = contextFor(*c.user);
        const ResourcePath path = ResourcePath::parse(c.path);
        EXPECT_EQ(AccessRules::readDocument(context, path, expense).allowed, c.expenses);
        // No document before and one after is an add; the next check swaps the two, which makes it
        // a deletion.
        EXPECT_EQ(AccessRules::write(context, path, std::nullopt, expense).allowed, c.expenses);
        EXPECT_EQ(AccessRules::write(context, path, expense, std::nullopt).allowed, c.expenses);
        EXPECT_EQ(AccessRules::mayReturn(context, path), c.expenses);
        EXPECT_EQ(AccessRules::query(context, queryOf(path.parent()), true).allowed, c.expenses);
        // Bills sit beside the expenses. Two steps up from restaurants/A/expenses/e1 is
        // restaurants/A, which gives restaurants/A/transactions; two steps up from expenses/e1 is
        // the root, so the collection is parsed by its bare name.
        const ResourcePath bills = path.parent().parent().isRoot()
                                       ? ResourcePath::parse("transactions")
                                       : path.parent().parent().child("transactions");
        EXPECT_EQ(AccessRules::query(context, queryOf(bills), false).allowed, c.listsBills);
    }
    // Staff still read a bill by its id, and the open orders the dashboard counts.
    const AccessContext context = contextFor(staff);
    // The same staff user was refused the list of bills in the loop, so reading one by id has to
    // be judged apart from querying.
    EXPECT_TRUE(AccessRules::readDocument(context,
                                          ResourcePath::parse("restaurants/A/transactions/t1"),
                                          Map{{"total", 10}})
                    .allowed);
    EXPECT_TRUE(
        AccessRules::query(context, queryOf(ResourcePath::parse("restaurants/A/tables")), true)
            .allowed);
}

} // namespace
} // namespace velmora::server
