/*
 * Checks the shared menu rules at two levels. Ordering, positions, stock fields and restock times
 * run on values built in memory, while the revision tests and the category filter go through a
 * test environment with stored documents. Asynchronous calls are driven to their end with runTask,
 * so each expectation sees the finished write. In the revision test the steps build on each other,
 * because every raise starts from the value left by the one before.
 */
#include "app/core/services/menu_cache_menu_store.h"

#include "app/core/testing/core_test_environment.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::DocumentSnapshot;
using docstore::Map;
using docstore::ResourcePath;
using docstore::StoredDocument;
using docstore::Timestamp;
using docstore::Value;
using velmora::testing::runTask;

// Builds a snapshot without a database, which is enough for code that reads only the id and the
// fields. The id becomes the last part of the path.
DocumentSnapshot doc(const QString& id, Map fields) {
    StoredDocument stored;
    stored.path = ResourcePath::parse(QStringLiteral("menus/") + id);
    stored.fields = std::move(fields);
    return DocumentSnapshot(nullptr, stored.path, stored, {});
}

// Reduces documents to their ids, so that a failed order check prints a readable list.
QStringList ids(const QList<DocumentSnapshot>& docs) {
    QStringList out;
    for (const auto& d : docs) {
        out << d.id();
    }
    return out;
}

Value at(qint64 seconds) {
    return Timestamp{seconds, 0};
}

TEST(MenuOrderTest, SortsBySortOrderThenCreationThenId) {
    struct Case {
        const char* name;
        QList<DocumentSnapshot> docs;
        QStringList expected;
    };
    // Each input is listed in an order that differs from the expected one or would tempt a weaker
    // rule. In the truncation case x (2.7) and y (2) tie at 2 and y is older, while z is 3.1,
    // counts as 3 and comes last.
    const QList<Case> cases{
        {"missing sort orders come last",
         {doc("m", {}), doc("b", {{"sortOrder", 2}}), doc("a", {{"sortOrder", 0}})},
         {"a", "b", "m"}},
        {"equal sort orders by creation time",
         {doc("a", {{"sortOrder", 1}, {"createdAt", at(200)}}),
          doc("b", {{"sortOrder", 1}, {"createdAt", at(100)}})},
         {"b", "a"}},
        {"a pending creation time falls back to the id",
         {doc("b", {{"sortOrder", 1}, {"createdAt", at(100)}}), doc("a", {{"sortOrder", 1}})},
         {"a", "b"}},
        {"a decimal sort order is truncated",
         {doc("x", {{"sortOrder", 2.7}, {"createdAt", at(300)}}),
          doc("y", {{"sortOrder", 2}, {"createdAt", at(100)}}),
          doc("z", {{"sortOrder", 2.9e0 + 0.2}})},
         {"y", "x", "z"}},
        {"both missing: creation time, then id",
         {doc("c", {{"createdAt", at(5)}}), doc("b", {}), doc("a", {{"createdAt", at(1)}})},
         {"a", "b", "c"}},
        {"ids compare by character code",
         {doc("b", {}), doc("B", {}), doc("a", {})},
         {"B", "a", "b"}},
    };
    for (const auto& c : cases) {
        const auto input = c.docs;
        EXPECT_EQ(ids(sortMenuDocs(c.docs)), c.expected) << c.name;
        // The sort works on a copy; a caller's list must keep its own order.
        EXPECT_EQ(ids(c.docs), ids(input)) << c.name << ": the argument is not changed";
    }
}

TEST(MenuOrderTest, NextSortOrderOverDocuments) {
    EXPECT_EQ(nextSortOrderOf({}), 0);
    // The revision document is left out, so its 40 does not lead to 41.
    EXPECT_EQ(nextSortOrderOf({doc("_meta", {{"sortOrder", 40}})}), 0);
    EXPECT_EQ(
        nextSortOrderOf({doc("a", {{"sortOrder", 0}}), doc("b", {{"sortOrder", 2}}), doc("c", {})}),
        3);
    EXPECT_EQ(nextSortOrderOf({doc("a", {{"sortOrder", -4}}), doc("b", {{"sortOrder", -1}})}), 0);
    // 4.8 counts as 4 and the text "9" is not a number, so the next position is 5.
    EXPECT_EQ(nextSortOrderOf({doc("a", {{"sortOrder", 4.8}}), doc("b", {{"sortOrder", "9"}})}), 5);
}

// The revision document lies in the same collection as the categories, so a plain listing would
// include it. The categories are stored in the reverse of menu order to show that filtering also
// sorts.
TEST(MenuOrderTest, CategoryDocsLeaveOutTheRevisionDocument) {
    velmora::testing::CoreTestEnvironment env;
    env.setDoc("restaurants/r1/menus/soups", {{"name", "Soups"}, {"sortOrder", 2}});
    env.setDoc("restaurants/r1/menus/_meta", {{"menuRevision", 3}});
    env.setDoc("restaurants/r1/menus/starters", {{"name", "Starters"}, {"sortOrder", 1}});
    const auto menus = runTask(env.db().collection("restaurants/r1/menus").get());
    EXPECT_EQ(ids(sortedCategoryDocs(menus)), QStringList({"starters", "soups"}));
}

TEST(MenuRevisionTest, StoredRevisionAndRaises) {
    velmora::testing::CoreTestEnvironment env;
    // metaRef takes the restaurant from the session, so this has to be set before the first
    // revision call.
    env.session().selectedRestaurantId = QStringLiteral("r1");
    // Only the revision document: no category, next position 0, revision 0.
    EXPECT_EQ(runTask(MenuRevision::readRemoteRevision()), 0);
    runTask(MenuRevision::bumpRevision());
    // The document did not exist before, so the merge write created it and the increment counted
    // from 0.
    EXPECT_EQ(env.getDoc("restaurants/r1/menus/_meta").value("menuRevision"), Value(1));
    EXPECT_TRUE(env.getDoc("restaurants/r1/menus/_meta").value("updatedAt").isTimestamp());
    // The collection now holds a document, yet the position stays 0 because only the revision
    // document is in it.
    EXPECT_EQ(runTask(nextSortOrder(env.db().collection("restaurants/r1/menus"))), 0);

    // A raise into a batch lands only with the batch.
    auto batch = env.db().batch();
    runTask(MenuRevision::bumpRevision(&batch));
    // Still 1: the raise sits in the batch and has not been written.
    EXPECT_EQ(runTask(MenuRevision::readRemoteRevision()), 1);
    runTask(batch.commit());
    EXPECT_EQ(runTask(MenuRevision::readRemoteRevision()), 2);

    env.setDoc("restaurants/r1/menus/_meta", {{"menuRevision", 7.9}});
    // A decimal is cut, not rounded: 7.9 gives 7.
    EXPECT_EQ(runTask(MenuRevision::readRemoteRevision()), 7);
    env.setDoc("restaurants/r1/menus/_meta", {{"menuRevision", "12"}});
    // A number stored as text is not converted, so the revision falls back to 0.
    EXPECT_EQ(runTask(MenuRevision::readRemoteRevision()), 0);

    // Legacy layout: the top-level menus.
    env.session().useLegacyPaths = true;
    EXPECT_EQ(MenuRevision::metaRef().path(), QStringLiteral("menus/_meta"));
    EXPECT_TRUE(MenuRevision::isMetaDoc("_meta"));
    // The id is compared with its exact case.
    EXPECT_FALSE(MenuRevision::isMetaDoc("_Meta"));
}

TEST(MenuStockUtilsTest, ReadsStockFieldsLeniently) {
    struct Case {
        Map item;
        bool inStock;
        const char* mode;
    };
    // Only the boolean false means out of stock; the text "false", the number 0 and null all count
    // as in stock. The mode ignores case and outer spaces but must match the whole word, so
    // "automatic" stays manual.
    const QList<Case> cases{
        {{}, true, "manual"},
        {{{"inStock", Value()}}, true, "manual"},
        {{{"inStock", true}, {"stockMode", "manual"}}, true, "manual"},
        {{{"inStock", "false"}, {"stockMode", "  AUTO "}}, true, "auto"},
        {{{"inStock", false}, {"stockMode", "auto"}}, false, "auto"},
        {{{"inStock", 0}, {"stockMode", "automatic"}}, true, "manual"},
        {{{"stockMode", Value()}}, true, "manual"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuStockUtils::isInStock(c.item), c.inStock)
            << Value(c.item).debugString().toStdString();
        EXPECT_EQ(MenuStockUtils::stockModeFrom(c.item), QString::fromLatin1(c.mode))
            << Value(c.item).debugString().toStdString();
    }
    const QDateTime when(QDate(2024, 3, 1), QTime(18, 30));
    EXPECT_EQ(MenuStockUtils::nextStockTimeFrom({{"nextStockTime", Value(when)}}), when);
    // Text is not parsed as a date, so it gives no time, just as a missing field does.
    EXPECT_FALSE(MenuStockUtils::nextStockTimeFrom({{"nextStockTime", "tomorrow"}}).has_value());
    EXPECT_FALSE(MenuStockUtils::nextStockTimeFrom({}).has_value());
}

TEST(AutoStockScheduleTest, DefaultRestockTimeIsTodayOrTomorrowAtThree) {
    const QDate day(2024, 5, 10);
    const QDateTime today1500(day, QTime(15, 0));
    // One minute before the limit still gives the same day.
    EXPECT_EQ(AutoStockSchedule::defaultNextRestockLocal(QDateTime(day, QTime(14, 59))), today1500);
    // The limit itself belongs to the next day, since the comparison is strict.
    EXPECT_EQ(AutoStockSchedule::defaultNextRestockLocal(QDateTime(day, QTime(15, 0, 0))),
              today1500.addSecs(86400));
    EXPECT_EQ(AutoStockSchedule::defaultNextRestockLocal(QDateTime(day, QTime(23, 10))),
              today1500.addSecs(86400));
    // The overload without an argument takes the time from Clock::instance(), which the manual
    // clock replaces here; 9:00 therefore gives 15:00 on the same day.
    velmora::testing::ManualClock clock(QDateTime(day, QTime(9, 0)));
    EXPECT_EQ(AutoStockSchedule::defaultNextRestockLocal(), today1500);
}

} // namespace
} // namespace velmora
