/*
 * Checks the filter over a small fixed menu handed in through the source constructor, so no menu
 * cache service is needed. Most tests are tables of rows run against one filter, whose indexes are
 * built at the first lookup and serve the rows after it. The last test changes the menu behind the
 * filter to show when those indexes are renewed.
 */
#include "app/features/kitchen/services/kitchen_menu_filter.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;

// All four arguments are strings, so a swapped pair still compiles: the order is category,
// category id, name, item id.
MenuCacheItem menuItem(const QString& category, const QString& categoryId, const QString& name,
                       const QString& itemId) {
    return MenuCacheItem{{MenuCacheKeys::category, category},
                         {MenuCacheKeys::categoryId, categoryId},
                         {MenuCacheKeys::name, name},
                         {MenuCacheKeys::itemId, itemId}};
}

// Starters and Mains both list a "Paneer Tikka"; Starters comes first.
QList<MenuCacheItem> demoMenu() {
    // Breads has exactly two items, and the matching test selects both as "every item". A third
    // bread here would turn that into a partial selection, and its "Garlic Naan" row would no
    // longer pass.
    return {
        menuItem("Starters", "c1", "Paneer Tikka", "i1"),
        menuItem("Starters", "c1", "Veg Spring Roll", "i2"),
        menuItem("Starters", "c1", "Hara Bhara Kebab", "i3"),
        menuItem("Breads", "c2", "Butter Naan", "i4"),
        menuItem("Breads", "c2", "Tandoori Roti", "i5"),
        menuItem("Mains", "c3", "Dal Fry", "i6"),
        menuItem("Mains", "c3", "Paneer Tikka", "i8"),
        menuItem("Desserts", "c4", "Gulab Jamun", "i7"),
        menuItem("", "c9", "Orphan", "i9"), // no category: left out of every index
    };
}

// Sets just the fields given, so a field left out is absent from the record and not merely empty.
OrderLine line(std::initializer_list<std::pair<const char*, const char*>> fields) {
    Map map;
    for (const auto& [key, value] : fields) {
        map.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    return OrderLine(map);
}

// The flag works in reverse: true for showAllCategories switches the filter off, whatever is
// selected.
TEST(KitchenMenuFilterTest, ActiveOnlyWithTheFilterOnAndSomethingSelected) {
    const QSet<QString> none;
    const QSet<QString> starters{"Starters"};
    const QSet<QString> naan{"Breads|Butter Naan"};
    EXPECT_FALSE(KitchenMenuFilter::hasActiveFilter(none, none, false));
    EXPECT_FALSE(KitchenMenuFilter::hasActiveFilter(starters, naan, true));
    EXPECT_TRUE(KitchenMenuFilter::hasActiveFilter(starters, none, false));
    EXPECT_TRUE(KitchenMenuFilter::hasActiveFilter(none, naan, false));
    EXPECT_EQ(KitchenMenuFilter::filterKey("Breads", "Butter Naan"), "Breads|Butter Naan");

    // Switched on with nothing selected, every line passes, even one of no known category.
    KitchenMenuFilter filter([] { return demoMenu(); });
    // "Mystery" is in no category, so it passes only because an empty selection ends the check
    // before any category is needed.
    EXPECT_TRUE(filter.matchesOrderItem(line({{"name", "Mystery"}}), none, none, false));
}

TEST(KitchenMenuFilterTest, ResolvesTheCategoryInItsSevenSteps) {
    KitchenMenuFilter filter([] { return demoMenu(); });
    struct Case {
        const char* what;
        OrderLine line;
        QString expected;
    };
    // Rows leave out or spoil the earlier keys so that a later one decides. " Specials " comes
    // back trimmed although the menu has no such category. "c5" with "i1" finds nothing, since i1
    // is listed under c1 and the line has no name to fall back on. "cX" is unknown, so "dal  FRY"
    // is found as "dal fry". "Paneer Tikka" alone gives Starters, but with the known id c3 gives
    // Mains.
    const Case cases[] = {
        {"own category wins", line({{"category", " Specials "}, {"name", "Dal Fry"}}), "Specials"},
        {"category id", line({{"categoryId", "c2"}, {"name", "Unknown"}}), "Breads"},
        {"category and item id", line({{"categoryId", "c5"}, {"itemId", "i1"}}), ""},
        {"name with category id", line({{"categoryId", "cX"}, {"name", "dal  FRY"}}), "Mains"},
        {"name alone, first listed", line({{"name", "Paneer Tikka"}}), "Starters"},
        {"known id beats the name", line({{"categoryId", "c3"}, {"name", "Paneer Tikka"}}),
         "Mains"},
        {"name without the portion", line({{"name", "Tandoori Roti (Full)"}}), "Breads"},
        {"portion, any letter case", line({{"name", "gulab jamun (HALF)"}}), "Desserts"},
        {"blank name", line({{"name", "  "}}), ""},
        {"unknown name", line({{"name", "Pizza"}}), ""},
        {"item without category is not indexed", line({{"name", "Orphan"}}), ""},
    };
    // The row's label is printed on failure, as the line number is the same for all rows.
    for (const Case& c : cases) {
        EXPECT_EQ(filter.resolveCategoryName(c.line), c.expected) << c.what;
    }
}

TEST(KitchenMenuFilterTest, MatchesSelectedCategoriesAndItems) {
    KitchenMenuFilter filter([] { return demoMenu(); });
    struct Case {
        const char* what;
        QSet<QString> categories;
        QSet<QString> items;
        OrderLine line;
        bool expected;
    };
    // Equals the whole Breads list of demoMenu(), so the category is not narrowed and even an
    // unlisted bread passes.
    const QSet<QString> allBreads{"Breads|Butter Naan", "Breads|Tandoori Roti"};
    // The expected values are for the filter switched on. In the last row "Breads|" has no item
    // name and "|Naan" no category; they still count as a choice within Breads, so "Tandoori Roti"
    // fails although Breads itself is selected.
    const Case cases[] = {
        {"selected category",
         {"Breads"},
         {},
         line({{"category", "Breads"}, {"name", "Naan"}}),
         true},
        {"other category",
         {"Breads"},
         {},
         line({{"category", "Mains"}, {"name", "Dal Fry"}}),
         false},
        {"every item selected: unlisted names pass too",
         {"Breads"},
         allBreads,
         line({{"category", "Breads"}, {"name", "Garlic Naan"}}),
         true},
        {"one item: its portion",
         {"Breads"},
         {"Breads|Butter Naan"},
         line({{"category", "Breads"}, {"name", "Butter Naan (Half)"}}),
         true},
        {"one item: a variant in brackets",
         {"Breads"},
         {"Breads|Butter Naan"},
         line({{"category", "Breads"}, {"name", "Butter Naan (Cheese)"}}),
         true},
        {"one item: another item of the category",
         {"Breads"},
         {"Breads|Butter Naan"},
         line({{"category", "Breads"}, {"name", "Tandoori Roti"}}),
         false},
        {"one item: same ids under another name",
         {"Breads"},
         {"Breads|Butter Naan"},
         line({{"category", "Breads"}, {"categoryId", "c2"}, {"itemId", "i4"}, {"name", "Naan"}}),
         true},
        {"key alone selects its category",
         {},
         {"Breads|Butter Naan"},
         line({{"category", "Breads"}, {"name", "butter   naan"}}),
         true},
        {"unknown category id, name of a selected category",
         {"Mains"},
         {},
         line({{"categoryId", "zz"}, {"name", " DAL   fry "}}),
         true},
        {"unresolvable category", {"Mains"}, {}, line({{"name", "Pizza"}}), false},
        {"blank name", {"Mains"}, {}, line({{"category", "Mains"}, {"name", " "}}), false},
        {"a malformed key narrows its category but matches nothing",
         {"Breads"},
         {"Breads|", "|Naan"},
         line({{"category", "Breads"}, {"name", "Tandoori Roti"}}),
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter.matchesOrderItem(c.line, c.categories, c.items, false), c.expected)
            << c.what;
        // The same selection with the filter off passes everything.
        EXPECT_TRUE(filter.matchesOrderItem(c.line, c.categories, c.items, true)) << c.what;
    }
}

TEST(KitchenMenuFilterTest, FollowsTheMenuOnlyAfterInvalidate) {
    QList<MenuCacheItem> menu = demoMenu();
    // Captured by reference so that the source sees the later append; a captured copy would go on
    // giving the old menu after invalidate(). The list is declared before the filter and so
    // outlives it.
    KitchenMenuFilter filter([&menu] { return menu; });
    const OrderLine soup = line({{"name", "Tomato Soup"}});
    // This lookup also builds the indexes. Without it the first build would come after the append
    // and already know the soup.
    EXPECT_EQ(filter.resolveCategoryName(soup), "");

    menu.append(menuItem("Soups", "c7", "Tomato Soup", "i10"));
    EXPECT_EQ(filter.resolveCategoryName(soup), "") << "the old indexes answer until invalidated";
    // Makes the next lookup ask the source again, which now lists Soups.
    filter.invalidate();
    EXPECT_EQ(filter.resolveCategoryName(soup), "Soups");
}

} // namespace
} // namespace velmora
