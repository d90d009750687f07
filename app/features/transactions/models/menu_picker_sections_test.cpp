/*
 * Feeds one small cached menu through the grouping and checks the order of sections and entries,
 * the dropped items and the values passed on. The input is deliberately out of order, so the
 * result cannot come from the cache order alone.
 */
#include "app/features/transactions/models/menu_picker_sections.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;

TEST(MenuPickerSectionsTest, CategoriesAndItemsInTheirSortOrderWithoutNamelessItems) {
    const QList<MenuCacheItem> cached = {
        Map{{"category", "Drinks"},
            {"name", "Lassi"},
            {"price", 80},
            {"categorySortOrder", 2},
            {"itemSortOrder", 5}},
        Map{{"category", "Starters"},
            {"name", "Tikka"},
            {"price", 12.5},
            {"categorySortOrder", 1},
            {"itemSortOrder", 1},
            {"inStock", false}},
        Map{{"category", "Drinks"}, {"name", "Chaas"}, {"price", 40}, {"itemSortOrder", 1}},
        Map{{"category", ""}, {"name", "Ghost"}, {"price", 1}},
        Map{{"category", "Drinks"}, {"name", ""}, {"price", 1}},
        Map{{"category", "Sweets"}, {"name", "Kheer"}, {"price", "60"}},
    };
    const QList<MenuPickerSection> sections = menuPickerSections(cached);
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].category, "Starters");
    EXPECT_FALSE(sections[0].entries[0].inStock);
    EXPECT_EQ(sections[1].category, "Drinks");
    ASSERT_EQ(sections[1].entries.size(), 2);
    // Lassi opened the Drinks section with category order 2, and Chaas joined it without one.
    // Inside, Chaas (1) comes before Lassi (5).
    EXPECT_EQ(sections[1].entries[0].name, "Chaas");
    EXPECT_EQ(sections[1].entries[1].name, "Lassi");
    EXPECT_TRUE(sections[1].entries[1].inStock);
    EXPECT_EQ(sections[2].category, "Sweets"); // no sort order: 9999, last
    // The price text reaches the entry unconverted.
    EXPECT_EQ(sections[2].entries[0].price, docstore::Value("60"));
}

} // namespace
} // namespace velmora
