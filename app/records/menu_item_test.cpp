/*
 * Checks how MenuItem turns stored maps into items and back. The first test runs whole stored
 * forms through decode and encode and expects the same map again; the second feeds decode missing,
 * mistyped and partial values and pins the defaults it falls back to. Together they fix the order
 * in which pricing() decides: variants first, then an explicit priceType, then the presence of
 * both half and full prices, and otherwise a single price.
 */
#include "app/records/menu_item.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

// Comparing the readable text instead of the maps makes a failed check print both whole maps.
std::string text(const Map& map) {
    return Value(map).debugString().toStdString();
}

const Timestamp kCreated{1'760'000'000, 0};
const Timestamp kRestock{1'760'050'000, 0};

// The price parameter is a double, so the 200 passed for the small pizza is stored as a real
// number, like the other prices of the round-trip cases.
Map variant(const QString& label, double price, const QString& name) {
    return Map{{"label", label}, {"price", price}, {"name", name}};
}

// Rows without priceType matter here: the soup has only price and reads as single, while the
// platter's halfPrice and fullPrice make it halfFull. Since encode must give back the same map, it
// may not add a priceType to either.
TEST(MenuItem, StoredFormsRoundTrip) {
    struct Case {
        const char* what;
        Map stored;
        MenuPriceType pricing;
    };
    const Case cases[] = {
        {"a single price",
         Map{{"name", "Tea"},
             {"sortOrder", 0},
             {"createdAt", Value(kCreated)},
             {"inStock", true},
             {"priceType", "single"},
             {"price", 20.0}},
         MenuPriceType::single},
        {"half and full",
         Map{{"name", "Dal"},
             {"sortOrder", 3},
             {"inStock", true},
             {"priceType", "half_full"},
             {"price", 180.0},
             {"halfPrice", 100.0},
             {"fullPrice", 180.0}},
         MenuPriceType::halfFull},
        {"variants",
         Map{{"name", "Pizza"},
             {"inStock", true},
             {"priceType", "variants"},
             {"price", 200.0},
             {"variants", Array{Value(variant("Small", 200, "Pizza (Small)")),
                                Value(variant("Large", 350.5, "Pizza (Large)"))}}},
         MenuPriceType::variants},
        {"out of stock until a time",
         Map{{"name", "Soup"},
             {"inStock", false},
             {"price", 90.0},
             {"stockMode", "auto"},
             {"nextStockTime", Value(kRestock)},
             {"restaurantId", "r1"}},
         MenuPriceType::single},
        {"a preset platter with its contents and a field of a newer version",
         Map{{"name", "Thali"},
             {"sortOrder", 1},
             {"inStock", true},
             {"halfPrice", 120.0},
             {"fullPrice", 200.0},
             {"price", 120.0},
             {"includes", "Dal, Rice"},
             {"spiceLevel", 2}},
         MenuPriceType::halfFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MenuItem item = MenuItem::decode("i1", c.stored);
        EXPECT_EQ(item.id, "i1");
        EXPECT_EQ(item.pricing(), c.pricing);
        EXPECT_EQ(text(item.encode()), text(c.stored));
        EXPECT_EQ(MenuItem::decode("i1", item.encode()), item);
    }
}

// An item counts as in stock unless a boolean false is stored: null and the text "false" both
// leave it true. Prices are read more generously than sort orders: the text " 40 " gives 40.0 and
// the sort order 2.7 is cut to 2, but the sort order "2" gives none.
TEST(MenuItem, DecodesLeniently) {
    struct Case {
        const char* what;
        Map stored;
        bool inStock;
        MenuStockMode stockMode;
        std::optional<double> price;
        std::optional<qint64> sortOrder;
    };
    const Case cases[] = {
        {"nothing stored", Map{}, true, MenuStockMode::manual, std::nullopt, std::nullopt},
        {"inStock null", Map{{"inStock", Value()}}, true, MenuStockMode::manual, std::nullopt,
         std::nullopt},
        {"inStock as the text false", Map{{"inStock", "false"}}, true, MenuStockMode::manual,
         std::nullopt, std::nullopt},
        {"inStock false", Map{{"inStock", false}}, false, MenuStockMode::manual, std::nullopt,
         std::nullopt},
        {"auto in capitals with blanks", Map{{"stockMode", " AUTO "}}, true,
         MenuStockMode::automatic, std::nullopt, std::nullopt},
        {"another stock word", Map{{"stockMode", "later"}}, true, MenuStockMode::manual,
         std::nullopt, std::nullopt},
        {"a price as text, a decimal sort order", Map{{"price", " 40 "}, {"sortOrder", 2.7}}, true,
         MenuStockMode::manual, 40.0, 2},
        {"an integer price, a text sort order", Map{{"price", 40}, {"sortOrder", "2"}}, true,
         MenuStockMode::manual, 40.0, std::nullopt},
        {"an unreadable price", Map{{"price", "abc"}}, true, MenuStockMode::manual, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MenuItem item = MenuItem::decode("i", c.stored);
        EXPECT_EQ(item.inStock, c.inStock);
        EXPECT_EQ(item.stockModeOrManual(), c.stockMode);
        EXPECT_EQ(item.price, c.price);
        EXPECT_EQ(item.sortOrder, c.sortOrder);
        // A known key whose value cannot be used, such as the price "abc", is not kept among the
        // other fields either.
        EXPECT_TRUE(item.otherFields.isEmpty());
    }

    const MenuItem mixed = MenuItem::decode(
        "i",
        Map{{"name", "Roti"},
            {"priceType", "half_full"},
            {"variants",
             Array{Value("Half"), Value(Map{{"label", "Full"}, {"price", "30"}, {"size", "L"}})}}});
    // An ASSERT, because the checks below index entry 0 and must not run on an empty list.
    ASSERT_EQ(mixed.variants.size(), 1) << "entries that are not maps are skipped";
    EXPECT_EQ(mixed.variants[0].label, "Full");
    EXPECT_EQ(mixed.variants[0].price, 30.0);
    EXPECT_EQ(mixed.variants[0].name, "");
    EXPECT_EQ(mixed.variants[0].otherFields, (Map{{"size", "L"}}));
    EXPECT_EQ(mixed.pricing(), MenuPriceType::variants) << "variants win over priceType";

    MenuItem halfOnly = MenuItem::decode("i", Map{{"halfPrice", 50.0}});
    EXPECT_EQ(halfOnly.pricing(), MenuPriceType::single) << "half/full needs both prices";
    // An explicit priceType decides without the prices being there: the item still has no
    // fullPrice, yet pricing() changes from single to halfFull.
    halfOnly.priceType = MenuPriceType::halfFull;
    EXPECT_EQ(halfOnly.pricing(), MenuPriceType::halfFull);
    EXPECT_EQ(halfOnly.encode().value("priceType"), Value("half_full"));
    // An unknown word leaves priceType empty rather than turning into a default type.
    EXPECT_FALSE(MenuItem::decode("i", Map{{"priceType", "combo"}}).priceType.has_value());
}

} // namespace
} // namespace velmora
