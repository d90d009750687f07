/*
 * Exercises decode, encode and assignedRestaurantIds of UserRecord on maps built in memory. The
 * first test goes one way, from sparse or oddly typed fields to the record's members; the second
 * goes there and back, and compares what encode gives with what decode was handed.
 */
#include "app/records/user_record.h"

#include <gtest/gtest.h>

namespace velmora::records {
namespace {

using docstore::Map;
using docstore::Value;

TEST(UserRecord, DecodesLenientlyWithTheDefaultsOfAMissingField) {
    const UserRecord empty = UserRecord::decode("u1", Map{});
    EXPECT_EQ(empty.uid, "u1");
    EXPECT_EQ(empty.role, "Staff");
    EXPECT_EQ(empty.email, "");
    EXPECT_FALSE(empty.restaurantId);
    EXPECT_TRUE(empty.active);
    EXPECT_FALSE(empty.allowMarkAsDelivered);
    EXPECT_TRUE(empty.assignedRestaurantIds().isEmpty());

    // Only two ids survive: " 12 " trims to "12", the role key " 12" trims to the same id and is
    // dropped as a duplicate, and "B" stays because its role 3 becomes the text "3". The entries
    // with a blank key, a blank role or a null role are left out.
    const UserRecord odd = UserRecord::decode(
        "u2", Map{{"role", 7},
                  {"restaurantId", " 12 "},
                  {"restaurantRoles",
                   Map{{" 12", "Staff"}, {"B", 3}, {" ", "Admin"}, {"C", "  "}, {"D", Value()}}},
                  {"active", "no"},
                  {"allowMarkAsDelivered", 1}});
    EXPECT_EQ(odd.role, "7");
    // The record keeps the id as stored; trimming happens only when the assigned ids are worked
    // out.
    EXPECT_EQ(odd.restaurantId, " 12 ");
    EXPECT_EQ(odd.assignedRestaurantIds(), (QStringList{"12", "B"}));
    EXPECT_TRUE(odd.active) << "only a stored false deactivates";
    EXPECT_FALSE(odd.allowMarkAsDelivered) << "only a stored true allows";

    const UserRecord off =
        UserRecord::decode("u3", Map{{"active", false}, {"allowMarkAsDelivered", true}});
    EXPECT_FALSE(off.active);
    EXPECT_TRUE(off.allowMarkAsDelivered);
}

TEST(UserRecord, StoredFormsRoundTrip) {
    const Map staff{{"email", "asha@example.com"},
                    {"role", "Staff"},
                    {"name", "Asha"},
                    {"restaurantId", ""},
                    {"restaurantRoles", Map{{"r1", "Staff"}, {"r2", "Admin"}}},
                    {"active", true},
                    {"allowMarkAsDelivered", false},
                    {"createdAt", Value(docstore::Timestamp{1'700'000'000, 0})}};
    // Leaves out name, restaurantId, restaurantRoles and createdAt, so encode must not invent
    // them, and adds two unknown fields that have to travel through otherFields.
    const Map admin{{"email", "admin@example.com"},
                    {"role", "Admin"},
                    {"active", false},
                    {"allowMarkAsDelivered", true},
                    {"phone", "+91 98"},
                    {"lastSeenDevice", Map{{"os", "linux"}}}};
    for (const Map& stored : {staff, admin}) {
        const UserRecord record = UserRecord::decode("u1", stored);
        EXPECT_EQ(Value(record.encode()).debugString().toStdString(),
                  Value(stored).debugString().toStdString());
    }
    EXPECT_EQ(UserRecord::decode("u1", admin).otherFields,
              (Map{{"phone", "+91 98"}, {"lastSeenDevice", Map{{"os", "linux"}}}}));
    // What the lenient reading drops (a blank role entry) stays dropped when written again.
    const UserRecord cleaned =
        UserRecord::decode("u2", Map{{"restaurantRoles", Map{{"r1", "Staff"}, {" ", "Admin"}}}});
    EXPECT_EQ(cleaned.encode().value("restaurantRoles"), Value(Map{{"r1", "Staff"}}));
    // The role was never stored here, yet encode writes the default that decode filled in.
    EXPECT_EQ(cleaned.encode().value("role"), Value("Staff"));
}

} // namespace
} // namespace velmora::records
