/*
 * Checks what the service stores for each kind of deletion, using the fixture's local store in
 * place of a server. A test sets up a user where it needs one, calls the service, waits for the
 * detached writes and then compares the stored fields. Because writes finish after the call
 * returns, the entries are read through entriesAfterWrites(). The last test breaks the session and
 * then the database to show that the caller notices nothing.
 */
#include "app/features/activity_log/services/activity_log_service.h"

#include "app/features/activity_log/testing/activity_log_store_fixture.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"
#include "platform/ui/service_registry.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using velmora::testing::spinFor;
using velmora::testing::waitUntil;

class ActivityLogServiceTest : public velmora::testing::ActivityLogStoreFixture {
protected:
    // Waits for the fire-and-forget writes to land.
    QList<docstore::DocumentSnapshot> entriesAfterWrites(int expected) {
        QList<docstore::DocumentSnapshot> docs;
        // The result of the wait is ignored on purpose to the flow: after a timeout the entries
        // found so far are returned, and the caller's size check fails.
        waitUntil([&] {
            docs = allEntries();
            return docs.size() >= expected;
        });
        spinFor(20); // nothing more should arrive
        // Reads again after the pause, so that a surplus entry is counted too. The list captured
        // by the wait could miss it.
        return allEntries();
    }
};

TEST_F(ActivityLogServiceTest, InstanceRegistersItselfOnce) {
    EXPECT_FALSE(ui::Registry::isRegistered<ActivityLogService>());
    ActivityLogService& first = ActivityLogService::instance();
    EXPECT_TRUE(ui::Registry::isRegistered<ActivityLogService>());
    // Comparing addresses proves that the second call found the registered object and did not make
    // another.
    EXPECT_EQ(&ActivityLogService::instance(), &first);
}

TEST_F(ActivityLogServiceTest, DeleteItemsDetailsFollowTheRemovedLines) {
    signIn("u1", QStringLiteral("Asha"), "asha@example.com");
    ActivityLogService& service = ActivityLogService::instance();
    service.logDeleteItems({Map{{"name", "Paneer Tikka"}, {"qty", 1}}}, "d1", "Table 4");
    service.logDeleteItems({Map{{"name", "Tea"}}, Map{{"name", "Naan"}}, Map{{"name", "Dal"}}},
                           "d1", "Table 4");
    // The only removed line has a quantity but no name, the case in which details stay unset.
    service.logDeleteItems({Map{{"qty", 2}}}, "d2", "Table 5");
    // An empty list writes nothing, which is why four calls are expected to leave three entries.
    service.logDeleteItems({}, "d1", "Table 4");

    const auto docs = entriesAfterWrites(3);
    ASSERT_EQ(docs.size(), 3);
    QHash<QString, Map> byTable;
    // Two entries share "Table 4", so a hash keyed by table name would keep just one of them. They
    // are collected in a list instead.
    QList<Map> table4;
    for (const auto& doc : docs) {
        EXPECT_EQ(doc.get("action"), Value("Delete Items"));
        EXPECT_EQ(doc.get("source"), Value("order_items"));
        EXPECT_EQ(doc.get("userName"), Value("Asha"));
        EXPECT_EQ(doc.get("userId"), Value("u1"));
        if (doc.get("tableName") == Value("Table 4")) {
            table4.append(doc.data());
        } else {
            byTable.insert(doc.get("tableName").toString(), doc.data());
        }
    }
    ASSERT_EQ(table4.size(), 2);
    // The entries are told apart by their item count and not by position, since the manual clock
    // stands still here and gives them equal times.
    const Map& single = table4[0].value("itemCount") == Value(1) ? table4[0] : table4[1];
    const Map& three = table4[0].value("itemCount") == Value(1) ? table4[1] : table4[0];
    EXPECT_EQ(single.value("details"), Value("Paneer Tikka"));
    EXPECT_EQ(three.value("details"), Value("3 items deleted"));
    EXPECT_EQ(three.value("itemCount"), Value(3));
    // One removed line without a name: no details, the line stored as "-".
    const Map unnamed = byTable.value("Table 5");
    EXPECT_FALSE(unnamed.contains("details"));
    EXPECT_EQ(unnamed.value("items"), Value(docstore::Array{Map{{"name", "-"}, {"qty", 2}}}));
}

TEST_F(ActivityLogServiceTest, ActingUserFallsBackToEmailThenUnknown) {
    ActivityLogService& service = ActivityLogService::instance();
    // Each step waits for its entry before the next sign-in, which keeps every entry tied to the
    // profile it is meant to test.
    service.logDeleteTable("d1", "Table 1"); // no profile
    ASSERT_EQ(entriesAfterWrites(1).size(), 1);

    // The blank name is skipped and the email is stored without its surrounding spaces.
    signIn("u2", QStringLiteral("  "), " ravi@example.com ");
    service.logDeleteTable("d2", "Table 2");
    ASSERT_EQ(entriesAfterWrites(2).size(), 2);

    // The name is missing and the email is blank, so the result is "Unknown" and the uid "u3" is
    // not stored either.
    signIn("u3", std::nullopt, "  ");
    // The blank table name tests another rule: the field is left out of the document and not
    // stored as spaces.
    service.logDeleteTable("d3", "  ");
    const auto docs = entriesAfterWrites(3);
    ASSERT_EQ(docs.size(), 3);

    QHash<QString, Map> byDoc;
    for (const auto& doc : docs) {
        byDoc.insert(doc.get("tableDocId").toString(), doc.data());
        EXPECT_EQ(doc.get("action"), Value("Delete Table"));
        EXPECT_EQ(doc.get("details"), Value("Table deleted"));
        EXPECT_EQ(doc.get("source"), Value("add_table_page"));
    }
    EXPECT_EQ(byDoc["d1"].value("userName"), Value("Unknown"));
    EXPECT_FALSE(byDoc["d1"].contains("userId"));
    EXPECT_EQ(byDoc["d2"].value("userName"), Value("ravi@example.com"));
    EXPECT_EQ(byDoc["d2"].value("userId"), Value("u2"));
    EXPECT_EQ(byDoc["d3"].value("userName"), Value("Unknown"));
    EXPECT_FALSE(byDoc["d3"].contains("userId"));
    EXPECT_FALSE(byDoc["d3"].contains("tableName"));
}

TEST_F(ActivityLogServiceTest, DeleteMenuItemsTellsTakeAwayFromTable) {
    ActivityLogService& service = ActivityLogService::instance();
    // A take-away order may have no table document; nullopt must leave the field out of the entry.
    service.logDeleteMenuItems(true, {Map{{"name", "Tea"}, {"qty", 2}}}, std::nullopt,
                               "Take Away 3");
    // Unlike logDeleteItems(), this call writes an entry for an empty list as well.
    service.logDeleteMenuItems(false, {}, QStringLiteral("d9"), "Table 9");
    const auto docs = entriesAfterWrites(2);
    ASSERT_EQ(docs.size(), 2);
    for (const auto& doc : docs) {
        EXPECT_EQ(doc.get("action"), Value("Delete Menu Items"));
        EXPECT_EQ(doc.get("source"), Value("menu_page"));
        if (doc.get("tableName") == Value("Take Away 3")) {
            EXPECT_EQ(doc.get("details"), Value("Take away order deleted"));
            EXPECT_FALSE(doc.contains("tableDocId"));
            // The count is of lines, not of pieces: one line of tea with quantity 2 gives 1.
            EXPECT_EQ(doc.get("itemCount"), Value(1));
        } else {
            EXPECT_EQ(doc.get("details"), Value("Table items cleared"));
            EXPECT_EQ(doc.get("tableDocId"), Value("d9"));
        }
    }
}

TEST_F(ActivityLogServiceTest, FailuresNeverReachTheCaller) {
    ActivityLogService& service = ActivityLogService::instance();
    // No restaurant to write into: the path cannot be built.
    signIn("u1", QStringLiteral("Asha"), "asha@example.com");
    // The profile is copied, changed and set again. Both its restaurant and the selected one are
    // cleared, so that neither can supply the path.
    UserProfile profile = *session().profile();
    profile.restaurantId = QString();
    session().profile.set(profile);
    session().selectedRestaurantId.reset();
    EXPECT_NO_THROW(service.logDeleteTable("d1", "Table 1"));
    // No database at all.
    docstore::Firestore::setInstance(nullptr);
    EXPECT_NO_THROW(service.logDeleteItems({Map{{"name", "Tea"}}}, "d1", "Table 1"));
    // Gives the detached tasks time to finish while the service still exists; TearDown() empties
    // the registry that holds it.
    spinFor(50);
}

} // namespace
} // namespace velmora
