/*
 * Pins what Restaurant reads from stored maps and what it writes back: exact status words, numbers
 * that are cut or refused, the joined mobile line, and maps that must come back unchanged. The
 * maps are small and built by hand, and the keys they leave out exercise the defaults.
 */
#include "app/records/decode_error.h"
#include "app/records/restaurant.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

// Only the exact lower-case word deactivates; another case, an unknown word and null all fall back
// to active.
TEST(RestaurantTest, StatusMatchesMemberNamesExactly) {
    struct Case {
        Value stored;
        RestaurantStatus expected;
    };
    const Case cases[] = {
        {Value("Deactivated"), RestaurantStatus::active},
        {Value("paused"), RestaurantStatus::active},
        {Value("deactivated"), RestaurantStatus::deactivated},
        {Value(), RestaurantStatus::active},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Restaurant::fromFirestore({{"status", c.stored}}, "r").status, c.expected)
            << c.stored.debugString().toStdString();
    }
}

TEST(RestaurantTest, NumbersAndDefaults) {
    const auto r = Restaurant::fromFirestore(
        {{"staffEditDeleteLimitMinutes", 2.9}, {"cgstPercentage", 5}, {"sgstPercentage", 2.5}},
        "r1");
    EXPECT_EQ(r.id, "r1");
    EXPECT_EQ(r.name, "Restaurant");
    EXPECT_EQ(r.staffEditDeleteLimitMinutes, 2);
    EXPECT_DOUBLE_EQ(r.cgstPercentage, 5.0);
    EXPECT_DOUBLE_EQ(r.sgstPercentage, 2.5);
    // The negative value tells cutting toward zero apart from rounding down, which would give -3.
    EXPECT_EQ(Restaurant::fromFirestore({{"staffEditDeleteLimitMinutes", -2.9}}, "r")
                  .staffEditDeleteLimitMinutes,
              -2);
    // Number fields do not share the leniency of the texts: digits in a string and a boolean both
    // throw.
    EXPECT_THROW(Restaurant::fromFirestore({{"cgstPercentage", "5"}}, "r"), DecodeError);
    EXPECT_THROW(Restaurant::fromFirestore({{"staffEditDeleteLimitMinutes", true}}, "r"),
                 DecodeError);
    // The first argument is none and keeps 5.0; only the second percentage is replaced.
    const auto copy = r.copyWith(std::nullopt, 9.0);
    EXPECT_DOUBLE_EQ(copy.cgstPercentage, 5.0);
    EXPECT_DOUBLE_EQ(copy.sgstPercentage, 9.0);
}

TEST(RestaurantTest, MobileNumbersLine) {
    EXPECT_EQ(
        Restaurant::fromFirestore({{"mobile1", " 98"}, {"mobile3", ""}}, "r").mobileNumbersLine(),
        "98");
    // The third mobile is stored as the integer 3 and still joins the line, because texts are
    // converted on reading.
    EXPECT_EQ(Restaurant::fromFirestore({{"mobile1", "1"}, {"mobile2", "2 "}, {"mobile3", 3}}, "r")
                  .mobileNumbersLine(),
              "1, 2, 3");
}

TEST(RestaurantTest, StoredFormsRoundTrip) {
    const Timestamp created{1'700'000'000, 0};
    // The empty mobile2 must come back as an empty text, not as a missing key.
    const Map full{{"name", "Spice Route"},
                   {"status", "deactivated"},
                   {"adminEmail", "admin@example.com"},
                   {"address", "MG Road"},
                   {"logoUrl", "https://img.example/logo.png"},
                   {"qrCodeUrl", "https://img.example/qr.png"},
                   {"mobile1", "98"},
                   {"mobile2", ""},
                   {"mobile3", "97"},
                   {"createdAt", Value(created)},
                   {"cgstPercentage", 2.5},
                   {"sgstPercentage", 2.5},
                   {"staffEditDeleteLimitMinutes", 15}};
    // encode writes name, status and the three numbers in any case, so this small map has to list
    // them, zeros included, to come back the same. The last two keys have no member and travel
    // through otherFields.
    Map kept{{"name", "Cafe"},
             {"status", "active"},
             {"cgstPercentage", 0.0},
             {"sgstPercentage", 0.0},
             {"staffEditDeleteLimitMinutes", 0},
             {"imagekitPublicKey", "public_abc"},
             {"printing", Map{{"copies", 2}}}};
    for (const Map& stored : {full, kept}) {
        const Restaurant r = Restaurant::fromFirestore(stored, "r1");
        EXPECT_EQ(Value(r.encode()).debugString().toStdString(),
                  Value(stored).debugString().toStdString());
        EXPECT_EQ(Restaurant::fromFirestore(r.encode(), "r1"), r);
    }
    EXPECT_EQ(Restaurant::fromFirestore(kept, "r1").otherFields,
              (Map{{"imagekitPublicKey", "public_abc"}, {"printing", Map{{"copies", 2}}}}));

    // Lenient texts: a number is read as its text, a missing one stays missing.
    const Restaurant odd = Restaurant::fromFirestore(Map{{"name", 7}, {"mobile1", 98}}, "r2");
    EXPECT_EQ(odd.name, "7");
    EXPECT_EQ(odd.mobile1, "98");
    EXPECT_FALSE(odd.address);
    EXPECT_FALSE(odd.encode().contains("address"));
}

} // namespace
} // namespace velmora
