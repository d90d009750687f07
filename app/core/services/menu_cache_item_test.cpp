/*
 * Checks the stored form of cached items from both ends: a list is encoded and decoded again, and
 * hand-written texts are decoded to count the items that survive.
 */
#include "app/core/services/menu_cache_item.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Value;

// The stored list reads back exactly as it was written: integers stay integers and decimals
// stay decimals, also whole ones, in prices and inside variants; texts keep every character.
TEST(MenuCacheItemCodecTest, StoredItemsReadBackWithTheirNumberTypesAndTexts) {
    // The text mixes escaped characters with ones written as plain UTF-8. The value of big is 2^53
    // + 1, which a double cannot hold, so reading it through a double would change it.
    const MenuCacheItem item{
        {"name", QStringLiteral("Chai \"Special\" \\ Tab\tNew\nline \u0001 \u20b9 \U0001F375")},
        {"price", 250.0},
        {"halfPrice", 150},
        {"fullPrice", -3.0},
        {"qty", 1},
        {"inStock", false},
        {"includes", Value()},
        {"big", qint64(9007199254740993)},
        {"small", 0.1},
        {"huge", 1e20},
        {"variants", Array{Map{{"label", "Cup"}, {"price", 20.0}}, Map{{"price", 35.5}}}},
    };
    const QByteArray stored = encodeMenuCacheItems({item, MenuCacheItem{{"price", 0.0}}});
    const QList<MenuCacheItem> read = decodeMenuCacheItems(stored);
    // Stops the test here on a wrong size, since the lines below index into the list.
    ASSERT_EQ(read.size(), 2) << stored.toStdString();
    for (auto it = item.constBegin(); it != item.constEnd(); ++it) {
        EXPECT_EQ(read[0].value(it.key()), it.value()) << it.key().toStdString();
    }
    // The loop above looks only at expected keys; the size catches extra ones.
    EXPECT_EQ(read[0].size(), item.size());
    EXPECT_EQ(read[1].value("price"), Value(0.0));
    EXPECT_EQ(decodeMenuCacheItems(QStringLiteral("[{\"price\":250}]"))[0].value("price"),
              Value(250));
}

TEST(MenuCacheItemCodecTest, TextThatIsNoListOfObjectsReadsAsEmptyOrSkipsTheRest) {
    struct Case {
        const char* stored;
        int items;
    };
    // Broken text loses everything, while a valid array loses only its non-object elements.
    const Case cases[] = {
        {"", 0},
        {"{\"price\":1}", 0},
        {"[{\"price\":}]", 0},
        {"[{\"a\":\"x", 0},
        {"[{\"a\":1}] trailing", 0},
        {"[{\"a\":1e}]", 0},
        {"[1,\"x\",{\"a\":1},[]]", 1},
        {" [ { \"a\" : [ 1 , 2 ] } ] ", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeMenuCacheItems(QByteArray(c.stored)).size(), c.items) << c.stored;
    }
}

} // namespace
} // namespace velmora
