/*
 * Checks how stored orders are read into rounds, how two snapshots of them are compared, and how
 * they are prepared for display on the kitchen board. The helpers line and order build documents
 * as maps and decode them to TableOrder, so the tests begin at the stored form and not at finished
 * rounds. From there readOrders gives rounds, track turns these into the state that decide and
 * lineHighlights compare, and mergeGroupsByTable gathers them into table cards. The last tests
 * call the time, column, filter and message functions with fixed inputs. Where a time matters it
 * is passed in, so no result depends on the clock.
 */
#include "app/features/kitchen/models/kitchen_board.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;
using Kind = KitchenDecision::Kind;

// Milliseconds since the epoch. The line helper takes seconds instead: its default of
// 1'699'999'000 lies 1000 seconds, or 16 minutes 40 seconds, before this moment.
constexpr qint64 kNow = 1'700'000'000'000;

// Builds one stored order line. addedSec is in seconds while a round's createdAtMs is in
// milliseconds, so a 200 given here comes back as 200'000.
Map line(const QString& name, int round, bool served = false, Value qty = Value(1),
         qint64 addedSec = 1'699'999'000) {
    Map m{{"name", name},
          {"qty", qty},
          {"price", 100},
          {"groupIndex", round},
          {"addedAt", Value(Timestamp{addedSec, 0})}};
    // An unserved line has no isServed field at all, so the tests also rely on decoding a missing
    // field as not served.
    if (served) {
        m.insert("isServed", true);
    }
    return m;
}

TableOrder order(const QString& id, const QString& name, QList<Map> lines, Map extra = {}) {
    Array items;
    for (const Map& l : lines) {
        items.append(Value(l));
    }
    Map data{{"name", name}, {"items", Value(items)}};
    // The extra fields belong to the order document itself, such as source, kitchenPriority or
    // createdAt, and not to its lines.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) {
        data.insert(it.key(), it.value());
    }
    return TableOrder::decode(id, data);
}

// Gives the state that decide compares, by the same path for the earlier and the later snapshot,
// so a difference between two results comes from the orders alone.
KitchenTracking track(const QList<TableOrder>& orders) {
    return KitchenTracking::of(kitchen_board::readOrders(orders, kNow).rounds);
}

TEST(KitchenBoardTest, RoundsOfOneOrder) {
    // Rounds keyed by the document id; lines placed in their round; the round's time is its
    // earliest line; a line without a time counts as now.
    const QList<TableGroup> rounds = kitchen_board::reconstructGroups(
        order("d1", "Table 1",
              {line("Dal", 0, false, Value(1), 100), line("Roti", 1, false, Value(2), 300),
               line("Naan", 1, false, Value(1), 200), Map{{"name", "Lassi"}, {"groupIndex", 2}}}),
        kNow);
    // An ASSERT and not an EXPECT: the lines below index into the list, and a shorter list must
    // end the test before that.
    ASSERT_EQ(rounds.size(), 3);
    EXPECT_EQ(rounds[0].groupKey, "d1_0");
    EXPECT_EQ(rounds[1].groupKey, "d1_1");
    // Roti was added at 300 s and Naan at 200 s. The round takes the smaller time, 200'000 ms,
    // although Naan comes second in the order.
    EXPECT_EQ(rounds[1].createdAtMs, 200'000);
    // Positions are counted within the round. Naan is the third line of the order (index 2) but
    // the second of round 1, so its position is 1.
    EXPECT_EQ(rounds[1].items[1].position(), 1);
    EXPECT_EQ(rounds[1].items[1].round(), 1);
    EXPECT_EQ(rounds[2].createdAtMs, kNow);

    // Without groupIndex (or with one stored as text) every line is in round 0.
    const QList<TableGroup> flat = kitchen_board::reconstructGroups(
        order("d2", "Take Away 1",
              {Map{{"name", "Tea"}}, Map{{"name", "Bun"}, {"groupIndex", "3"}}}),
        kNow);
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(flat[0].groupKey, "d2_0");
    EXPECT_EQ(flat[0].items.size(), 2);

    // A screenshot-only delivery order has one round without lines, at its createdAt; without a
    // screenshot no round; an empty dining table none.
    const auto zomato =
        kitchen_board::reconstructGroups(order("z", "Zomato 1", {},
                                               {{"source", "ZOMATO"},
                                                {"screenshotUrl", "https://img/1.png"},
                                                {"createdAt", Value(Timestamp{500, 0})}}),
                                         kNow);
    ASSERT_EQ(zomato.size(), 1);
    // A round made from a screenshot has zomato between the document id and the number, unlike the
    // id_round keys of rounds with lines.
    EXPECT_EQ(zomato[0].groupKey, "z_zomato_0");
    EXPECT_EQ(zomato[0].createdAtMs, 500'000);
    EXPECT_TRUE(zomato[0].items.isEmpty());
    EXPECT_TRUE(zomato[0].isZomato());
    EXPECT_TRUE(
        kitchen_board::reconstructGroups(order("z2", "Zomato 2", {}, {{"source", "ZOMATO"}}), kNow)
            .isEmpty());
    EXPECT_TRUE(kitchen_board::reconstructGroups(order("t", "Table 9", {}), kNow).isEmpty());
}

TEST(KitchenBoardTest, PriorityFirstThenOldest) {
    // Order b has the latest time, 300 s, and still comes first through kitchenPriority. The other
    // two follow by time: c at 50 s, then a at 100 s.
    const KitchenSnapshotRead read = kitchen_board::readOrders(
        {order("a", "Table 1", {line("Dal", 0, false, Value(1), 100)}),
         order("b", "Table 2", {line("Dal", 0, false, Value(1), 300)}, {{"kitchenPriority", true}}),
         order("c", "Table 3", {line("Dal", 0, false, Value(1), 50)})},
        kNow);
    QStringList keys;
    for (const TableGroup& r : read.rounds) {
        keys.append(r.groupKey);
    }
    EXPECT_EQ(keys, (QStringList{"b_0", "c_0", "a_0"}));

    // Table cards: rounds oldest first; the card sorts by its oldest round; paid when any round
    // is.
    QList<TableGroup> displayed =
        kitchen_board::readOrders(
            {order("x", "Table 5",
                   {line("Dal", 1, false, Value(1), 900), line("Roti", 0, false, Value(1), 100)}),
             order("y", "Table 6", {line("Tea", 0, false, Value(1), 500)})},
            kNow)
            .rounds;
    // The rounds arrive by time: x_0 at 100 s, y_0 at 500 s, x_1 at 900 s. The check makes sure
    // that index 2 exists and is x_1 before it is changed by index.
    ASSERT_EQ(displayed[2].groupKey, "x_1");
    displayed[2].isPaid = true; // x's later round
    const QList<KitchenTableCard> cards = kitchen_board::mergeGroupsByTable(displayed);
    ASSERT_EQ(cards.size(), 2);
    // Card x comes before y since its oldest round, at 100 s, is older than y's at 500 s. Its
    // later round at 900 s has no say in the order.
    EXPECT_EQ(cards[0].docId, "x");
    EXPECT_EQ(cards[0].rounds[0].groupKey, "x_0");
    EXPECT_TRUE(cards[0].isPaid);
    EXPECT_FALSE(cards[1].isPaid);
}

// One step from an earlier snapshot to a later one, with the decision expected for it. An empty
// before list alone is ambiguous: emptyBoard tells a board that was already shown without orders
// from one that has had no snapshot yet. The key stays empty for decisions that point at no single
// round.
struct DecisionCase {
    const char* what;
    QList<TableOrder> before;
    bool emptyBoard;
    QList<TableOrder> after;
    Kind kind;
    QString key;
};

TEST(KitchenBoardTest, SnapshotSequenceDecisions) {
    const TableOrder t1 = order("d1", "Table 1", {line("Dal", 0), line("Roti", 0)});
    const TableOrder t2 = order("d2", "Table 2", {line("Tea", 0)});
    // Differs from t1 in the served flag of Dal alone, which is what makes the step a pure serve.
    const TableOrder t1Served = order("d1", "Table 1", {line("Dal", 0, true), line("Roti", 0)});
    // Round 0 is the same as in t1, and Naan opens round 1, so the one new key is d1_1.
    const TableOrder t1Round2 =
        order("d1", "Table 1", {line("Dal", 0), line("Roti", 0), line("Naan", 1)});
    const TableOrder t2Qty = order("d2", "Table 2", {line("Tea", 0, false, Value(2))});
    // Changes the same line in two ways at once, served and quantity 1 to 3, so the step can't
    // count as a pure serve.
    const TableOrder t1ServedAndQty =
        order("d1", "Table 1", {line("Dal", 0, true, Value(3)), line("Roti", 0)});
    // The same name as Table 1 on another document: a new order, not a change of Table 1.
    const TableOrder twin = order("d9", "Table 1", {line("Soup", 0)});
    // Besides the single changes, the rows fix which decision wins when several things happen in
    // one step: a new order wins over a removal, and a serve on one table wins over an update on
    // another. The first row and the third differ in emptyBoard: with false the first orders are
    // taken in silently, with true the first one is announced.
    const QList<DecisionCase> cases{
        {"first snapshot is silent", {}, false, {t1, t2}, Kind::silent, {}},
        {"empty first snapshot keeps nothing", {}, false, {}, Kind::keep, {}},
        {"a first order on an empty board", {}, true, {t2}, Kind::newOrder, "d2_0"},
        {"a new order", {t1}, false, {t1, t2}, Kind::newOrder, "d2_0"},
        {"a new round of a known order is an update",
         {t1, t2},
         false,
         {t1Round2, t2},
         Kind::update,
         "d1_1"},
        {"a changed quantity is an update", {t1, t2}, false, {t1, t2Qty}, Kind::update, "d2_0"},
        {"serving one line", {t1, t2}, false, {t1Served, t2}, Kind::serve, "d1_0"},
        {"serve with a quantity change is an update",
         {t1, t2},
         false,
         {t1ServedAndQty, t2},
         Kind::update,
         "d1_0"},
        {"serve-only plus update gives only the serve",
         {t1, t2},
         false,
         {t1Served, t2Qty},
         Kind::serve,
         "d1_0"},
        {"new order plus removal gives only the new order",
         {t1},
         false,
         {t2},
         Kind::newOrder,
         "d2_0"},
        {"a removed order", {t1, t2}, false, {t2}, Kind::removal, {}},
        {"an order of the same name is new", {t1}, false, {t1, twin}, Kind::newOrder, "d9_0"},
        {"nothing changed", {t1, t2}, false, {t1, t2}, Kind::keep, {}},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty last argument means that no rule for holding back rounds is given. The trace
        // above names the row in a failure message, and the EXPECTs let the remaining rows run.
        const KitchenDecision d =
            kitchen_board::decide(track(c.before), track(c.after), c.emptyBoard, {});
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.key, c.key);
    }

    // The serve event: the order id and the served line's id.
    const KitchenDecision serve =
        kitchen_board::decide(track({t1, t2}), track({t1Served, t2}), false, {});
    // The event key is the order id, a colon and the served line's id. In the line id d1|0|0 the
    // last number is the line's position, here 0 for Dal.
    EXPECT_EQ(serve.serveEventKey, "d1:d1|0|0");
    EXPECT_EQ(serve.servedLineIds, QSet<QString>{"d1|0|0"});

    // A removal names the rounds and orders that went.
    const KitchenDecision removal = kitchen_board::decide(track({t1, t2}), track({t2}), false, {});
    // The decision's key is empty for a removal, as the row in the table shows, so the rounds that
    // went are reported in these lists.
    EXPECT_EQ(removal.removedKeys, QStringList{"d1_0"});
    EXPECT_EQ(removal.removedDocIds, QStringList{"d1"});

    // A suppressed (scheduled, not yet visible) new round is taken in silently.
    const KitchenDecision held = kitchen_board::decide(
        track({t1}), track({t1, t2}), false, [](const TableGroup& r) { return r.docId == "d2"; });
    // The same two snapshots without the predicate give newOrder with key d2_0, as in the table
    // above. The predicate alone turns that into silent.
    EXPECT_EQ(held.kind, Kind::silent);
}

TEST(KitchenBoardTest, LineHighlightsOfAnUpdate) {
    const TableOrder before = order("d1", "Table 1", {line("Dal", 0), line("Roti", 0)});
    const TableOrder after =
        order("d1", "Table 1", {line("Dal", 0, false, Value(2)), line("Roti", 0), line("Naan", 0)});
    // The last argument names the rounds to look at. Dal goes from quantity 1 to 2 and is edited,
    // Naan at position 2 was not there before and is new, and the unchanged Roti gets no entry,
    // hence two results.
    const auto highlights =
        kitchen_board::lineHighlights(track({before}), track({after}), {"d1_0"});
    EXPECT_EQ(highlights.size(), 2);
    EXPECT_EQ(highlights.value("d1|0|0"), KitchenLineHighlight::edited);
    EXPECT_EQ(highlights.value("d1|0|2"), KitchenLineHighlight::newItem);
}

TEST(KitchenBoardTest, ScreenComparisons) {
    // Both sides of a comparison are read with the same kNow, so a difference can come only from
    // the orders.
    const auto rounds = [](const QList<TableOrder>& orders) {
        return kitchen_board::readOrders(orders, kNow).rounds;
    };
    const TableOrder t1 = order("d1", "Table 1", {line("Dal", 0)});
    // A changed screenshot or status alone does not redraw; a rename does.
    const auto a =
        rounds({order("z", "Zomato 1", {line("Dal", 0)}, {{"zomatoStatus", "Pending"}})});
    const auto b = rounds({order("z", "Zomato 1", {line("Dal", 0)}, {{"zomatoStatus", "Ready"}})});
    EXPECT_TRUE(kitchen_board::sameGroupList(a, b));
    EXPECT_TRUE(kitchen_board::sameTableCards(kitchen_board::mergeGroupsByTable(a),
                                              kitchen_board::mergeGroupsByTable(b)));
    const auto renamed = rounds({order("d1", "Table 7", {line("Dal", 0)})});
    EXPECT_FALSE(kitchen_board::sameGroupList(rounds({t1}), renamed));
    EXPECT_FALSE(kitchen_board::sameTableCards(kitchen_board::mergeGroupsByTable(rounds({t1})),
                                               kitchen_board::mergeGroupsByTable(renamed)));
    // Same table and same dish, with only the served flag changed: this has to count as a
    // difference, or the board would go on showing the line as unserved.
    const auto served = rounds({order("d1", "Table 1", {line("Dal", 0, true)})});
    EXPECT_FALSE(kitchen_board::sameGroupList(rounds({t1}), served));
}

TEST(KitchenBoardTest, RelativeTimesAndDelay) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    // The cases sit on both sides of the steps between wordings. Time is cut down to whole units,
    // so 59 min 59 s is still 59 mins, and a time 30 s in the future reads as just now. A unit of
    // one is written without s. From 24 hours on whole days are counted, so 47 hours is yesterday
    // and 48 hours is 2 days.
    const struct {
        qint64 secondsAgo;
        const char* text;
    } cases[] = {
        {-30, "just now"},
        {59, "just now"},
        {60, "1 min ago"},
        {59 * 60 + 59, "59 mins ago"},
        {60 * 60, "1 hr ago"},
        {61 * 60, "1 hr 1 min ago"},
        {62 * 60, "1 hr 2 mins ago"},
        {23 * 3600 + 59 * 60, "23 hrs 59 mins ago"},
        {24 * 3600, "yesterday"},
        {47 * 3600, "yesterday"},
        {48 * 3600, "2 days ago"},
        {6 * 86400, "6 days ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(kitchen_board::formatRelativeTime(now.addSecs(-c.secondsAgo), now), c.text);
    }
    // At seven days the text changes from a count of days to a date. The expected text names its
    // locale, so the result must not follow the locale of the machine.
    const QDateTime weekAgo = now.addDays(-7);
    EXPECT_EQ(kitchen_board::formatRelativeTime(weekAgo, now),
              QLocale(QLocale::English, QLocale::UnitedStates)
                  .toString(weekAgo, QStringLiteral("dd MMM yyyy, hh:mm AP")));
    EXPECT_TRUE(kitchen_board::formatRelativeTime(weekAgo, now).endsWith("M"));

    const qint64 t = 1'700'000'000'000;
    // Delay is judged with whole minutes: 16 min is delayed, while 15 min 59 s counts as 15 and is
    // not.
    EXPECT_TRUE(kitchen_board::isDelayed(t - 16 * 60'000, t));
    EXPECT_FALSE(kitchen_board::isDelayed(t - (15 * 60'000 + 59'000), t));
}

TEST(KitchenBoardTest, ColumnsByWidth) {
    // Each bound belongs to the smaller count: 600 gives two columns and 601 three, 900 three and
    // 901 four, 1200 four and 1201 five. Below 600 the grid flag decides between one column and
    // two.
    const struct {
        int width;
        bool grid;
        int columns;
    } cases[] = {{599, false, 1}, {599, true, 2},  {600, false, 2}, {601, false, 3},
                 {900, false, 3}, {901, false, 4}, {1200, true, 4}, {1201, false, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(kitchen_board::columnCount(c.width, c.grid), c.columns);
    }
}

TEST(KitchenBoardTest, ScheduleAndServedTabs) {
    // Covers one half-served order, one fully served order and one completed delivery order
    // without lines, so each call below keeps a different set.
    const auto rounds =
        kitchen_board::readOrders(
            {order("a", "Table 1", {line("Dal", 0, true), line("Roti", 0)}),
             order("b", "Table 2", {line("Tea", 0, true)}),
             order("z", "Zomato 3", {},
                   {{"source", "ZOMATO"}, {"screenshotUrl", "u"}, {"zomatoStatus", "Completed"}})},
            kNow)
            .rounds;
    // Adds the number of lines to the key, so a round that lost some lines can be told from a
    // whole one: a_0:2 has both lines, a_0:1 just one.
    auto keys = [](const QList<TableGroup>& shown) {
        QStringList result;
        for (const TableGroup& r : shown) {
            result.append(r.groupKey + u':' + QString::number(r.items.size()));
        }
        return result;
    };
    // With both flags off, rounds keep served and unserved lines together, and the completed
    // delivery order is left out.
    EXPECT_EQ(keys(kitchen_board::scheduleAndServedFilter(rounds, false, false)),
              (QStringList{"a_0:2", "b_0:1"}));
    // Only unserved lines remain: a keeps Roti, and b, whose one line is served, drops out
    // entirely.
    EXPECT_EQ(keys(kitchen_board::scheduleAndServedFilter(rounds, true, false)),
              QStringList{"a_0:1"});
    // Only served lines remain: a keeps Dal and b keeps Tea. The delivery order has no line to be
    // served, so its Completed status brings it in with zero lines.
    EXPECT_EQ(keys(kitchen_board::scheduleAndServedFilter(rounds, true, true)),
              (QStringList{"a_0:1", "b_0:1", "z_zomato_0:0"}));
}

TEST(KitchenBoardTest, EmptyStateLines) {
    using kitchen_board::EmptyStateInput;
    // Starts from the defaults and sets one field at a time, so each message can be traced to the
    // field that caused it.
    EmptyStateInput served;
    served.servedTab = true;
    EXPECT_EQ(kitchen_board::emptyStateMessage(served), "No served orders");
    served.orderType = KitchenOrderType::table;
    EXPECT_EQ(kitchen_board::emptyStateMessage(served), "No served orders for table orders");

    EmptyStateInput hidden;
    hidden.showZomatoInAll = false;
    EXPECT_EQ(kitchen_board::emptyStateMessage(hidden), "No table or take away orders found");
    EXPECT_EQ(kitchen_board::emptyStateDetail(hidden), "Zomato orders are hidden from All");

    EmptyStateInput categories;
    categories.categoryFilterActive = true;
    categories.selectedCategories = {"Desserts", "Soups"};
    EXPECT_EQ(kitchen_board::emptyStateMessage(categories), "No orders in selected categories");
    EXPECT_EQ(kitchen_board::emptyStateDetail(categories), "Selected: Desserts, Soups");
    // The defaults must stand for a board without filters: the general message and no detail line.
    EXPECT_EQ(kitchen_board::emptyStateMessage(EmptyStateInput{}), "No orders found");
    EXPECT_EQ(kitchen_board::emptyStateDetail(EmptyStateInput{}), "");
}

} // namespace
} // namespace velmora
