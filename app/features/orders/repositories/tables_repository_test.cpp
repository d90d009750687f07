/*
 * Runs TablesRepository against the store of the test fixture and checks both what its calls
 * return and what they leave in the order documents. A test seeds orders with putOrder, runs the
 * repository's coroutines to their end with runTask, then reads the documents back through order
 * and lines. The first suite covers replacing an order's rounds, reading orders, the completion
 * notice and the unpaid mark; the second covers moving, clearing and creating orders. Steps within
 * a test depend on each other, because later calls count on the revision and lines that earlier
 * ones left.
 */
#include "app/features/orders/repositories/tables_repository.h"

#include "app/features/orders/testing/tables_test_fixture.h"
#include "platform/docstore/store_error.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;
using testing::runTask;

class TablesRepositoryTest : public testing::TablesTestFixture {
protected:
    // A round's number is the size of the list before it is appended, so the third inner list gets
    // 2 and an empty inner list uses up a number as well. The name passed is fixed to "Table 1",
    // which is how the order is found when the options carry no docId.
    std::optional<qint64> write(const QList<QList<Map>>& groups, bool isPaid,
                                TablesRepository::UpdateOptions options) {
        TablesRepository::Groups rounds;
        for (const QList<Map>& round : groups) {
            rounds.append(OrderRound::ofMaps(static_cast<int>(rounds.size()), round));
        }
        return runTask(m_repository.updateTableItems(std::move(rounds), isPaid,
                                                     QStringLiteral("Table 1"), options));
    }
    static TablesRepository::UpdateOptions byId(const QString& id) {
        TablesRepository::UpdateOptions options;
        options.docId = id;
        return options;
    }
    // The line has no groupIndex and no addedAt, so when a test finds these fields in the store,
    // the write under test must have put them there.
    static Map cartLine(const QString& name) {
        return {{"name", name}, {"qty", 1}, {"price", 50}, {"itemId", "i-" + name}};
    }
};

TEST_F(TablesRepositoryTest, EveryWriteOfTheLinesRaisesTheRevisionByOne) {
    // The order starts without an orderRevision. The first write returns 1, so a missing revision
    // counts as 0.
    putOrder("t1", {{"name", "Table 1"}, {"createdAt", Value(Timestamp{100, 0})}});
    EXPECT_EQ(write({{cartLine("Dal")}}, false, byId("t1")), 1);
    EXPECT_EQ(write({{cartLine("Dal")}, {cartLine("Roti")}}, false, byId("t1")), 2);
    const Map stored = order("t1");
    EXPECT_EQ(stored["orderRevision"], Value(2));
    EXPECT_TRUE(stored["updatedAt"].isTimestamp());
    const auto stored_lines = lines("t1");
    // ASSERT ends the test here if lines are missing, before index 1 is read below.
    ASSERT_EQ(stored_lines.size(), 2);
    EXPECT_EQ(stored_lines[1]["groupIndex"], Value(1));
    EXPECT_TRUE(stored_lines[1]["addedAt"].isTimestamp());
}

TEST_F(TablesRepositoryTest, EmptyRoundsKeepTheirPositionInTheStoredOrder) {
    putOrder("t1", {{"name", "Table 1"}});
    // The empty round in the middle stores no line but still takes number 1, so A is stored with 0
    // and B with 2. If rounds were packed together on writing, B would get 1.
    write({{cartLine("A")}, {}, {cartLine("B")}}, false, byId("t1"));
    const auto stored = lines("t1");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0]["groupIndex"], Value(0));
    EXPECT_EQ(stored[1]["groupIndex"], Value(2));
}

TEST_F(TablesRepositoryTest, StaleExpectedRevisionWritesNothing) {
    putOrder("t1", {{"name", "Table 1"}, {"orderRevision", 4}, {"items", items({line("A", 0)})}});
    // The same options object serves both writes, so the expected revision is the only difference
    // between them: 3 against a stored 4 is refused and leaves line A in place, while 4 matches
    // and raises the revision to 5.
    auto options = byId("t1");
    options.expectedOrderRevision = 3;
    EXPECT_EQ(write({{cartLine("B")}}, false, options), std::nullopt);
    EXPECT_EQ(order("t1")["orderRevision"], Value(4));
    EXPECT_EQ(lines("t1").first()["name"], Value("A"));
    options.expectedOrderRevision = 4;
    EXPECT_EQ(write({{cartLine("B")}}, false, options), 5);
}

TEST_F(TablesRepositoryTest, ClearingIgnoresTheRevisionAndRemovesAddedByAndNotice) {
    // Holds the added-by lists, the older single-user fields and the notice fields all at once, so
    // one clear shows which of them go. Both orders of this test are seeded from it.
    const Map notified{{"name", "Table 1"},
                       {"orderRevision", 9},
                       {"items", items({line("A", 0)})},
                       {"remarks", "window seat"},
                       {"lastTransactionId", "bill-1"},
                       {"addedByUserIds", Value(QStringList{"u1"})},
                       {"addedByUserNames", Value(QStringList{"Asha"})},
                       {"addedByUserId", "u0"},
                       {"addedByUserName", "Old"},
                       {"orderCompletionNotifiedAt", Value(Timestamp{5, 0})},
                       {"orderCompletionNotifiedBy", "Asha"},
                       {"orderCompletionNotifiedByUserId", "u1"}};
    putOrder("t1", notified);
    auto options = byId("t1");
    options.expectedOrderRevision = 1;
    // The expected revision of 1 is far from the stored 9, yet the write goes through because it
    // has no rounds. It still counts as a write, hence 10.
    EXPECT_EQ(write({}, false, options), 10);
    const Map cleared = order("t1");
    // The items field stays as an empty array; it is not removed like the fields below.
    EXPECT_EQ(cleared["items"], Value(docstore::Array{}));
    for (const char* gone : {"addedByUserIds", "addedByUserNames", "addedByUserId",
                             "addedByUserName", "orderCompletionNotifiedAt",
                             "orderCompletionNotifiedBy", "orderCompletionNotifiedByUserId"}) {
        // Streaming the field name makes a failure inside the loop say which field was left over.
        EXPECT_FALSE(cleared.contains(gone)) << gone;
    }
    // Remarks and the bill id stay until something replaces them.
    EXPECT_EQ(cleared["remarks"], Value("window seat"));
    EXPECT_EQ(cleared["lastTransactionId"], Value("bill-1"));

    // A clear that names adders writes them instead of removing them.
    putOrder("t2", notified);
    // No revision is expected here. Only the two added-by lists are replaced; the single-user
    // fields and the notice still go, as in the first clear.
    auto named = byId("t2");
    named.addedByUserIds = QStringList{"u7"};
    named.addedByUserNames = QStringList{"Ravi"};
    write({}, false, named);
    const Map kept = order("t2");
    EXPECT_EQ(kept["addedByUserIds"], Value(QStringList{"u7"}));
    EXPECT_EQ(kept["addedByUserNames"], Value(QStringList{"Ravi"}));
    EXPECT_FALSE(kept.contains("addedByUserId"));
    EXPECT_FALSE(kept.contains("orderCompletionNotifiedAt"));
}

TEST_F(TablesRepositoryTest, PaidWriteRemovesTheNoticeButKeepsLines) {
    putOrder("t1", {{"name", "Table 1"},
                    {"orderCompletionNotifiedAt", Value(Timestamp{5, 0})},
                    {"orderCompletionNotifiedBy", "Asha"}});
    // The options name no expected revision, so this write with rounds goes ahead without a
    // revision check.
    auto options = byId("t1");
    options.lastTransactionId = "bill-9";
    options.overallRemarks = "no onion";
    write({{cartLine("Dal")}}, true, options);
    const Map paid = order("t1");
    EXPECT_EQ(paid["isPaid"], Value(true));
    EXPECT_EQ(paid["lastTransactionId"], Value("bill-9"));
    EXPECT_EQ(paid["remarks"], Value("no onion"));
    // The write has a round, so the notice goes because of isPaid and not because the order was
    // emptied.
    EXPECT_FALSE(paid.contains("orderCompletionNotifiedAt"));
    EXPECT_FALSE(paid.contains("orderCompletionNotifiedBy"));
    EXPECT_EQ(lines("t1").size(), 1);
}

TEST_F(TablesRepositoryTest, AddedByListsDropRepeatsAndBlankIds) {
    putOrder("t1", {{"name", "Table 1"}, {"addedByUserId", "legacy"}});
    auto options = byId("t1");
    // Ids and names are paired by position and dropped together. The first u1 keeps A, the
    // repeated u1 takes B with it, and the blank id takes C with it, although C itself is not
    // blank.
    options.addedByUserIds = QStringList{"u1", "u1", ""};
    options.addedByUserNames = QStringList{"A", "B", "C"};
    write({{cartLine("Dal")}}, false, options);
    Map stored = order("t1");
    EXPECT_EQ(stored["addedByUserIds"], Value(QStringList{"u1"}));
    EXPECT_EQ(stored["addedByUserNames"], Value(QStringList{"A"}));
    // Once the lists are written they replace the single-user field, so the two forms do not
    // remain side by side.
    EXPECT_FALSE(stored.contains("addedByUserId"));

    // Only blank ids: nothing about adders is written, the old field stays.
    putOrder("t2", {{"name", "Table 2"}, {"addedByUserId", "legacy"}});
    auto blanks = byId("t2");
    // An id made only of spaces counts as blank just as the empty string does.
    blanks.addedByUserIds = QStringList{" ", ""};
    blanks.addedByUserNames = QStringList{"A", "B"};
    write({{cartLine("Dal")}}, false, blanks);
    stored = order("t2");
    EXPECT_FALSE(stored.contains("addedByUserIds"));
    EXPECT_EQ(stored["addedByUserId"], Value("legacy"));
}

TEST_F(TablesRepositoryTest, OrdersAreFoundByNameWhenNoIdIsGiven) {
    putOrder("t1", {{"name", "Table 1"}});
    // Empty options carry no docId, so the order is looked up by the name that write passes.
    EXPECT_EQ(write({{cartLine("Dal")}}, false, {}), 1);
    EXPECT_EQ(lines("t1").size(), 1);
    // Called directly because write cannot pass another name. An unknown name gives nothing back
    // and does not throw.
    EXPECT_EQ(runTask(m_repository.updateTableItems({OrderRound::ofMaps(0, {cartLine("Dal")})},
                                                    false, "Table 404")),
              std::nullopt);
    // A docId that matches no order does not fall back to the name: "Table 1" exists and would be
    // found, yet nothing is returned. The check below makes sure that no document was created
    // under the id either.
    EXPECT_EQ(write({{cartLine("Dal")}}, false, byId("missing")), std::nullopt);
    EXPECT_FALSE(m_env.exists(tablePath("missing")));
}

TEST_F(TablesRepositoryTest, FreshOrderIsMergedForBilling) {
    // A blank name and a name no order has both give an empty result, so callers need not check
    // the name first.
    EXPECT_EQ(runTask(m_repository.fetchTableOrderFresh("   ")), std::nullopt);
    EXPECT_EQ(runTask(m_repository.fetchTableOrderFresh("Table 9")), std::nullopt);
    // The two Dal lines sit in different rounds with quantities 2 and 3. Merged for billing they
    // become one line of 5, and with Roti that makes two items out of three stored lines.
    Map first = line("Dal", 0, true);
    first.insert("qty", 2);
    Map second = line("Dal", 1);
    second.insert("qty", 3);
    putOrder("t1", {{"name", "Table 9"},
                    {"items", items({first, second, line("Roti", 1)})},
                    {"addedByUserNames", Value(QStringList{"Asha", " ", "Ravi"})}});
    // The spaces around the name are trimmed before the lookup; otherwise "Table 9" would not be
    // found.
    const auto snapshot = runTask(m_repository.fetchTableOrderFresh("  Table 9 "));
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->items.size(), 2);
    EXPECT_EQ(snapshot->items[0].field("qty"), Value(5));
    // A merged line can combine lines of different rounds, so the mark of a single round must not
    // survive on it.
    EXPECT_FALSE(snapshot->items[0].fields().contains("isServed"));
    // The blank name between the two is skipped when the names are joined, so no empty entry
    // appears between the commas.
    EXPECT_EQ(snapshot->addedByUserName(), std::optional<QString>("Asha, Ravi"));
}

TEST_F(TablesRepositoryTest, QueriesLeaveOutOrdersWithoutCreationTime) {
    // The later order is stored first on purpose: the result must follow createdAt, 100 before
    // 200, and not the order of insertion. The third order has no createdAt and must be absent.
    putOrder("late", {{"name", "Table 2"}, {"createdAt", Value(Timestamp{200, 0})}});
    putOrder("early", {{"name", "Table 1"}, {"createdAt", Value(Timestamp{100, 0})}});
    putOrder("bare", {{"name", "Table 3"}});
    const auto all = runTask(m_repository.fetchAllTablesFresh());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.docs()[0].id(), "early");
    EXPECT_EQ(all.docs()[1].id(), "late");

    // The listener writes into this variable by reference. It is declared before the registration,
    // so it is destroyed after it.
    std::optional<docstore::QuerySnapshot> live;
    auto registration = m_repository.watchTables().snapshots(
        [&live](const docstore::QuerySnapshot& s) { live = s; });
    // Snapshots arrive through a callback, so the test has to wait for the first one before it can
    // read the size.
    ASSERT_TRUE(testing::waitUntil([&] { return live.has_value(); }));
    EXPECT_EQ(live->size(), 2);
}

TEST_F(TablesRepositoryTest, NoticeAndUnpaidAreSingleUpdates) {
    putOrder("t1", {{"name", "Table 1"},
                    {"isPaid", true},
                    {"lastTransactionId", "bill-1"},
                    {"orderRevision", 3}});
    // A blank name is stored as "Staff", and the id is trimmed to "u5".
    runTask(m_repository.notifyOrderCompletion("t1", "   ", QStringLiteral(" u5 ")));
    Map stored = order("t1");
    EXPECT_EQ(stored["orderCompletionNotifiedBy"], Value("Staff"));
    EXPECT_EQ(stored["orderCompletionNotifiedByUserId"], Value("u5"));
    EXPECT_TRUE(stored["orderCompletionNotifiedAt"].isTimestamp());
    runTask(m_repository.markTableUnpaid("t1"));
    stored = order("t1");
    EXPECT_EQ(stored["isPaid"], Value(false));
    EXPECT_FALSE(stored.contains("lastTransactionId"));
    // Neither the notice nor the unpaid mark raises the revision. A device that last saw revision
    // 3 can therefore still write its rounds.
    EXPECT_EQ(stored["orderRevision"], Value(3));

    // For a missing order these two calls throw, unlike updateTableItems, which returns nothing.
    EXPECT_THROW(runTask(m_repository.markTableUnpaid("gone")), docstore::StoreError);
    EXPECT_THROW(runTask(m_repository.notifyOrderCompletion("gone", "Asha")), docstore::StoreError);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class DashboardWritesTest : public testing::TablesTestFixture {};

TEST_F(DashboardWritesTest, MoveTakesAllLinesOrNone) {
    putOrder("s", {{"name", "Take Away 1"},
                   {"isPaid", true},
                   {"orderRevision", 3},
                   {"addedByUserIds", Value(QStringList{"u1"})},
                   {"addedByUserNames", Value(QStringList{"Asha"})},
                   {"items", items({line("Dal", 0), line("Roti", 1)})}});
    putOrder("t", {{"name", "Table 2"}});
    putOrder("busy", {{"name", "Table 3"}, {"items", items({line("Tea", 0)})}});

    // The two refused moves run first, while the source still has its lines, so the checks after
    // them can show that a refusal takes nothing away.
    EXPECT_EQ(runTask(m_repository.moveOrderLines("s", "busy")),
              TablesRepository::MoveOutcome::targetHasLines);
    EXPECT_EQ(lines("s").size(), 2);
    EXPECT_EQ(runTask(m_repository.moveOrderLines("s", "gone")),
              TablesRepository::MoveOutcome::missing);
    EXPECT_EQ(lines("s").size(), 2);

    // The target takes over the lines with their round numbers, the paid state and the added-by
    // users. Both orders count the move as a write: the target goes from no revision to 1 and the
    // source from 3 to 4.
    EXPECT_EQ(runTask(m_repository.moveOrderLines("s", "t")), TablesRepository::MoveOutcome::moved);
    const auto moved = lines("t");
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[1]["groupIndex"], Value(1));
    EXPECT_EQ(order("t")["isPaid"], Value(true));
    EXPECT_EQ(order("t")["orderRevision"], Value(1));
    EXPECT_EQ(order("t")["addedByUserNames"], Value(QStringList{"Asha"}));
    EXPECT_TRUE(lines("s").isEmpty());
    EXPECT_EQ(order("s")["isPaid"], Value(false));
    EXPECT_EQ(order("s")["orderRevision"], Value(4));
    EXPECT_FALSE(order("s").contains("addedByUserIds"));
}

TEST_F(DashboardWritesTest, ClearingABilledOrderKeepsARoundAddedAfterTheBill) {
    putOrder("t1", {{"name", "Table 1"},
                    {"isPaid", true},
                    {"orderRevision", 5},
                    {"lastTransactionId", "bill-1"},
                    {"items", items({line("Dal", 0)})}});
    // Billed at revision 5 and still so: everything goes.
    auto outcome = runTask(m_repository.clearBilledOrder("t1", 5, 1, false));
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.keptLines, 0);
    EXPECT_TRUE(lines("t1").isEmpty());
    EXPECT_EQ(order("t1")["isPaid"], Value(false));

    // Another waiter sent a round after the bill (revision 6 -> 7): that round stays.
    putOrder("t2", {{"name", "Take Away 4"},
                    {"isPaid", true},
                    {"orderRevision", 7},
                    {"items", items({line("Dal", 0), line("Tea", 1), line("Naan", 1)})}});
    // The stored revision 7 differs from the billed 6, so only the first round, the one billed, is
    // removed. Tea and Naan stay and move from round 1 to round 0. Deletion was asked for but does
    // not happen, because lines remain.
    outcome = runTask(m_repository.clearBilledOrder("t2", 6, 1, true));
    EXPECT_TRUE(outcome.written);
    EXPECT_FALSE(outcome.deleted);
    EXPECT_EQ(outcome.keptLines, 2);
    const auto kept = lines("t2");
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0]["name"], Value("Tea"));
    EXPECT_EQ(kept[0]["groupIndex"], Value(0));
    EXPECT_EQ(order("t2")["isPaid"], Value(false));
    EXPECT_EQ(order("t2")["orderRevision"], Value(8));

    // A take-away order billed and unchanged is deleted.
    outcome = runTask(m_repository.clearBilledOrder("t2", 8, 1, true));
    EXPECT_TRUE(outcome.deleted);
    EXPECT_FALSE(m_env.exists(tablePath("t2")));
    // Clearing an order that no longer exists reports that nothing was written and does not throw.
    EXPECT_FALSE(runTask(m_repository.clearBilledOrder("t2", 8, 1, true)).written);

    // Lines that carry their bill's mark go; a round without one stays, even at the revision
    // the board knows (a round sent after "Save Without Serving" was never billed).
    Map billedDal = line("Dal", 0);
    billedDal.insert("billedOn", "BILL-20260309-0004");
    putOrder("t3", {{"name", "Take Away 6"},
                    {"isPaid", true},
                    {"orderRevision", 3},
                    {"items", items({billedDal, line("Tea", 1)})}});
    // Revision 3 matches and the count of 2 covers both rounds, so by those numbers alone
    // everything would go. The mark on Dal decides instead, and Tea is kept.
    outcome = runTask(m_repository.clearBilledOrder("t3", 3, 2, true));
    EXPECT_FALSE(outcome.deleted);
    EXPECT_EQ(outcome.keptLines, 1);
    ASSERT_EQ(lines("t3").size(), 1);
    EXPECT_EQ(lines("t3")[0]["name"], Value("Tea"));
    billedDal.insert("groupIndex", 0);
    putOrder("t3", {{"name", "Take Away 6"}, {"orderRevision", 5}, {"items", items({billedDal})}});
    // The billed revision 1 does not match the stored 5, but the only line carries its mark, so
    // nothing is left to keep and the order is deleted.
    EXPECT_TRUE(runTask(m_repository.clearBilledOrder("t3", 1, 1, true)).deleted);
}

TEST_F(DashboardWritesTest, AnOrderIsCreatedOnlyUnderAFreeName) {
    const auto first =
        runTask(m_repository.createOrderIfAbsent("Take Away 5", {{"isPaid", false}}));
    ASSERT_TRUE(first);
    // The id is derived from the name, so devices creating the same name aim at the same document.
    EXPECT_EQ(*first, TablesRepository::orderIdForName("Take Away 5"));
    EXPECT_EQ(order(*first)["name"], Value("Take Away 5"));
    EXPECT_TRUE(order(*first)["createdAt"].isTimestamp());
    EXPECT_EQ(runTask(m_repository.createOrderIfAbsent("Take Away 5", {})), std::nullopt);
    // This order's id does not come from its name. The creation is still refused, so the name
    // field is checked as well as the derived id.
    putOrder("generated", {{"name", "Table 1"}});
    EXPECT_EQ(runTask(m_repository.createOrderIfAbsent("Table 1", {})), std::nullopt);
    EXPECT_NE(TablesRepository::orderIdForName("Take Away 5"),
              TablesRepository::orderIdForName("Take Away 6"));
}

} // namespace
} // namespace velmora
