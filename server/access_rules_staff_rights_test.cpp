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

AccessContext userOf(const QString& uid, const Map& doc) {
    AccessContext context;
    context.user = AccessUser::fromDocument(uid, doc);
    context.restaurants.insert("A", Map{{"name", "A"}, {"status", "active"}});
    context.restaurants.insert("B", Map{{"name", "B"}, {"status", "active"}});
    context.restaurants.insert("C", Map{{"name", "C"}, {"status", "deactivated"}});
    return context;
}

Map with(Map m, const char* key, const docstore::Value& value) {
    m.insert(QString::fromLatin1(key), value);
    return m;
}

// One write and whether the rules let it through; a refusal always says why.
struct Case {
    const char* name;
    const AccessContext& who;
    const char* path;
    std::optional<Map> before;
    std::optional<Map> after;
    bool allowed;
};

template <std::size_t N> void expectDecisions(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        const AccessDecision decision = AccessRules::write(
            c.who, ResourcePath::parse(QString::fromLatin1(c.path)), c.before, c.after);
        EXPECT_EQ(decision.allowed, c.allowed) << c.name << ": " << decision.message.toStdString();
        if (!c.allowed) {
            EXPECT_FALSE(decision.message.isEmpty()) << c.name;
        }
    }
}

TEST(AccessRulesStaffRights, SettingsAndRightsAreWrittenByAdminsOnly) {
    const AccessContext admin = userOf(
        "adminA",
        {{"role", "Admin"}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"C", "Admin"}}}});
    const AccessContext staff = userOf("staffA", {{"role", "Staff"}, {"restaurantId", "A"}});
    const Map restaurantA{{"name", "A"}, {"status", "active"}, {"staffEditDeleteLimitMinutes", 10}};
    const Map restaurantC{{"name", "C"}, {"status", "deactivated"}};
    const Map adminDoc{{"role", "Admin"},
                       {"restaurantId", "A"},
                       {"restaurantRoles", Map{{"C", "Admin"}}},
                       {"allowMarkAsDelivered", false}};
    const Map staffMember{
        {"role", "Staff"}, {"restaurantId", "A"}, {"allowMarkAsDelivered", false}};
    const Map otherStaff{{"role", "Staff"}, {"restaurantId", "B"}, {"allowMarkAsDelivered", false}};
    const Timestamp now{1700000000, 0};
    const Map taxes = with(with(with(restaurantA, "cgstPercentage", 2.5), "sgstPercentage", 2.5),
                           "updatedAt", now);
    const Map limit = with(with(restaurantA, "staffEditDeleteLimitMinutes", 0), "updatedAt", now);
    const Map order{{"name", "Table 4"}, {"items", docstore::Array{}}};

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
    const AccessContext legacyAdmin = userOf("old1", {{"role", "Admin"}});
    const AccessContext legacyStaff = userOf("old2", {{"role", "Staff"}});
    const AccessContext adminA = userOf("adminA", {{"role", "Admin"}, {"restaurantId", "A"}});
    const Timestamp now{1700000000, 0};
    const Map taxes{{"cgstPercentage", 2.5}, {"sgstPercentage", 2.5}, {"updatedAt", now}};
    const Map stored{{"cgstPercentage", 0}, {"staffEditDeleteLimitMinutes", 5}};
    const Map limit = with(with(stored, "staffEditDeleteLimitMinutes", 0), "updatedAt", now);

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
    EXPECT_TRUE(AccessRules::listenDocument(legacyStaff, legacyDoc, stored).allowed);
    EXPECT_FALSE(AccessRules::readDocument(adminA, legacyDoc, stored).allowed);
    EXPECT_FALSE(AccessRules::readDocument(legacyAdmin,
                                           ResourcePath::parse(QStringLiteral("restaurants/A")),
                                           Map{{"name", "A"}})
                     .allowed);
}

} // namespace
} // namespace velmora::server
