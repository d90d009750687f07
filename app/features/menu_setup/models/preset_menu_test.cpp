/*
 * Checks the preset menus against a table of expected counts, and the parser that turns a menu's
 * text form into categories and items. The first test walks every preset once, tallies the pricing
 * forms of its items and compares the tallies with the table row at the same index. The second
 * parses a short text and reads back what its lines became.
 */
#include "app/features/menu_setup/models/preset_menu.h"

#include <QSet>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PresetMenuTest, FourPresetsOfTheGivenShape) {
    // The counts single, halfFull, withVariants and nameOnly split the items without overlap, so
    // they add up to `items`: 89 + 14 + 2 + 1 = 106 in the last row. withIncludes cuts across
    // them, and `variants` sums the labelled prices of all items.
    struct Shape {
        const char* id;
        const char* title;
        int categories;
        int items;
        int single;
        int withIncludes;
        int halfFull;
        int withVariants;
        int variants;
        int nameOnly;
    };
    const QList<Shape> shapes{
        {"brisolet", "Brisolet Menu", 19, 155, 79, 0, 76, 0, 0, 0},
        {"tavorine", "Tavorine Menu", 26, 175, 104, 12, 59, 12, 27, 0},
        {"ombrisa", "Ombrisa Restaurant Menu", 22, 204, 150, 0, 46, 8, 18, 0},
        {"brisoletFernhill", "Brisolet Restaurant Menu", 15, 106, 89, 0, 14, 2, 4, 1},
    };
    // Ends the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(presetMenus().size(), shapes.size());
    for (int p = 0; p < shapes.size(); ++p) {
        const auto& shape = shapes[p];
        const PresetMenu& preset = presetMenus()[p];
        EXPECT_EQ(preset.id, QString::fromLatin1(shape.id));
        EXPECT_EQ(preset.title, QString::fromLatin1(shape.title));
        EXPECT_EQ(preset.categories.size(), shape.categories) << shape.id;
        EXPECT_EQ(preset.itemCount(), shape.items) << shape.id;
        int single = 0, includes = 0, halfFull = 0, withVariants = 0, variants = 0, nameOnly = 0;
        QSet<QString> categoryNames;
        for (const auto& category : preset.categories) {
            EXPECT_FALSE(category.category.isEmpty());
            categoryNames.insert(category.category);
            for (const auto& item : category.items) {
                EXPECT_FALSE(item.name.isEmpty()) << shape.id;
                // 0 for an item with only a name, otherwise 1; a higher count would put one item
                // into two tallies.
                const int forms = (item.price ? 1 : 0) + (item.halfPrice ? 1 : 0) +
                                  (item.variants.isEmpty() ? 0 : 1);
                EXPECT_LE(forms, 1) << item.name.toStdString();
                // Only halfPrice is tallied below, so this pairing lets it stand for both prices.
                EXPECT_EQ(item.halfPrice.has_value(), item.fullPrice.has_value());
                single += item.price ? 1 : 0;
                includes += item.includes.isEmpty() ? 0 : 1;
                halfFull += item.halfPrice ? 1 : 0;
                withVariants += item.variants.isEmpty() ? 0 : 1;
                variants += static_cast<int>(item.variants.size());
                nameOnly += forms == 0 ? 1 : 0;
                for (const auto& variant : item.variants) {
                    EXPECT_FALSE(variant.label.isEmpty());
                    EXPECT_GT(variant.price, 0);
                }
            }
        }
        // The set drops repeats, so a duplicated name would leave it smaller than the category
        // count.
        EXPECT_EQ(categoryNames.size(), shape.categories) << shape.id << ": names are distinct";
        EXPECT_EQ(single, shape.single) << shape.id;
        EXPECT_EQ(includes, shape.withIncludes) << shape.id;
        EXPECT_EQ(halfFull, shape.halfFull) << shape.id;
        EXPECT_EQ(withVariants, shape.withVariants) << shape.id;
        EXPECT_EQ(variants, shape.variants) << shape.id;
        EXPECT_EQ(nameOnly, shape.nameOnly) << shape.id;
    }
    // Compares addresses: the lookup must return the entry of the shared list itself, not an equal
    // copy.
    EXPECT_EQ(presetMenuById("ombrisa"), &presetMenus()[2]);
    EXPECT_EQ(presetMenuById("unknown"), nullptr);
}

TEST(PresetMenuTest, ParsesTheTextForm) {
    // The line before the first heading yields no item, and the spaces around the Dal line do not
    // disturb its prices.
    const auto categories =
        parsePresetMenuText("ignored before a category\n## Snacks\nSamosa = 2 pcs:40; 4 pcs:75\n"
                            "Platter = 520 | Tikka, kabab\n  Dal = 90/160 \nSpecial\n## Empty\n");
    ASSERT_EQ(categories.size(), 2);
    const auto& items = categories[0].items;
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].variants.size(), 2);
    EXPECT_EQ(items[0].variants[1].label, "4 pcs");
    EXPECT_EQ(items[0].variants[1].price, 75.0);
    EXPECT_EQ(items[1].includes, "Tikka, kabab");
    EXPECT_EQ(items[1].price, 520.0);
    EXPECT_EQ(items[2].halfPrice, 90.0);
    EXPECT_EQ(items[2].fullPrice, 160.0);
    EXPECT_EQ(items[3].name, "Special");
    EXPECT_FALSE(items[3].price.has_value());
    // A heading with no lines under it still becomes a category.
    EXPECT_TRUE(categories[1].items.isEmpty());
}

} // namespace
} // namespace velmora
