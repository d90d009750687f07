/*
 * Checks how a user record decodes from an empty map, from fields of the wrong type and from
 * properly stored flags. The assigned restaurants are checked through the same records.
 */
#include "platform/records/user_record.h"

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

    // Home " 12 " and the key " 12" both trim to 12 and count once. B stays because its role 3
    // reads as the text "3", while the blank key and the empty roles of C and D are dropped. The
    // restaurantId field itself keeps its spaces.
    const UserRecord odd = UserRecord::decode(
        "u2", Map{{"role", 7},
                  {"restaurantId", " 12 "},
                  {"restaurantRoles",
                   Map{{" 12", "Staff"}, {"B", 3}, {" ", "Admin"}, {"C", "  "}, {"D", Value()}}},
                  {"active", "no"},
                  {"allowMarkAsDelivered", 1}});
    EXPECT_EQ(odd.role, "7");
    EXPECT_EQ(odd.restaurantId, " 12 ");
    EXPECT_EQ(odd.assignedRestaurantIds(), (QStringList{"12", "B"}));
    EXPECT_TRUE(odd.active) << "only a stored false deactivates";
    EXPECT_FALSE(odd.allowMarkAsDelivered) << "only a stored true allows";

    const UserRecord off =
        UserRecord::decode("u3", Map{{"active", false}, {"allowMarkAsDelivered", true}});
    EXPECT_FALSE(off.active);
    EXPECT_TRUE(off.allowMarkAsDelivered);
}

} // namespace
} // namespace velmora::records
