/*
 * Pins down how names, sources, whole documents and statuses are matched, mostly with spellings
 * that differ in case or blanks. The document and status tests run tables of cases and print the
 * case at hand when an expectation fails.
 */
#include "app/records/zomato_order_utils.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;

// Turns a null pointer into an absent value, so a table of plain C strings can hold both "absent"
// and "empty" as separate cases.
std::optional<QString> text(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    return QString::fromUtf8(value);
}

TEST(ZomatoOrderUtilsTest, OrderNames) {
    EXPECT_TRUE(ZomatoOrderUtils::isZomatoOrderName("Zomato 3"));
    EXPECT_TRUE(ZomatoOrderUtils::isZomatoOrderName("  Zomato 3  "));
    EXPECT_TRUE(ZomatoOrderUtils::isZomatoOrderName("ZOMATO-7"));
    // The word has to open the name; finding it further in is not enough.
    EXPECT_FALSE(ZomatoOrderUtils::isZomatoOrderName("My Zomato"));
    EXPECT_FALSE(ZomatoOrderUtils::isZomatoOrderName(""));
}

TEST(ZomatoOrderUtilsTest, Sources) {
    EXPECT_TRUE(ZomatoOrderUtils::isZomatoSource(text("  zomato ")));
    EXPECT_TRUE(ZomatoOrderUtils::isZomatoSource(text("Zomato")));
    EXPECT_FALSE(ZomatoOrderUtils::isZomatoSource(text("")));
    EXPECT_FALSE(ZomatoOrderUtils::isZomatoSource(std::nullopt));
    // Unlike the name, the source must match as a whole, so a suffix rules it out.
    EXPECT_FALSE(ZomatoOrderUtils::isZomatoSource(text("ZOMATO2")));
}

TEST(ZomatoOrderUtilsTest, Documents) {
    struct Case {
        const char* what;
        Map doc;
        bool zomato;
    };
    // Covers the order of the two checks: a matching source settles it, while a different, null or
    // missing source leaves the decision to the name.
    const Case cases[] = {
        {"name only", Map{{"name", "Zomato 12"}}, true},
        {"neither field", Map{}, false},
        {"source wins over a plain name", Map{{"source", "ZOMATO"}, {"name", "Table 1"}}, true},
        {"other source falls back to the name", Map{{"source", "POS"}, {"name", "zomato 1"}}, true},
        {"other source and plain name", Map{{"source", "POS"}, {"name", "Take Away 1"}}, false},
        {"null source", Map{{"source", nullptr}, {"name", "Table 2"}}, false},
        {"numeric name", Map{{"name", 5}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZomatoOrderUtils::isZomatoDoc(c.doc), c.zomato) << c.what;
    }
}

TEST(ZomatoOrderUtilsTest, StatusesAreNormalised) {
    struct Case {
        const char* status;
        const char* normalised;
    };
    // "Done" stands for unknown words, which read as "Pending" just like blank and absent ones.
    const Case cases[] = {
        {"completed", "Completed"}, {"  ready ", "Ready"}, {"PREPARING", "Preparing"},
        {"Pending", "Pending"},     {"Done", "Pending"},   {"", "Pending"},
        {"   ", "Pending"},         {nullptr, "Pending"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZomatoOrderUtils::normalizeStatus(text(c.status)),
                  QString::fromUtf8(c.normalised))
            << (c.status ? c.status : "(absent)");
    }
    EXPECT_TRUE(ZomatoOrderUtils::isCompletedStatus(text(" COMPLETED")));
    EXPECT_FALSE(ZomatoOrderUtils::isCompletedStatus(text("Ready")));
    EXPECT_FALSE(ZomatoOrderUtils::isCompletedStatus(std::nullopt));
}

} // namespace
} // namespace velmora
