/*
 * Tests what the repository writes, how it pages and how entries are decoded. Writing and paging
 * go through the fixture's store, with createdAt taken from a clock the tests control; the
 * reduction of items and the decoding work on plain maps without the store. Paging tests pass the
 * last document of one page as the cursor of the next, just as the controller does.
 */
#include "app/features/activity_log/repositories/activity_log_repository.h"

#include "app/features/activity_log/testing/activity_log_store_fixture.h"
#include "platform/testing/test_support.h"

#include <QSet>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using velmora::testing::runTask;

class ActivityLogRepositoryTest : public velmora::testing::ActivityLogStoreFixture {
protected:
    // The two bounds of the day that the paging tests query; entries written at the clock's time
    // must fall between them to be found.
    QDateTime dayStart() const { return QDateTime(QDate(2024, 3, 5), QTime(0, 0)); }
    QDateTime dayEnd() const { return QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)); }

    ActivityLogRepository repository;
};

TEST_F(ActivityLogRepositoryTest, ItemsAreReducedToNameQuantityAndPrice) {
    struct Case {
        const char* what;
        Map line;
        Map stored;
    };
    // Each case pairs an order line with the exact map to be stored, so a field that should have
    // been dropped, such as category, fails the comparison.
    const Case cases[] = {
        {"full line",
         Map{{"name", "Paneer Tikka"},
             {"qty", 2},
             {"price", 180},
             {"category", "Starters"},
             {"isServed", true},
             {"groupIndex", 1}},
         Map{{"name", "Paneer Tikka"}, {"qty", 2}, {"price", 180}}},
        {"no name", Map{{"qty", 1}}, Map{{"name", "-"}, {"qty", 1}}},
        {"decimal qty rounds half up", Map{{"name", "Tea"}, {"qty", 2.5}, {"price", 12.5}},
         Map{{"name", "Tea"}, {"qty", 3}, {"price", 12.5}}},
        {"negative half rounds away from zero", Map{{"name", "Tea"}, {"qty", -1.5}},
         Map{{"name", "Tea"}, {"qty", -2}}},
        {"qty as text", Map{{"name", "Naan"}, {"qty", "4"}}, Map{{"name", "Naan"}, {"qty", 4}}},
        {"qty as bad text", Map{{"name", "Naan"}, {"qty", "abc"}},
         Map{{"name", "Naan"}, {"qty", 0}}},
        {"no qty, null price", Map{{"name", "Naan"}, {"price", nullptr}},
         Map{{"name", "Naan"}, {"qty", 0}}},
        {"numeric name", Map{{"name", 42}, {"qty", 1}}, Map{{"name", "42"}, {"qty", 1}}},
    };
    for (const Case& c : cases) {
        // Wrapped in Value so that whole maps are compared at once; the label names the failing
        // case.
        EXPECT_EQ(Value(ActivityLogRepository::reduceItem(c.line)), Value(c.stored)) << c.what;
    }
}

// Writes one entry with padded texts and one with blank texts, then checks both documents key by
// key.
TEST_F(ActivityLogRepositoryTest, CreateLogWritesTheDocumentFormat) {
    runTask(repository.createLog(
        "Delete Items", QStringLiteral("  Paneer Tikka "),
        {Map{{"name", "Paneer Tikka"}, {"qty", 1}, {"price", 180}, {"remarks", "less spicy"}}},
        " order_items ", QStringLiteral(" doc1 "), QStringLiteral(" Table 4 "),
        QStringLiteral(" u1 "), " Asha "));
    runTask(repository.createLog(" Delete Table ", QStringLiteral(" "), {}, "", std::nullopt,
                                 QStringLiteral("   "), QStringLiteral(""), "  "));

    const auto docs = allEntries();
    ASSERT_EQ(docs.size(), 2);
    // Looked up by action, so the checks don't depend on the order in which the entries are
    // returned.
    QHash<QString, Map> byAction;
    for (const auto& doc : docs) {
        byAction.insert(doc.get("action").toString(), doc.data());
    }

    const Map full = byAction.value("Delete Items");
    EXPECT_EQ(full.value("userName"), Value("Asha"));
    EXPECT_EQ(full.value("userId"), Value("u1"));
    EXPECT_EQ(full.value("tableName"), Value("Table 4"));
    EXPECT_EQ(full.value("tableDocId"), Value("doc1"));
    EXPECT_EQ(full.value("details"), Value("Paneer Tikka"));
    EXPECT_EQ(full.value("source"), Value("order_items"));
    EXPECT_EQ(full.value("itemCount"), Value(1));
    EXPECT_EQ(full.value("items"),
              Value(docstore::Array{Map{{"name", "Paneer Tikka"}, {"qty", 1}, {"price", 180}}}));
    // The store fills in the server time from the fixture's clock, which has not moved since the
    // write.
    EXPECT_EQ(full.value("createdAt"), Value(docstore::Timestamp::fromDateTime(m_clock->now())));

    // The action is stored as given; blank texts are left out; no user reads "Unknown".
    const Map bare = byAction.value(" Delete Table ");
    EXPECT_EQ(bare.value("userName"), Value("Unknown"));
    EXPECT_EQ(bare.value("itemCount"), Value(0));
    EXPECT_EQ(bare.value("items"), Value(docstore::Array{}));
    // The blank texts must leave no key behind, not even one with an empty value.
    for (const char* key : {"userId", "tableName", "tableDocId", "details", "source"}) {
        EXPECT_FALSE(bare.contains(key)) << key;
    }
}

// With equal times only the document id separates the entries, so this fails if the second sort
// key is lost or the cursor ignores it.
TEST_F(ActivityLogRepositoryTest, PagesOverEqualTimesNeitherSkipNorRepeat) {
    // 32 entries written within one clock instant share their createdAt.
    for (int i = 0; i < 32; ++i) {
        addEntry(Map{{"action", "Delete Items"}, {"details", QString::number(i)}});
    }

    QSet<QString> seen;
    std::optional<docstore::DocumentSnapshot> cursor;
    QList<bool> hasMore;
    QList<int> sizes;
    // Three pages are expected. The fourth round is a limit: paging that never ends would show up
    // as an extra size instead of looping forever.
    for (int page = 0; page < 4; ++page) {
        const ActivityLogPageResult result =
            runTask(repository.fetchPage(dayStart(), cursor, dayEnd()));
        sizes.append(result.docs.size());
        hasMore.append(result.hasMore);
        for (const auto& doc : result.docs) {
            EXPECT_FALSE(seen.contains(doc.id())) << "repeated " << doc.id().toStdString();
            seen.insert(doc.id());
        }
        if (!result.hasMore) {
            break;
        }
        cursor = result.docs.last();
    }
    EXPECT_EQ(sizes, (QList<int>{15, 15, 2}));
    EXPECT_EQ(hasMore, (QList<bool>{true, true, false}));
    // Together with the check for repeats, 32 distinct ids prove that no entry was skipped.
    EXPECT_EQ(seen.size(), 32);
}

// Moving the clock before each write gives the entries different times, so number 14 must come
// first and number 0 last.
TEST_F(ActivityLogRepositoryTest, FullLastPageReportsMoreThenAnEmptyPage) {
    for (int i = 0; i < 15; ++i) {
        m_clock->advance(1000);
        addEntry(Map{{"action", "Delete Table"}, {"details", QString::number(i)}});
    }
    const ActivityLogPageResult first =
        runTask(repository.fetchPage(dayStart(), std::nullopt, dayEnd()));
    ASSERT_EQ(first.docs.size(), 15);
    EXPECT_TRUE(first.hasMore);
    // Newest first.
    EXPECT_EQ(first.docs.first().get("details"), Value("14"));
    EXPECT_EQ(first.docs.last().get("details"), Value("0"));

    // Continuing after the oldest entry finds nothing, and the short page is what ends the paging.
    const ActivityLogPageResult second =
        runTask(repository.fetchPage(dayStart(), first.docs.last(), dayEnd()));
    EXPECT_TRUE(second.docs.isEmpty());
    EXPECT_FALSE(second.hasMore);
}

TEST_F(ActivityLogRepositoryTest, RangeIncludesBothEnds) {
    const auto addAt = [this](const QDateTime& at, const char* details) {
        m_clock->setNow(at);
        addEntry(Map{{"action", "Delete Table"}, {"details", details}});
    };
    // Four entries sit exactly on and just outside the bounds: one millisecond before the day, its
    // first and last instants, and the next midnight. Only the middle two may be returned, the
    // later one first.
    addAt(QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59, 999)), "yesterday");
    addAt(dayStart(), "first");
    addAt(dayEnd(), "last");
    addAt(QDateTime(QDate(2024, 3, 6), QTime(0, 0)), "tomorrow");

    const auto docs = runTask(repository.fetchPage(dayStart(), std::nullopt, dayEnd())).docs;
    QStringList details;
    for (const auto& doc : docs) {
        details.append(doc.get("details").toString());
    }
    EXPECT_EQ(details, (QStringList{"last", "first"}));
}

TEST_F(ActivityLogRepositoryTest, EntriesDecodeLeniently) {
    // An empty map shows the default of every field.
    const ActivityLogEntry empty = ActivityLogEntry::fromMap(Map{});
    EXPECT_EQ(empty.action, "Unknown");
    EXPECT_EQ(empty.userName, "Unknown");
    EXPECT_FALSE(empty.tableName.has_value());
    EXPECT_FALSE(empty.details.has_value());
    EXPECT_EQ(empty.itemCount, 0);
    EXPECT_FALSE(empty.createdAt.has_value());
    EXPECT_EQ(empty.summaryLine(), "");

    // Each field here has a wrong or blank value: the number 7 is read as the text "7", while a
    // text in place of the items or the time is ignored.
    const ActivityLogEntry odd = ActivityLogEntry::fromMap(
        Map{{"action", 7}, {"userName", "   "}, {"items", "Paneer"}, {"createdAt", "yesterday"}});
    EXPECT_EQ(odd.action, "7");
    EXPECT_EQ(odd.userName, "Unknown");
    EXPECT_TRUE(odd.items.isEmpty());
    EXPECT_EQ(odd.itemCount, 0);
    EXPECT_FALSE(odd.createdAt.has_value());

    // The stored count is used although the items cannot be read, and its fraction is cut off
    // rather than rounded. The summary trims the table name.
    const ActivityLogEntry counted = ActivityLogEntry::fromMap(
        Map{{"items", "broken"}, {"itemCount", 3.9}, {"tableName", " Table 4 "}});
    EXPECT_EQ(counted.itemCount, 3);
    EXPECT_EQ(counted.summaryLine(), QStringLiteral("Table 4 \u00B7 3 items"));

    const QDateTime at(QDate(2024, 3, 5), QTime(9, 30));
    const ActivityLogEntry full = ActivityLogEntry::fromMap(
        Map{{"action", "Delete Menu Items"},
            {"userName", " Ravi "},
            {"tableName", "Table 4"},
            {"details", "Table items cleared"},
            {"items", docstore::Array{Map{{"name", "Tea"}}, "not a map", Map{{"name", "Naan"}}}},
            {"createdAt", docstore::Timestamp::fromDateTime(at)}});
    EXPECT_EQ(full.userName, "Ravi");
    EXPECT_EQ(full.items.size(), 2);
    EXPECT_EQ(full.itemCount, 2);
    EXPECT_EQ(full.createdAt, at);
    EXPECT_EQ(full.summaryLine(),
              QStringLiteral("Table 4 \u00B7 2 items \u00B7 Table items cleared"));

    // Built by hand to reach the singular form; the blank details must not leave a trailing
    // separator.
    ActivityLogEntry one;
    one.itemCount = 1;
    one.details = "  ";
    EXPECT_EQ(one.summaryLine(), "1 item");
}

} // namespace
} // namespace velmora
