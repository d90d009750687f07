/*
 * Pins down how stored documents become user, staff and stock records when fields are missing,
 * blank or of the wrong type. Most tests pass a small field map to fromFirestore and compare the
 * decoded values; the stock entry is filled in by hand, as its key and automatic state are
 * computed from its fields. Wrongly typed values fall back to defaults here instead of raising
 * errors.
 */
#include "app/core/models/menu_stock_entry.h"
#include "app/core/models/staff_member.h"
#include "app/core/models/user_profile.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

TEST(UserProfileTest, OnlyRoleTakesEveryDefault) {
    const auto p = UserProfile::fromFirestore({{"role", "Admin"}}, "u1");
    EXPECT_EQ(p.uid, "u1");
    EXPECT_EQ(p.email, "");
    EXPECT_EQ(p.role, "Admin");
    EXPECT_FALSE(p.name.has_value());
    EXPECT_FALSE(p.restaurantId.has_value());
    EXPECT_TRUE(p.restaurantRoles.isEmpty());
    EXPECT_TRUE(p.active);
    EXPECT_FALSE(p.allowMarkAsDelivered);
    EXPECT_FALSE(p.createdAt.has_value());
    EXPECT_TRUE(p.isAdmin());
    EXPECT_TRUE(p.isRestaurantUser());
}

// Text and numbers are not read as booleans. The string "false" leaves active at true, and the
// string "true" or the number 1 leaves allowMarkAsDelivered at false.
TEST(UserProfileTest, OnlyExactBooleansCount) {
    struct Case {
        Value active;
        Value allow;
        bool expectActive;
        bool expectAllow;
    };
    const Case cases[] = {
        {Value("false"), Value("true"), true, false},
        {Value(false), Value(true), false, true},
        {Value(0), Value(1), true, false},
        {Value(), Value(), true, false},
    };
    for (const auto& c : cases) {
        Map data{{"active", c.active}, {"allowMarkAsDelivered", c.allow}};
        const auto p = UserProfile::fromFirestore(data, "u");
        EXPECT_EQ(p.active, c.expectActive) << c.active.debugString().toStdString();
        EXPECT_EQ(p.allowMarkAsDelivered, c.expectAllow) << c.allow.debugString().toStdString();
    }
    EXPECT_EQ(UserProfile::fromFirestore({}, "u").role, "Staff");
}

TEST(UserProfileTest, AssignedRestaurantsAreTrimmedOrderedAndUnique) {
    // Only " r2 " survives, trimmed to "r2": the entry for "r3" has a blank role and the last one
    // has an empty key.
    Map roles{{" r2 ", "Admin"}, {"r3", " "}, {"", "Admin"}};
    const auto p = UserProfile::fromFirestore(
        {{"role", "Admin"}, {"restaurantId", " r1 "}, {"restaurantRoles", Value(roles)}}, "u");
    EXPECT_EQ(p.assignedRestaurantIds(), QStringList({"r1", "r2"}));
    EXPECT_TRUE(p.hasMultipleRestaurants());
    EXPECT_FALSE(p.managesRestaurant("r3"));
    EXPECT_TRUE(p.managesRestaurant("r2"));

    // The home restaurant also appears among the roles, so it is listed once and does not count as
    // a second restaurant.
    const auto single = UserProfile::fromFirestore(
        {{"restaurantId", "r2"}, {"restaurantRoles", Value(Map{{"r2", "Admin"}})}}, "u");
    EXPECT_EQ(single.assignedRestaurantIds(), QStringList({"r2"}));
    EXPECT_FALSE(single.hasMultipleRestaurants());

    // A value that is not a map gives no roles, even when its text looks like a restaurant id.
    EXPECT_TRUE(UserProfile::parseRestaurantRoles(Value("r1")).isEmpty());
}

TEST(UserProfileTest, EmptyRestaurantIdIsPresentAndTimestampsOnlyCount) {
    const auto p = UserProfile::fromFirestore(
        {{"restaurantId", ""}, {"createdAt", Value(Timestamp::fromMSecsSinceEpoch(1000))}}, "u");
    // A stored empty id stays distinct from a missing one, yet it adds nothing to the assigned
    // restaurants.
    ASSERT_TRUE(p.restaurantId.has_value());
    EXPECT_EQ(*p.restaurantId, "");
    EXPECT_TRUE(p.assignedRestaurantIds().isEmpty());
    ASSERT_TRUE(p.createdAt.has_value());
    EXPECT_EQ(p.createdAt->toMSecsSinceEpoch(), 1000);
    // A date stored as text is not parsed, so createdAt stays unset.
    EXPECT_FALSE(UserProfile::fromFirestore({{"createdAt", "2024-01-01"}}, "u").createdAt);
    EXPECT_TRUE(p.copyWith(true).allowMarkAsDelivered);
}

TEST(StaffMemberTest, BlankNameListsAsStaff) {
    const auto m = StaffMember::fromFirestore({{"name", "  "}}, "s1");
    EXPECT_EQ(m.name, "Staff");
    EXPECT_EQ(m.role, "Staff");
    EXPECT_EQ(m.email, "");
    EXPECT_EQ(StaffMember::fromFirestore({{"name", " Asha "}}, "s").name, "Asha");
}

TEST(MenuStockEntryTest, KeyAndAutoOut) {
    MenuStockEntry e;
    e.targetKeys = {"c1|i1", "c1|i2"};
    EXPECT_EQ(e.key(), "c1|i1~c1|i2");
    e.inStock = false;
    e.stockMode = "auto";
    // Being out of stock in "auto" mode is not enough; the entry also needs a next stock time.
    // That time is tested for presence and not compared with the clock.
    EXPECT_FALSE(e.isAutoOut());
    e.nextStockTime = QDateTime::currentDateTime();
    EXPECT_TRUE(e.isAutoOut());
}

} // namespace
} // namespace velmora
