/*
 * Runs the shared snapshot service against the fixture's document store, with two owners standing
 * for the dashboard and the kitchen. Snapshots arrive through the event loop, so the tests wait
 * for a callback count where one is expected and spin for a short while where none may come.
 * Together they cover replay to a late subscriber, replacing a callback, closing the query, moving
 * it to another restaurant, and leaving during a fan-out.
 */
#include "app/features/orders/services/shared_tables_snapshot_service.h"

#include "app/core/services/firestore_sync_status_service.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/orders/testing/tables_test_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::QuerySnapshot;
using docstore::Timestamp;
using docstore::Value;
using testing::waitUntil;

class SharedTablesSnapshotServiceTest : public testing::TablesTestFixture {
protected:
    // Writes straight to the given restaurant's path, so a test can change a restaurant that is
    // not the selected one.
    void addOrder(const QString& restaurant, const QString& id, const QString& name) {
        m_env.setDoc("restaurants/" + restaurant + "/tables/" + id,
                     {{"name", name}, {"createdAt", Value(Timestamp{100, 0})}});
    }
    static QStringList names(const QuerySnapshot& snapshot) {
        QStringList result;
        for (const auto& doc : snapshot.docs()) {
            result.append(doc.get("name").toString());
        }
        return result;
    }

    SharedTablesSnapshotService m_service{TablesRepository()};
    // Only the addresses of these two members matter: they serve as distinct owner keys, and their
    // values are not read.
    const int m_dashboard = 0;
    const int m_kitchen = 0;
};

TEST_F(SharedTablesSnapshotServiceTest, LateSubscriberGetsTheLastSnapshotAtOnceThenEveryOne) {
    addOrder("default", "t1", "Table 1");
    QList<QStringList> dashboard;
    QList<QStringList> kitchen;
    m_service.subscribe(&m_dashboard, [&](const QuerySnapshot& s) { dashboard.append(names(s)); });
    EXPECT_TRUE(dashboard.isEmpty()); // the store answers from the event loop
    ASSERT_TRUE(waitUntil([&] { return dashboard.size() == 1; }));

    m_service.subscribe(&m_kitchen, [&](const QuerySnapshot& s) { kitchen.append(names(s)); });
    ASSERT_EQ(kitchen.size(), 1); // inside subscribe
    EXPECT_EQ(kitchen[0], QStringList{"Table 1"});

    addOrder("default", "t2", "Table 2");
    // One write brings each owner exactly one more snapshot, holding the full list of orders and
    // not just the new one.
    ASSERT_TRUE(waitUntil([&] { return dashboard.size() == 2 && kitchen.size() == 2; }));
    EXPECT_EQ(kitchen[1], (QStringList{"Table 1", "Table 2"}));

    auto& status = ui::Registry::find<FirestoreSyncStatusService>();
    EXPECT_EQ(status.dashboardState.value(), FirestoreSyncState::live);
    EXPECT_EQ(status.kitchenState.value(), FirestoreSyncState::live);
}

TEST_F(SharedTablesSnapshotServiceTest, SameOwnerKeepsOneEntryWithTheNewCallback) {
    int first = 0;
    int second = 0;
    m_service.subscribe(&m_dashboard, [&](const QuerySnapshot&) { ++first; });
    // Replaces the first callback before the event loop has run. No snapshot is cached yet, so
    // neither callback has been called at this point.
    m_service.subscribe(&m_dashboard, [&](const QuerySnapshot&) { ++second; });
    EXPECT_EQ(m_service.subscriberCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return second == 1; }));
    EXPECT_EQ(first, 0);
}

TEST_F(SharedTablesSnapshotServiceTest, LastUnsubscribeClosesTheQuery) {
    int calls = 0;
    m_service.subscribe(&m_dashboard, [&](const QuerySnapshot&) { ++calls; });
    // No order was added in this test; the query still delivers a first snapshot.
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    m_service.unsubscribe(&m_dashboard);
    EXPECT_FALSE(m_service.isListening());
    // The cache must go with the query, or the kitchen would be handed an outdated snapshot when
    // it subscribes below.
    EXPECT_FALSE(m_service.lastSnapshot().has_value());

    addOrder("default", "t1", "Table 1");
    // Gives a query that was still open the time to deliver t1, so the unchanged count means
    // something.
    testing::spinFor(50);
    EXPECT_EQ(calls, 1);

    int again = 0;
    m_service.subscribe(&m_kitchen, [&](const QuerySnapshot&) { ++again; });
    EXPECT_EQ(again, 0); // a new query: nothing until the store answers
    ASSERT_TRUE(waitUntil([&] { return again == 1; }));
}

TEST_F(SharedTablesSnapshotServiceTest, RestaurantSwitchMovesTheQueryToTheNewPath) {
    addOrder("default", "t1", "Old 1");
    addOrder("r2", "n1", "New 1");
    QList<QStringList> seen;
    m_service.subscribe(&m_dashboard, [&](const QuerySnapshot& s) { seen.append(names(s)); });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));

    m_service.pauseForRestaurantSwitch();
    EXPECT_FALSE(m_service.isListening());
    // A pause closes the query but keeps the subscribers, which is how the resume knows that it
    // has to open a new one.
    EXPECT_EQ(m_service.subscriberCount(), 1);
    // Written to the old path after the pause: a listener still running would report it during the
    // spin below.
    addOrder("default", "t2", "Old 2");
    // The selection changes between pause and resume, so the query opened by the resume already
    // uses the r2 path.
    m_env.session().selectedRestaurantId = QStringLiteral("r2");
    testing::spinFor(50);
    EXPECT_EQ(seen.size(), 1); // nothing of the old restaurant after the pause

    m_service.resumeForCurrentRestaurant();
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], QStringList{"New 1"});
}

TEST_F(SharedTablesSnapshotServiceTest, IdleServiceStaysIdle) {
    // Without subscribers there is nobody to open a query for, and restart acts only on a listener
    // that exists.
    m_service.resumeForCurrentRestaurant();
    EXPECT_FALSE(m_service.isListening());
    m_service.restart();
    EXPECT_FALSE(m_service.isListening());
}

TEST_F(SharedTablesSnapshotServiceTest, SubscribersMayLeaveDuringAFanOut) {
    int kitchenCalls = 0;
    // The dashboard subscribed first and is called first, so it removes the kitchen before the
    // kitchen's turn. The running fan-out still has the kitchen in its copied owner list and must
    // skip it.
    m_service.subscribe(&m_dashboard,
                        [&](const QuerySnapshot&) { m_service.unsubscribe(&m_kitchen); });
    m_service.subscribe(&m_kitchen, [&](const QuerySnapshot&) { ++kitchenCalls; });
    ASSERT_TRUE(waitUntil([&] { return m_service.subscriberCount() == 1; }));
    testing::spinFor(20);
    EXPECT_EQ(kitchenCalls, 0);

    // The last subscriber stopping the query from inside its own callback is safe too.
    m_service.subscribe(&m_dashboard,
                        [&](const QuerySnapshot&) { m_service.unsubscribe(&m_dashboard); });
    addOrder("default", "t9", "Table 9");
    ASSERT_TRUE(waitUntil([&] { return !m_service.isListening(); }));
    testing::spinFor(20);
}

} // namespace
} // namespace velmora
