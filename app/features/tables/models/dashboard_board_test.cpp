/*
 * Checks the dashboard board built from open-order documents, together with the text, number and
 * grid rules its cards use. The helpers line() and order() build stored maps and pass them through
 * TableOrder::decode, so most tests start from the shape a document has. A board is then read
 * directly, or a before and after pair is compared for changed names, serve events and completion
 * notices. The tests share no state and use fixed times, so results do not depend on the clock or
 * on the order they run in.
 */
#include "app/features/orders/models/order_card_grid.h"
#include "app/features/tables/models/dashboard_board.h"

#include "platform/docstore/docstore.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

// The defaults give one unserved portion at a price of 100, so a test names only the values it is
// about. qty is a Value so that a test can pass any stored type.
Map line(const QString& name, int round, bool served = false, Value qty = Value(1)) {
    Map m{{"name", name}, {"qty", qty}, {"price", 100}, {"groupIndex", round}};
    // An unserved line has no isServed key at all, so these tests also cover reading a line where
    // the flag is absent.
    if (served) {
        m.insert("isServed", true);
    }
    return m;
}

TableOrder order(const QString& id, const QString& name, QList<Map> lines = {}, Map extra = {}) {
    Array items;
    for (const Map& l : lines) {
        items.append(Value(l));
    }
    Map data{{"name", name}, {"items", Value(items)}};
    // Extras go in last, so an extra called name or items would replace the value set above.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
        data.insert(it.key(), it.value());
    }
    return TableOrder::decode(id, data);
}

// The input is deliberately out of order. Table names compare by number, so 2 comes before 10, and
// a name without a number follows. Take-away orders go by createdAt, 100 before 200, whatever
// their numbers. The completed Zomato order appears nowhere, while "VIP Table" belongs to none of
// the three tabs checked but still closes the full list.
TEST(DashboardBoardTest, TabsHoldTheirOrdersInTheirOrder) {
    const DashboardBoard board = DashboardBoard::fromOrders({
        order("a", "Table 10"),
        order("b", "Take Away 2", {}, {{"createdAt", Value(Timestamp{200, 0})}}),
        order("c", "Table A"),
        order("d", "VIP Table"),
        order("e", "Zomato 3", {}, {{"source", "ZOMATO"}, {"zomatoStatus", "Completed"}}),
        order("f", "Zomato 4", {}, {{"source", "ZOMATO"}, {"zomatoStatus", "Pending"}}),
        order("g", "Table 2"),
        order("h", "Counter"), // take-away without createdAt: after those with one
        order("i", "Take Away 1", {}, {{"createdAt", Value(Timestamp{100, 0})}}),
    });
    EXPECT_EQ(board.tabNames(DashboardTab::tables),
              (QStringList{"Table 2", "Table 10", "Table A"}));
    EXPECT_EQ(board.tabNames(DashboardTab::takeAway),
              (QStringList{"Take Away 1", "Take Away 2", "Counter"}));
    EXPECT_EQ(board.tabNames(DashboardTab::zomato), QStringList{"Zomato 4"});
    EXPECT_EQ(board.allSorted(), (QStringList{"Table 2", "Table 10", "Table A", "Take Away 1",
                                              "Take Away 2", "Counter", "Zomato 4", "VIP Table"}));
    // A filter can only narrow a list: "Table 2" is on the board but not in the take-away tab, so
    // nothing is left.
    EXPECT_EQ(DashboardBoard::filtered(board.tabNames(DashboardTab::takeAway), {"Table 2"}),
              QStringList{});
    EXPECT_EQ(DashboardBoard::filtered(board.allSorted(), {"Table A", "Counter"}),
              (QStringList{"Table A", "Counter"}));
}

// The next take-away name is one above the highest number in use: 3, 10 and 5 give 11. The
// lower-case "take away 40" does not count, or the result would be 41. An empty board starts at 1.
TEST(DashboardBoardTest, NamesAndNumbers) {
    const DashboardBoard board =
        DashboardBoard::fromOrders({order("a", "Take Away 3"), order("b", "Take Away 10"),
                                    order("c", "Take Away x5"), order("d", "take away 40")});
    EXPECT_EQ(board.nextTakeAwayName(), "Take Away 11");
    EXPECT_EQ(DashboardBoard::fromOrders({}).nextTakeAwayName(), "Take Away 1");
    using namespace dashboard_rules;
    // Digits must end the name: "x5" still yields 5, but "5b" yields no number.
    EXPECT_EQ(takeAwayNumber("Take Away x5"), 5);
    EXPECT_EQ(takeAwayNumber("Take Away 12"), 12);
    EXPECT_EQ(takeAwayNumber("Take Away 5b"), std::nullopt);
    EXPECT_EQ(takeAwayNumber("Table 5"), std::nullopt);
    EXPECT_EQ(shortDisplayName("Table 12"), "T12");
    EXPECT_EQ(shortDisplayName("Take Away 12"), "Away");
    EXPECT_EQ(shortDisplayName("Counter Pickup"), "Counter Pickup");
    // Each pair of widths sits on both sides of a limit. The limit itself belongs to the smaller
    // count, so 900 still gives 3 columns and 901 gives 4.
    const QList<std::pair<int, int>> columns{{600, 2}, {601, 3},  {900, 3},
                                             {901, 4}, {1200, 4}, {1201, 5}};
    for (const auto& [width, count] : columns) {
        EXPECT_EQ(order_card_grid::columnCount(width), count) << width;
    }
    EXPECT_TRUE(order_card_grid::isCompactWidth(600));
    EXPECT_FALSE(order_card_grid::isCompactWidth(601));
}

// The cases sit on or near the points where the wording changes: singular and plural units, a zero
// minute part that is dropped, and the step from days to a plain date. For example, 125 minutes is
// 2 hours and 5 minutes, and exactly 7 days before 12 March prints as day, month and year without
// leading zeros.
TEST(DashboardBoardTest, TimeAgoBoundaries) {
    const QDateTime now(QDate(2026, 3, 12), QTime(12, 0));
    struct Case {
        qint64 secondsAgo;
        const char* text;
    };
    const Case cases[] = {
        {-30, "Just now"},
        {59, "Just now"},
        {61, "1 min ago"},
        {60 * 60, "1 hr ago"},
        {125 * 60, "2 hrs 5 mins ago"},
        {61 * 60, "1 hr 1 min ago"},
        {(23 * 60 + 59) * 60, "23 hrs 59 mins ago"},
        {24 * 3600, "1 day ago"},
        {6 * 24 * 3600, "6 days ago"},
        {7 * 24 * 3600, "5/3/2026"},
    };
    for (const Case& c : cases) {
        // Subtracting a negative age gives a time after now, so the -30 case covers an order
        // stamped slightly in the future. It reads "Just now" instead of a negative age.
        EXPECT_EQ(dashboard_rules::formatTimeAgo(now.addSecs(-c.secondsAgo), now), c.text)
            << c.secondsAgo;
    }
}

TEST(DashboardBoardTest, UnchangedTestLooksOnlyAtWhatTheBoardShows) {
    const Timestamp t{1000, 0};
    Map dal = line("Dal", 0);
    dal.insert("addedAt", Value(t));
    const DashboardBoard base = DashboardBoard::fromOrders(
        {order("a", "Table 1", {dal}, {{"createdAt", Value(Timestamp{1, 0})}})});

    // Category, ids, servedAt and the order's createdAt all differ from the base here, yet the
    // boards count as the same. A write that touches only these must not look like a change.
    Map dalOtherIds = dal;
    dalOtherIds.insert("category", "Mains");
    dalOtherIds.insert("categoryId", "c9");
    dalOtherIds.insert("itemId", "i9");
    dalOtherIds.insert("servedAt", Value(t));
    EXPECT_TRUE(base.sameAs(DashboardBoard::fromOrders(
        {order("a", "Table 1", {dalOtherIds}, {{"createdAt", Value(Timestamp{2, 0})}})})));

    Map served = dal;
    served.insert("isServed", true);
    Map moreQty = dal;
    moreQty.insert("qty", 2);
    // Each board differs from the base in something that counts: served state, quantity, revision,
    // paid flag, document id, an additional order or the completion time. They also lack
    // createdAt, which cannot be the cause, as the check above shows that it is ignored.
    const QList<DashboardBoard> changed{
        DashboardBoard::fromOrders({order("a", "Table 1", {served})}),
        DashboardBoard::fromOrders({order("a", "Table 1", {moreQty})}),
        DashboardBoard::fromOrders({order("a", "Table 1", {dal}, {{"orderRevision", 1}})}),
        DashboardBoard::fromOrders({order("a", "Table 1", {dal}, {{"isPaid", true}})}),
        DashboardBoard::fromOrders({order("b", "Table 1", {dal})}),
        DashboardBoard::fromOrders({order("a", "Table 1", {dal}), order("b", "Table 2")}),
        DashboardBoard::fromOrders(
            {order("a", "Table 1", {dal}, {{"orderCompletionNotifiedAt", Value(t)}})}),
    };
    for (qsizetype i = 0; i < changed.size(); ++i) {
        EXPECT_FALSE(base.sameAs(changed[i])) << i;
        // The list is const, so adoptUnchangedRounds gets a copy of its own. It must agree with
        // sameAs: a board that differs has to report at least one name.
        DashboardBoard next = changed[i];
        EXPECT_FALSE(base.adoptUnchangedRounds(next).isEmpty()) << i;
    }
    EXPECT_TRUE(DashboardBoard::fromOrders({}).sameAs(DashboardBoard::fromOrders({})));
    DashboardBoard same = DashboardBoard::fromOrders(
        {order("a", "Table 1", {dalOtherIds}, {{"createdAt", Value(Timestamp{2, 0})}})});
    // The reverse of the loop above: when only ignored fields differ, no name is reported.
    EXPECT_TRUE(base.adoptUnchangedRounds(same).isEmpty());
}

// The live query hands unchanged documents on as they were: they are not decoded again, and
// their rounds are shared with the previous board.
TEST(DashboardBoardTest, ASnapshotDecodesOnlyTheDocumentsThatChanged) {
    // Builds a snapshot by hand from a path and fields, so the test needs no running database. The
    // id becomes the last part of the path.
    auto document = [](const QString& id, const Map& data) {
        docstore::StoredDocument stored;
        stored.path = docstore::ResourcePath::parse("restaurants/r1/tables/" + id);
        stored.fields = data;
        return docstore::DocumentSnapshot(nullptr, stored.path, stored, {});
    };
    auto itemsOf = [](const QList<Map>& lines) {
        Array items;
        for (const Map& l : lines) {
            items.append(Value(l));
        }
        return Value(items);
    };
    const Map table1{{"name", "Table 1"}, {"items", itemsOf({line("Dal", 0)})}};
    const Map table2{{"name", "Table 2"}, {"items", itemsOf({line("Tea", 0)})}};
    const docstore::QuerySnapshot first({document("a", table1), document("b", table2)}, {}, {});
    const DashboardBoard before = DashboardBoard::fromSnapshot(first);

    // Only document b changes between the two snapshots, so "Table 1" is the one that may be
    // reused and "Table 2" must be read again.
    const Map served{{"name", "Table 2"}, {"items", itemsOf({line("Tea", 0, true)})}};
    const docstore::QuerySnapshot second({document("a", table1), document("b", served)}, {}, {});
    DashboardBoard after = DashboardBoard::fromSnapshot(second, &before);
    // constData() gives the address of the list's storage, so this passes only when both boards
    // share one list; equal contents in two lists would fail. The const form matters, because
    // data() would detach the list and give it new storage.
    EXPECT_EQ(after.order("Table 1")->rounds.constData(),
              before.order("Table 1")->rounds.constData());
    EXPECT_TRUE(after.order("Table 2")->lines().first().isServed());
    EXPECT_EQ(before.adoptUnchangedRounds(after), QSet<QString>{"Table 2"});
    // Without the previous board every document is decoded.
    EXPECT_NE(DashboardBoard::fromSnapshot(second).order("Table 1")->rounds.constData(),
              before.order("Table 1")->rounds.constData());
}

// Both documents carry the name "Table 1", and the board keeps one entry for it. Id, paid flag and
// rounds come from the later one, while the added-by names and the last transaction id, which it
// lacks, are taken over from the earlier one.
TEST(DashboardBoardTest, LaterDocumentOfANameWinsButKeepsWhatItLacks) {
    const DashboardBoard board = DashboardBoard::fromOrders({
        order("old", "Table 1", {line("Dal", 0)},
              {{"addedByUserIds", Value(QStringList{"u1"})},
               {"addedByUserNames", Value(QStringList{"Asha"})},
               {"lastTransactionId", "bill-1"}}),
        order("new", "Table 1", {line("Tea", 0)}, {{"isPaid", true}}),
    });
    ASSERT_EQ(board.names(), QStringList{"Table 1"});
    const TableOrder* o = board.order("Table 1");
    EXPECT_EQ(o->id, "new");
    EXPECT_TRUE(o->isPaid);
    EXPECT_EQ(o->rounds.first().lines.first().name(), "Tea");
    EXPECT_EQ(o->addedBy.names, QStringList{"Asha"});
    EXPECT_EQ(o->lastTransactionId, "bill-1");
}

TEST(DashboardBoardTest, ServeEventsBlinkOnlyForServeOnlyChangesInsideTheFilter) {
    const DashboardBoard before = DashboardBoard::fromOrders(
        {order("a", "Table 1", {line("Dal", 0), line("Roti", 1)}),
         order("b", "Table 2", {line("Tea", 0)}), order("c", "Table 3", {line("Naan", 0)})});
    // Table 1 and Table 3 change only in served state. Table 2 is served too, but its quantity
    // goes from 1 to 2, so it is no longer a serve-only change. Table 4 has no earlier state to
    // compare with.
    const DashboardBoard after = DashboardBoard::fromOrders(
        {order("a", "Table 1", {line("Dal", 0), line("Roti", 1, true)}),
         order("b", "Table 2", {line("Tea", 0, true, Value(2))}), // served with an edit
         order("c", "Table 3", {line("Naan", 0, true)}),
         order("d", "Table 4", {line("Rice", 0, true)})}); // new order
    const auto event = before.serveEventTo(after, {});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->names, (QStringList{"Table 1", "Table 3"}));
    // An id is document, round and position within the round. Roti is the first line of round 1 in
    // document a, which gives "a|1|0".
    EXPECT_EQ(event->itemKeyIds, (QSet<QString>{"a|1|0", "c|0|0"}));
    EXPECT_EQ(event->eventKey, "a:a|1|0|c:c|0|0");
    // Table 2 is the one name inside this filter and it was edited as well, so no event remains.
    EXPECT_EQ(before.serveEventTo(after, {"Table 2"}), std::nullopt);
    EXPECT_EQ(DashboardBoard().serveEventTo(after, {}), std::nullopt); // the first snapshot
}

TEST(DashboardBoardTest, OneCompletionNoticePerSnapshotTheNewestNotOwnOnes) {
    auto notified = [](const QString& id, const QString& name, qint64 ms, const QString& by) {
        return order(id, name, {line("Dal", 0)},
                     {{"orderCompletionNotifiedAt", Value(Timestamp::fromMSecsSinceEpoch(ms))},
                      {"orderCompletionNotifiedBy", by}});
    };
    const DashboardBoard before = DashboardBoard::fromOrders(
        {order("a", "Table 1"), order("b", "Table 2"), order("c", "Table 3")});
    // The newest time among orders already on the earlier board wins, here 9000 for Table 2. Table
    // 4 has a later time, 99000, but is new to the board and so gives no notice. The blank name on
    // Table 2 is shown as "Staff".
    const DashboardBoard after = DashboardBoard::fromOrders(
        {notified("a", "Table 1", 5000, "Asha"), notified("b", "Table 2", 9000, "  "),
         notified("c", "Table 3", 7000, "Ravi"), notified("d", "Table 4", 99000, "New")});
    QSet<QString> self;
    const auto notice = before.completionNoticeTo(after, {}, self);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->name, "Table 2");
    EXPECT_EQ(notice->notifiedBy, "Staff");
    EXPECT_EQ(notice->alertKey(), "Table 2|9000");

    // With b marked as this user's own, Table 2 is passed over and the next newest, 7000 for Table
    // 3, is reported. The call also takes b out of the set, so the mark works for one notice only.
    self = {"b"};
    EXPECT_EQ(before.completionNoticeTo(after, {}, self)->name, "Table 3");
    EXPECT_TRUE(self.isEmpty()); // the own notice came back once
    EXPECT_EQ(before.completionNoticeTo(after, {"Table 1"}, self)->name, "Table 1");
    EXPECT_EQ(after.completionNoticeTo(after, {}, self), std::nullopt); // times unchanged
    EXPECT_EQ(DashboardBoard().completionNoticeTo(after, {}, self), std::nullopt);
}

// A missing quantity counts as one item but adds nothing to the total, and a missing price adds
// nothing either. So the count is 3 + 2 + 1 = 6, and the total is 3 × 100 = 300.
TEST(DashboardBoardTest, CardFiguresAndMergedLines) {
    Map noPrice{{"name", "Tea"}, {"qty", 2}, {"groupIndex", 0}};
    Map noQty{{"name", "Coffee"}, {"price", 50}, {"groupIndex", 0}};
    const TableOrder o = order("a", "Table 7", {line("Dal", 0, false, Value(3)), noPrice, noQty});
    EXPECT_EQ(dashboard_rules::itemCount(o.rounds), 6);
    EXPECT_EQ(dashboard_rules::orderTotal(o.rounds), 300.0);
    EXPECT_EQ(dashboard_rules::footerText(o.rounds), "6 items \u00B7 \u20B9300");

    const Timestamp t5{36300, 0}; // 10:05
    const Timestamp t1{36060, 0}; // 10:01
    // The two lines in c1 become one: 2 plus a missing quantity taken as 1 gives 3, the earlier
    // time is kept, and one unserved part makes the whole line unserved. The same name in c2 stays
    // separate.
    const QList<OrderLine> merged = dashboard_rules::mergeByNameAndCategory(
        {OrderLine({{"name", "Tea"}, {"categoryId", "c1"}, {"qty", 2}, {"addedAt", Value(t5)}}),
         OrderLine(
             {{"name", "Tea"}, {"categoryId", "c1"}, {"addedAt", Value(t1)}, {"isServed", true}}),
         OrderLine({{"name", "Tea"}, {"categoryId", "c2"}, {"qty", 1}})});
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].quantity(), 3);
    EXPECT_EQ(merged[0].addedAt(), t1);
    EXPECT_FALSE(merged[0].isServed());
    EXPECT_EQ(merged[1].categoryId(), "c2");
}

} // namespace
} // namespace velmora
