/*
 * Checks the way from cached menu maps to order lines and back, using small hand-built maps. The
 * tests normalize a list, write picks into the resulting items and read the lines, totals or
 * labels that come out. Since entries are returned as copies, picking means taking the list out,
 * changing it and inserting it again. Cases run from tables print their label on failure.
 */
#include "app/features/ordering/utils/menu_item_variants.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using Items = QList<Map>;

// Ids are derived from the names, so a test can tell which cached item an id came from: "Dal
// (Half)" gets "i-Dal (Half)" and "Curries" gets "c-Curries". The quantity is 1, so a missing
// reset in normalizing becomes visible.
Map cached(const QString& name, double price, const QString& category = "Curries",
           const QString& itemId = {}) {
    return {{"category", category},
            {"name", name},
            {"price", price},
            {"categoryId", "c-" + category},
            {"itemId", itemId.isEmpty() ? "i-" + name : itemId},
            {"categorySortOrder", 1},
            {"itemSortOrder", 1},
            {"inStock", true},
            {"qty", 1}};
}

// Works for both kinds of item, because displayName falls back to `name` on a plain one.
QStringList names(const Items& items) {
    QStringList out;
    for (const Map& item : items) {
        out.append(MenuItemVariants::displayName(item));
    }
    return out;
}

// Reads `name` directly, since that is the text an entry passes on to its order line.
QStringList lineNames(const Items& lines) {
    QStringList out;
    for (const Map& line : lines) {
        out.append(line.value("name").toString());
    }
    return out;
}

QStringList lineNames(const QList<OrderLine>& lines) {
    QStringList out;
    for (const OrderLine& line : lines) {
        out.append(line.name());
    }
    return out;
}

// Wraps the maps as given, so a test can leave out fields such as `qty` or `categoryId` to check
// how missing ones are treated.
QList<OrderLine> orderLines(const Items& maps) {
    QList<OrderLine> lines;
    for (const Map& m : maps) {
        lines.append(OrderLine(m));
    }
    return lines;
}

// The result must not depend on cached order or letter case: one item, Half before Full, with each
// portion keeping the id of its own cached item.
TEST(MenuItemVariants, PairsHalfAndFullInEitherOrderAndAnyCase) {
    struct Case {
        const char* label;
        Items items;
    };
    const Case cases[] = {
        {"half first", {cached("Dal (Half)", 80), cached("Dal (Full)", 150)}},
        {"full first", {cached("Dal (Full)", 150), cached("Dal (Half)", 80)}},
        {"mixed case", {cached("Dal (half)", 80), cached("dal (FULL)", 150)}},
    };
    for (const Case& c : cases) {
        const Items menu = MenuItemVariants::normalizeCategoryItems(c.items, "Curries");
        // Has to stop the test on failure, because first() on an empty list is not valid.
        ASSERT_EQ(menu.size(), 1) << c.label;
        const Map& item = menu.first();
        EXPECT_TRUE(MenuItemVariants::hasVariants(item)) << c.label;
        EXPECT_EQ(MenuItemVariants::priceLabel(item), QStringLiteral("₹80 / ₹150")) << c.label;
        Map picked = item;
        Array entries = picked.value("variants").toArray();
        // Picks one of each portion; entries left at 0 would give no lines.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            Map entry = entries[i].toMap();
            entry.insert("qty", 1);
            entries[i] = entry;
        }
        picked.insert("variants", entries);
        const QList<OrderLine> lines = MenuItemVariants::expandToCartLines(picked);
        EXPECT_EQ(lineNames(lines).size(), 2) << c.label;
        // This holds for the mixed-case row too, as the entry names are built from the fixed
        // labels and not from the cached spelling.
        EXPECT_TRUE(lineNames(lines)[0].endsWith(" (Half)")) << c.label;
        EXPECT_TRUE(lineNames(lines)[1].endsWith(" (Full)")) << c.label;
        // The label's first letter selects the Half item: it is at index 1 in "full first" and at
        // index 0 in the other rows. A new label starting with "f" must keep that arrangement.
        EXPECT_EQ(lines[0].itemId(),
                  "i-" + c.items[c.label[0] == 'f' ? 1 : 0].value("name").toString())
            << c.label;
    }
}

// Covers portions that find no partner, a repeated "(Half)" item, and stock taken from either side
// of a pair.
TEST(MenuItemVariants, UnpairedPortionsAndDuplicatesAndStock) {
    struct Case {
        const char* label;
        Items items;
        QStringList expected;
        std::optional<bool> firstInStock;
    };
    // Stock is switched off on one side at a time, to show that either portion alone marks the
    // combined item as out of stock.
    Map outHalf = cached("Dal (Half)", 80);
    outHalf.insert("inStock", false);
    Map outFull = cached("Dal (Full)", 150);
    outFull.insert("inStock", false);
    const Case cases[] = {
        {"second half dropped",
         {cached("Dal (Half)", 80), cached("Dal (Full)", 150), cached("Dal (Half)", 90)},
         {"Dal"},
         true},
        {"half without full is plain", {cached("Dal (Half)", 80)}, {"Dal (Half)"}, true},
        {"full without half is plain", {cached("Dal (Full)", 150)}, {"Dal (Full)"}, true},
        {"half side out of stock", {outHalf, cached("Dal (Full)", 150)}, {"Dal"}, false},
        {"full side out of stock", {cached("Dal (Half)", 80), outFull}, {"Dal"}, false},
    };
    for (const Case& c : cases) {
        const Items menu = MenuItemVariants::normalizeCategoryItems(c.items, "Curries");
        EXPECT_EQ(names(menu), c.expected) << c.label;
        // The size is not asserted beforehand, so the empty check keeps first() valid after a
        // failed name comparison.
        if (c.firstInStock && !menu.isEmpty()) {
            EXPECT_EQ(menu.first().value("inStock").toBool(), *c.firstInStock) << c.label;
        }
    }
}

TEST(MenuItemVariants, ExplicitVariantsHalfFullPricesAndPlainItems) {
    // Carries both prices and a variants list, so it also shows that the stored list takes
    // precedence.
    Map momos = cached("Momos", 0);
    momos.insert("halfPrice", 50);
    momos.insert("fullPrice", 90);
    // The first variant has no name and must get one built from its label; the second must keep
    // its own.
    momos.insert("variants",
                 Array{Map{{"label", "Steamed"}, {"price", 120}},
                       Map{{"label", "Fried"}, {"price", 140}, {"name", "Fried Momos"}}});
    Map thali = cached("Thali", 0);
    thali.insert("halfPrice", 110);
    thali.insert("fullPrice", 200);
    Map tea = cached("Tea", 20);
    // An empty list must not turn the item into one with variants.
    tea.insert("variants", Array{});
    tea.insert("includes", "ginger");

    const Items menu = MenuItemVariants::normalizeCategoryItems({momos, thali, tea}, "Curries");
    ASSERT_EQ(menu.size(), 3);

    const Items momoEntries = MenuItemVariants::variantsOf(menu[0]);
    EXPECT_EQ(lineNames(momoEntries), (QStringList{"Momos (Steamed)", "Fried Momos"}));
    // The price comes from the first stored variant, not from halfPrice, which is 50.
    EXPECT_EQ(menu[0].value("price").toInt(), 120);
    // The variant was stored without an id and takes over the item's.
    EXPECT_EQ(momoEntries[0].value("itemId").toString(), "i-Momos");

    EXPECT_EQ(menu[1].value("price").toDouble(), 110.0);
    Map thaliPicked = menu[1];
    Array entries = thaliPicked.value("variants").toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        Map e = entries[i].toMap();
        e.insert("qty", 2);
        entries[i] = e;
    }
    thaliPicked.insert("variants", entries);
    // Set on the item and expected on the lines, as the entries hold no remark of their own.
    thaliPicked.insert("remarks", "less oil");
    const QList<OrderLine> thaliLines = MenuItemVariants::expandToCartLines(thaliPicked);
    ASSERT_EQ(thaliLines.size(), 2);
    // Both portions stem from one cached item, so their lines share its id and differ by name.
    EXPECT_EQ(thaliLines[0].itemId(), thaliLines[1].itemId());
    EXPECT_EQ(thaliLines[1].remarks(), "less oil");
    EXPECT_EQ(thaliLines[1].category(), "Curries");
    EXPECT_EQ(MenuItemVariants::totalQty(thaliPicked), 4);
    EXPECT_DOUBLE_EQ(MenuItemVariants::totalLinePrice(thaliPicked), 2 * 110.0 + 2 * 200.0);

    EXPECT_FALSE(MenuItemVariants::hasVariants(menu[2]));
    Map teaPicked = menu[2];
    // The cached quantity was 1, so an empty result proves that normalizing reset it.
    EXPECT_TRUE(MenuItemVariants::expandToCartLines(teaPicked).isEmpty());
    teaPicked.insert("qty", 3);
    const QList<OrderLine> teaLines = MenuItemVariants::expandToCartLines(teaPicked);
    ASSERT_EQ(teaLines.size(), 1);
    // A plain line is the whole ordering item, so even the empty list and the unrelated `includes`
    // field travel with it.
    EXPECT_TRUE(teaLines[0].field("variants").isArray());
    EXPECT_EQ(teaLines[0].field("includes").toString(), "ginger");
    EXPECT_EQ(teaLines[0].quantity(), 3);

    // Has no flag, price or quantity, so each reader must fall back to zero.
    Map noPrice{{"name", "Water"}};
    EXPECT_EQ(MenuItemVariants::priceLabel(noPrice), QStringLiteral("₹0"));
    EXPECT_EQ(MenuItemVariants::totalQty(noPrice), 0);
}

// Breads sorts at 2 and comes before Starters, which has no order and counts as 9999. Within
// Breads the orders are 1, 5 and missing, giving Roti, Naan, Kulcha.
TEST(MenuItemVariants, MenuOrderPutsMissingSortOrdersLast) {
    Map late = cached("Soup", 60, "Starters");
    late.remove("categorySortOrder");
    late.remove("itemSortOrder");
    Map first = cached("Naan", 30, "Breads");
    first.insert("categorySortOrder", 2);
    first.insert("itemSortOrder", 5);
    Map second = cached("Roti", 20, "Breads");
    second.insert("categorySortOrder", 2);
    second.insert("itemSortOrder", 1);
    Map unsorted = cached("Kulcha", 40, "Breads");
    unsorted.remove("itemSortOrder");
    const Items menu = MenuItemVariants::normalizeMenuList({late, first, second, unsorted});
    EXPECT_EQ(names(menu), (QStringList{"Roti", "Naan", "Kulcha", "Soup"}));
    EXPECT_EQ(menu.last().value("category").toString(), "Starters");
}

TEST(MenuItemVariants, SyncFromCartTakesQuantitiesAndRemarksByName) {
    // The three categories share sort order 1, so they stay in the order given: the Dal pair, then
    // Tea in Drinks, then Tea in Specials.
    Items menu = MenuItemVariants::normalizeMenuList(
        {cached("Dal (Half)", 80), cached("Dal (Full)", 150), cached("Tea", 20, "Drinks"),
         cached("Tea", 25, "Specials")});
    ASSERT_EQ(menu.size(), 3);
    // The lines carry no category, which leaves the name as the sole link to the menu. The second
    // Tea line, with 9, must be ignored.
    const QList<OrderLine> lines =
        orderLines({Map{{"name", "Dal (Full)"}, {"qty", 2}, {"remarks", "spicy"}},
                    Map{{"name", "Tea"}, {"qty", 4}, {"remarks", "no sugar"}},
                    Map{{"name", "Tea"}, {"qty", 9}}});
    for (Map& item : menu) {
        MenuItemVariants::syncVariantQtyFromCart(item, lines);
    }
    EXPECT_EQ(MenuItemVariants::variantsOf(menu[0])[0].value("qty").toInt(), 0);
    EXPECT_EQ(MenuItemVariants::variantsOf(menu[0])[1].value("qty").toInt(), 2);
    EXPECT_EQ(menu[0].value("remarks").toString(), "spicy");
    // Same name in two categories: both take the first line of that name.
    EXPECT_EQ(menu[1].value("qty").toInt(), 4);
    EXPECT_EQ(menu[2].value("qty").toInt(), 4);
    EXPECT_EQ(menu[2].value("remarks").toString(), "no sugar");

    // A second sync with an empty cart shows what is cleared and what stays.
    for (Map& item : menu) {
        MenuItemVariants::syncVariantQtyFromCart(item, {});
    }
    EXPECT_EQ(MenuItemVariants::totalQty(menu[0]), 0);
    EXPECT_EQ(menu[0].value("remarks").toString(), "spicy"); // kept on an item with variants
    EXPECT_EQ(menu[1].value("qty").toInt(), 0);
    EXPECT_EQ(menu[1].value("remarks").toString(), "");
}

// Tea in c1 adds up to 2 + 1 = 3 around the c2 line, which stays separate. The two Water lines
// share the key with a missing category and give 1 + 0 = 1.
TEST(MenuItemVariants, MergeByKeyAddsQuantitiesOfTheSameNameAndCategory) {
    const QList<OrderLine> merged = MenuItemVariants::mergeByKey(orderLines(
        {Map{{"name", "Tea"}, {"categoryId", "c1"}, {"qty", 2}, {"remarks", "less sugar"}},
         Map{{"name", "Tea"}, {"categoryId", "c2"}, {"qty", 1}},
         Map{{"name", "Tea"}, {"categoryId", "c1"}, {"qty", 1}}, Map{{"name", "Water"}, {"qty", 1}},
         Map{{"name", "Water"}}}));
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].quantity(), 3);
    // The later line has no remark, and the first line's must survive the merge.
    EXPECT_EQ(merged[0].remarks(), "less sugar");
    EXPECT_EQ(merged[1].categoryId(), "c2");
    EXPECT_EQ(merged[2].quantity(), 1);
    EXPECT_EQ(MenuItemVariants::mergeKey(merged[2]), "Water_null");
}

} // namespace
} // namespace velmora
