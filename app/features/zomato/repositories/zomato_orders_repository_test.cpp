/*
 * Checks the order repository in two ways: nextOrderNumber is called directly on hand-made field
 * maps, and the store operations run against the fixture's tables. The store tests put documents
 * with putOrder, finish each coroutine with runTask, and then compare either the result or the
 * stored fields read back with order. Together they fix the numbering, the optional file id, the
 * behaviour for missing documents and the order of the list.
 */
#include "app/features/zomato/repositories/zomato_orders_repository.h"

#include "app/features/orders/testing/tables_test_fixture.h"
#include "platform/docstore/store_error.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

// The repository is built with its default constructor, so it finds its collection through the
// restaurant in scope, where the fixture's orders are expected to be.
class ZomatoOrdersRepositoryTest : public testing::TablesTestFixture {
protected:
    ZomatoOrdersRepository m_orders;
};

TEST(ZomatoOrderNumber, IsOneAboveTheHighestTrailingNumberOfTheOpenPlatformOrders) {
    struct Case {
        QList<Map> open;
        qint64 next;
    };
    // Platform orders are recognised by their source or by their name: "zomato 12" has no source
    // and counts, and so does "Online 7" with the source " zomato ". In the overflow case the long
    // number is ignored and 4 decides, giving 5.
    const QList<Case> cases = {
        {{}, 1},
        {{Map{{"name", "Zomato 3"}, {"source", "ZOMATO"}}, Map{{"name", "zomato 12"}}}, 13},
        // Not platform orders, a name without digits, digits that overflow.
        {{Map{{"name", "Table 40"}}, Map{{"name", "Take Away 9"}}}, 1},
        {{Map{{"name", "Zomato"}, {"source", "ZOMATO"}}, Map{{"name", "Zomato 2 "}}}, 3},
        {{Map{{"name", "Zomato 99999999999999999999999"}}, Map{{"name", "Zomato 4"}}}, 5},
        {{Map{{"name", "Online 7"}, {"source", " zomato "}}}, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZomatoOrdersRepository::nextOrderNumber(c.open), c.next);
    }
}

TEST_F(ZomatoOrdersRepositoryTest, CreatesNumberedPaidOrdersWithTheFileIdOnlyWhenGiven) {
    putOrder("t1", {{"name", "Zomato 3"}, {"source", "ZOMATO"}});
    putOrder("t2", {{"name", "zomato 12"}});
    const QString withId = runTask(m_orders.createFromScreenshot("file-1", "https://x/a.png"));
    // The second order must see the first one in the collection, so the numbers run 12, 13, 14.
    const QString withoutId = runTask(m_orders.createFromScreenshot({}, "https://x/b.png"));

    const Map first = order(withId);
    EXPECT_EQ(first.value("name"), Value("Zomato 13"));
    EXPECT_EQ(first.value("source"), Value("ZOMATO"));
    EXPECT_EQ(first.value("screenshotUrl"), Value("https://x/a.png"));
    EXPECT_EQ(first.value("imagekitFileId"), Value("file-1"));
    EXPECT_EQ(first.value("zomatoStatus"), Value("Pending"));
    EXPECT_EQ(first.value("items"), Value(docstore::Array()));
    EXPECT_EQ(first.value("isPaid"), Value(true));
    EXPECT_TRUE(first.value("createdAt").isTimestamp());
    EXPECT_TRUE(first.value("updatedAt").isTimestamp());

    const Map second = order(withoutId);
    EXPECT_EQ(second.value("name"), Value("Zomato 14"));
    // The field has to be absent, not empty, when no file id was given.
    EXPECT_FALSE(second.contains("imagekitFileId"));
    EXPECT_EQ(runTask(m_orders.getOrderName(withoutId)), std::optional<QString>("Zomato 14"));
    EXPECT_EQ(runTask(m_orders.getOrderName("gone")), std::nullopt);
}

TEST_F(ZomatoOrdersRepositoryTest, AttachingKeepsOtherFieldsAndFailsForAMissingOrder) {
    putOrder("z1", {{"name", "Zomato 1"}, {"source", "ZOMATO"}, {"isPaid", true}});
    // With an empty file id the update names only the screenshot and the time, so no file id field
    // appears on the order.
    runTask(m_orders.attachScreenshotToOrder("z1", {}, "https://x/c.png"));
    Map stored = order("z1");
    EXPECT_EQ(stored.value("screenshotUrl"), Value("https://x/c.png"));
    EXPECT_FALSE(stored.contains("imagekitFileId"));
    EXPECT_EQ(stored.value("isPaid"), Value(true));
    runTask(m_orders.attachScreenshotToOrder("z1", "f2", "https://x/d.png"));
    EXPECT_EQ(order("z1").value("imagekitFileId"), Value("f2"));

    // A missing order must raise an error with the not-found code; attaching must not create the
    // document.
    try {
        runTask(m_orders.attachScreenshotToOrder("gone", "f", "u"));
        FAIL() << "attaching to a missing order succeeded";
    } catch (const docstore::StoreError& error) {
        EXPECT_EQ(error.code(), docstore::StoreErrorCode::notFound);
    }
}

TEST_F(ZomatoOrdersRepositoryTest, ListsOpenOrdersWithoutScreenshotByCharacterCodes) {
    // Three orders qualify: "a", "b" with a blank address, and "f" without a name. "c" is
    // completed although its status is in capitals, "d" has a screenshot and "e" is not a platform
    // order.
    putOrder("a", {{"name", "Zomato 2"}, {"source", "ZOMATO"}});
    putOrder("b", {{"name", "Zomato 10"}, {"source", "ZOMATO"}, {"screenshotUrl", "  "}});
    putOrder("c", {{"name", "Zomato 3"}, {"zomatoStatus", "COMPLETED"}});
    putOrder("d", {{"name", "Zomato 4"}, {"screenshotUrl", "https://x/e.png"}});
    putOrder("e", {{"name", "Table 1"}});
    putOrder("f", {{"source", "ZOMATO"}, {"zomatoStatus", "ready"}});
    const QList<ZomatoOrderRef> refs = runTask(m_orders.listActiveOrdersMissingScreenshot());
    // "Zomato" is a prefix of the other names and so comes first, and "10" precedes "2" because
    // the character 1 is lower than 2.
    EXPECT_EQ(refs,
              (QList<ZomatoOrderRef>{{"f", "Zomato"}, {"b", "Zomato 10"}, {"a", "Zomato 2"}}));
}

TEST_F(ZomatoOrdersRepositoryTest, ReadsWhatServingNeeds) {
    // The blank name makes serving fall back to the default name, and the absent file id must stay
    // an empty optional.
    putOrder("z", {{"name", "  "}, {"source", "ZOMATO"}, {"screenshotUrl", "u"}});
    const std::optional<ZomatoOrderServeInfo> info = runTask(m_orders.readOrderForServe("z"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Zomato");
    EXPECT_EQ(info->screenshotUrl, std::optional<QString>("u"));
    EXPECT_EQ(info->imagekitFileId, std::nullopt);
    EXPECT_FALSE(runTask(m_orders.readOrderForServe("gone")));
}

} // namespace
} // namespace velmora
