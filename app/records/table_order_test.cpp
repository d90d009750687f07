/*
 * Checks how stored open orders become rounds and lines and how they are written back. The helpers
 * below build stored `items` values and reduce decoded rounds to nested lists of name, round and
 * position, so expectations read as literals. The first tests work on line lists alone through
 * decodeOrderRounds and encodeOrderRounds, one covers the accessors of a single line, and the last
 * ones take whole documents through TableOrder::decode and encode. Each test builds its own values
 * in memory, so none depends on another or on a store.
 */
#include "app/records/table_order.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

// Accepts values of every kind, so a case can put text, numbers or inner lists where a line map is
// expected.
Value list(const QList<Value>& elements) {
    return Value(Array(elements.begin(), elements.end()));
}

// Without a groupIndex the key is left out altogether, not stored as null; that makes the older
// flat shape and the lines of an inner list.
Map line(const QString& name, std::optional<int> groupIndex = std::nullopt) {
    Map m{{"name", name}, {"qty", 1}, {"price", 120}};
    if (groupIndex) {
        m.insert("groupIndex", *groupIndex);
    }
    return m;
}

// The part of a line that shows where decoding put it. The remaining fields are compared as whole
// maps in the round-trip tests.
struct Place {
    QString name;
    int round;
    int position;
    friend bool operator==(const Place&, const Place&) = default;
};

// Keeps one inner list per round, so a line that lands in the wrong round fails the comparison
// even when the overall order is right. The round number comes from the line, not from the
// OrderRound.
QList<QList<Place>> places(const QList<OrderRound>& rounds) {
    QList<QList<Place>> result;
    for (const OrderRound& round : rounds) {
        QList<Place> lines;
        for (const OrderLine& l : round.lines) {
            lines.append({l.name(), l.round(), l.position()});
        }
        result.append(lines);
    }
    return result;
}

TEST(TableOrderTest, DecodesTheThreeStoredShapes) {
    struct Case {
        const char* what;
        Value items;
        QList<QList<Place>> rounds;
        QList<int> groupIndices;
        StoredItemsShape shape;
    };
    // In the first case A, B and C are stored under 2, 0 and 2: B's round comes first, A and C
    // keep their stored order as positions 0 and 1, and the gap at 1 is not closed. In the
    // list-of-lists case the number between the inner lists takes no round, so C is in round 1,
    // not 2.
    const Case cases[] = {
        {"flat with group numbers: rounds by ascending groupIndex",
         list({Value(line("A", 2)), Value(line("B", 0)), Value(line("C", 2))}),
         {{{"B", 0, 0}}, {{"A", 2, 0}, {"C", 2, 1}}},
         {0, 2},
         StoredItemsShape::flat},
        {"flat without group numbers: one round; positions count the lines only",
         list({Value(line("A")), Value("junk"), Value(line("B"))}),
         {{{"A", 0, 0}, {"B", 0, 1}}},
         {0},
         StoredItemsShape::flat},
        {"list of lists: one round per inner list, in place order",
         list({list({Value(line("A")), Value(line("B"))}), Value(3), list({Value(line("C"))})}),
         {{{"A", 0, 0}, {"B", 0, 1}}, {{"C", 1, 0}}},
         {0, 1},
         StoredItemsShape::listOfLists},
        {"missing", Value(), {}, {}, StoredItemsShape::flat},
        {"empty", list({}), {}, {}, StoredItemsShape::flat},
        {"not a list", Value("x"), {}, {}, StoredItemsShape::flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with the value the flat cases do not expect, so they also prove that the decoder
        // sets the shape for missing, empty and non-list input.
        StoredItemsShape shape = StoredItemsShape::listOfLists;
        const QList<OrderRound> rounds = decodeOrderRounds(c.items, &shape);
        EXPECT_EQ(places(rounds), c.rounds);
        // Compared separately because places() reads the round number held by the lines, and the
        // OrderRound carries its own.
        QList<int> groupIndices;
        for (const OrderRound& round : rounds) {
            groupIndices.append(round.groupIndex);
        }
        EXPECT_EQ(groupIndices, c.groupIndices);
        EXPECT_EQ(shape, c.shape);
    }
    // The line edits read only the flat shape.
    EXPECT_TRUE(decodeStoredLines(list({list({Value(line("A"))})})).isEmpty());
}

TEST(TableOrderTest, EncodingADecodedOrderGivesTheStoredLinesBack) {
    const Timestamp t0{1000, 0};
    const Timestamp t1{2000, 0};
    Map a = line("Paneer Tikka (Half)", 0);
    a.insert("addedAt", Value(t0));
    a.insert("categorySortOrder", 3); // fields of the menu item travel with the line
    Map b = line("Roti", 1);
    b.insert("addedAt", Value(t1));
    b.insert("isServed", true);
    b.insert("servedAt", Value(t1));
    const Value stored = list({Value(a), Value(b)});
    // Both lines have an addedAt, so the time 9 given as now must not show up in the result.
    const QList<Map> encoded = encodeOrderRounds(decodeOrderRounds(stored), Timestamp{9, 0});
    // Whole maps are compared: a field that is lost, added or changed, such as categorySortOrder,
    // fails here.
    EXPECT_EQ(encoded, (QList<Map>{a, b}));
    EXPECT_EQ(encodeStoredLines(decodeStoredLines(stored)), stored.toArray());

    // New lines take their round's first time, else now; an empty round still counts.
    OrderLine fresh(line("Dal"));
    // Tea has no time and takes 1000 from the second line of its round, since the first line that
    // has a time counts, not the first line. The default-made round writes no line but uses up
    // place 1, which leaves Dal at groupIndex 2 with now as its time.
    const QList<Map> appended =
        encodeOrderRounds({OrderRound(0, {OrderLine(line("Tea")), OrderLine(a)}), OrderRound(),
                           OrderRound(2, {fresh})},
                          Timestamp{9, 0});
    // Stops the test on a wrong size, because the lines below index into the list.
    ASSERT_EQ(appended.size(), 3);
    EXPECT_EQ(appended[0]["addedAt"], Value(t0));
    EXPECT_EQ(appended[2]["groupIndex"], Value(2));
    EXPECT_EQ(appended[2]["addedAt"], Value(Timestamp{9, 0}));
}

TEST(TableOrderTest, RoundsOfTwoDevicesUnderOneGroupIndexStayApart) {
    // Two devices appended a round after the same known round 0: both numbered 1.
    auto sent = [](const char* name, int group, const char* round) {
        // A null round leaves roundId out, as in rounds that were stored without one.
        Map m = line(name, group);
        if (round) {
            m.insert("roundId", round);
        }
        return Value(m);
    };
    // The lines of r1 and r2 are interleaved under groupIndex 1, so splitting by neighbouring
    // lines would not be enough to pass.
    const Value stored = list({sent("A", 0, nullptr), sent("Dal", 1, "r1"), sent("Tea", 1, "r2"),
                               sent("Roti", 1, "r1"), sent("Lassi", 2, "r3")});
    // Roti is the second line of r1 but has position 2, because Tea stands before it under the
    // same groupIndex. Positions within a split round can therefore have gaps.
    const QList<OrderRound> rounds = decodeOrderRounds(stored);
    // Each round keeps its lines; positions count the lines of the groupIndex, as stored.
    EXPECT_EQ(
        places(rounds),
        (QList<QList<Place>>{
            {{"A", 0, 0}}, {{"Dal", 1, 0}, {"Roti", 1, 2}}, {{"Tea", 1, 1}}, {{"Lassi", 2, 0}}}));
    EXPECT_EQ(rounds[2].roundId(), "r2");
    EXPECT_TRUE(rounds[0].roundId().isEmpty());

    // A whole write numbers them again; a round made of lines of several rounds (a bill's one
    // round) reads back as one round.
    QList<OrderLine> merged = rounds[1].lines + rounds[2].lines;
    // The merged round holds Dal and Roti of r1 and Tea of r2. Its id is that of its first line
    // with one, r1, and encoding puts it on all three lines.
    const QList<Map> encoded =
        encodeOrderRounds({rounds[0], OrderRound(1, merged), rounds[3]}, Timestamp{9, 0});
    QList<int> groups;
    for (const Map& m : encoded) {
        groups.append(static_cast<int>(m["groupIndex"].toInt()));
    }
    EXPECT_EQ(groups, (QList<int>{0, 1, 1, 1, 2}));
    Array again;
    for (const Map& m : encoded) {
        again.append(Value(m));
    }
    // Were Tea still stored with r2, the lines under groupIndex 1 would split again and this would
    // be 4.
    EXPECT_EQ(decodeOrderRounds(Value(again)).size(), 3);
}

TEST(TableOrderTest, LineFieldsAreReadLeniently) {
    struct Case {
        Value qty;
        qint64 shown;
    };
    // The empty value stands for a missing qty. 2.0 gives 1 and not 2, because a decimal is read
    // through its text.
    for (const Case& c : {Case{{}, 1}, Case{2, 2}, Case{2.0, 1}, Case{"3", 3}, Case{"x", 1}}) {
        Map m{{"name", "Dal"}};
        if (!c.qty.isNull()) {
            m.insert("qty", c.qty);
        }
        EXPECT_EQ(OrderLine(m).quantity(), c.shown) << c.qty.debugString().toStdString();
    }
    // Price and isServed are deliberately texts: neither is converted, so the price reads as 0 and
    // the line as not served.
    OrderLine l({{"name", "Paneer Tikka (Half)"}, {"price", "120"}, {"isServed", "true"}});
    EXPECT_EQ(l.variant(), std::optional<QString>("Half"));
    EXPECT_EQ(OrderLine({{"name", "Dal"}}).variant(), std::nullopt);
    EXPECT_EQ(l.price(), 0.0);
    EXPECT_FALSE(l.isServed());
    l.markServed(Timestamp{5, 0});
    EXPECT_TRUE(l.isServed());
    EXPECT_EQ(l.field("servedAt"), Value(Timestamp{5, 0}));
    l.markNotServed();
    // Taking back a served mark stores false instead of dropping the field; only servedAt
    // disappears.
    EXPECT_EQ(l.field("isServed"), Value(false));
    EXPECT_FALSE(l.fields().contains("servedAt"));
    l.setRemarks("less oil");
    EXPECT_EQ(l.remarks(), "less oil");
    l.setRemarks("");
    EXPECT_FALSE(l.fields().contains("remarks"));
}

TEST(TableOrderTest, DecodesTheOrderDocument) {
    const Map data{{"name", "Take Away 3"},
                   {"items", list({Value(line("A", 0)), Value(line("B", 1))})},
                   {"orderRevision", 4.7},
                   {"isPaid", "true"},
                   {"createdAt", Value(Timestamp{100, 0})},
                   {"lastTransactionId", "bill-1"},
                   {"addedByUserId", "u9"},
                   {"addedByUserNames", Value(QStringList{" Asha ", "Asha", ""})},
                   {"orderCompletionNotifiedAt", Value(Timestamp{10, 500'000'000})},
                   {"orderCompletionNotifiedBy", " Ravi "}};
    // The revision 4.7 loses its fraction and becomes 4.
    const TableOrder order = TableOrder::decode("d1", data);
    EXPECT_EQ(order.id, "d1");
    EXPECT_EQ(order.name, "Take Away 3");
    EXPECT_EQ(order.rounds.size(), 2);
    EXPECT_EQ(order.lines().size(), 2);
    EXPECT_TRUE(order.hasLines());
    EXPECT_EQ(order.revision, 4);
    EXPECT_FALSE(order.isPaid); // only exactly true counts
    EXPECT_EQ(order.createdAt, (Timestamp{100, 0}));
    EXPECT_EQ(order.lastTransactionId, "bill-1");
    // The document has no addedByUserIds, so the single-user field supplies the one id. Ids and
    // names fall back independently of each other.
    EXPECT_EQ(order.addedBy.ids, QStringList{"u9"});
    // Trimming comes before the check for repeats: " Asha " and "Asha" become one name, and the
    // blank text is dropped.
    EXPECT_EQ(order.addedBy.names, QStringList{"Asha"});
    // 10 seconds and 500,000,000 nanoseconds make 10,500 milliseconds.
    EXPECT_EQ(order.completionNotifiedAtMs, 10'500);
    EXPECT_EQ(order.completionNotifiedBy, "Ravi");
    EXPECT_FALSE(order.isZomato);

    const TableOrder bare =
        TableOrder::decode("d2", {{"name", "Zomato 1"}, {"orderRevision", "x"}});
    EXPECT_EQ(bare.revision, 0);
    EXPECT_TRUE(bare.rounds.isEmpty());
    EXPECT_FALSE(bare.hasLines());
    // There is no source field here, so the name alone marks the order as a delivery-platform one.
    EXPECT_TRUE(bare.isZomato);
    EXPECT_EQ(bare.completionNotifiedAtMs, std::nullopt);
}

TEST(TableOrderTest, StoredDocumentsRoundTrip) {
    struct Case {
        const char* what;
        Map stored;
    };
    const Map dining{
        {"name", "Table 4"},
        {"items", list({Value(line("A", 0)), Value(line("B", 0)), Value(line("C", 1))})},
        {"orderRevision", 3},
        {"isPaid", false},
        {"createdAt", Value(Timestamp{100, 0})},
        {"remarks", "window seat"},
        {"addedByUserIds", Value(QStringList{"u1", "u2"})},
        {"addedByUserNames", Value(QStringList{"Asha", "Ravi"})},
        {"kitchenPriority", true}};
    // The notification time is held in milliseconds and the schedule as a QDateTime, so both
    // timestamps use whole milliseconds; finer fractions would not survive the round trip.
    const Map paid{{"name", "Take Away 2"},
                   {"items", list({Value(line("A", 0))})},
                   {"orderRevision", 1},
                   {"isPaid", true},
                   {"lastTransactionId", "bill-7"},
                   {"isFutureOrder", true},
                   {"scheduledAt", Value(Timestamp{1'760'000'000, 0})},
                   {"orderCompletionNotifiedAt", Value(Timestamp{10, 500'000'000})},
                   {"orderCompletionNotifiedBy", "Ravi"}};
    const Map delivery{{"name", "Zomato 1"},       {"items", list({})},
                       {"orderRevision", 0},       {"isPaid", false},
                       {"source", "ZOMATO"},       {"screenshotUrl", "https://img.example/s.jpg"},
                       {"imagekitFileId", "f1"},   {"zomatoStatus", "Preparing"},
                       {"customerPhone", "+91 98"}};
    // orderRevision and isPaid must be in each of these documents, even as 0 and false, because
    // encode always writes them and the texts would differ otherwise.
    const Map olderShape{{"name", "Table 1"},
                         {"items", list({list({Value(line("A"))}), list({Value(line("B"))})})},
                         {"orderRevision", 0},
                         {"isPaid", false}};
    const Case cases[] = {{"a dining order with two rounds", dining},
                          {"a paid scheduled take-away", paid},
                          {"a delivery-platform order with a field of a newer version", delivery},
                          {"the list-of-lists shape stays as it is", olderShape}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TableOrder order = TableOrder::decode("d", c.stored);
        // Comparing the printed forms makes a failure show both documents in readable text.
        EXPECT_EQ(Value(order.encode()).debugString().toStdString(),
                  Value(c.stored).debugString().toStdString());
        // The second decode also covers what is derived and not stored as such, for example
        // isZomato and the shape of the items.
        EXPECT_EQ(TableOrder::decode("d", order.encode()), order);
    }
    EXPECT_EQ(TableOrder::decode("d", delivery).otherFields, (Map{{"customerPhone", "+91 98"}}));

    // The lenient readings are written in their current form: the single-user fields of older
    // documents as the lists, a time in milliseconds as a timestamp.
    const Map older{{"name", "Table 2"},
                    {"addedByUserId", " u9 "},
                    {"addedByUserName", "Asha"},
                    {"orderCompletionNotifiedAt", 10'500},
                    {"isPaid", "true"}};
    // Unlike the cases above, this document does not come back unchanged: encode writes what
    // decode understood, not what was stored.
    const Map written = TableOrder::decode("d", older).encode();
    EXPECT_EQ(written.value("addedByUserIds"), Value(QStringList{"u9"}));
    EXPECT_EQ(written.value("addedByUserNames"), Value(QStringList{"Asha"}));
    EXPECT_FALSE(written.contains("addedByUserId"));
    EXPECT_EQ(written.value("orderCompletionNotifiedAt"), Value(Timestamp{10, 500'000'000}));
    // The text "true" was read as not paid, and since the flag is always written, a boolean false
    // replaces the text.
    EXPECT_EQ(written.value("isPaid"), Value(false));
}

} // namespace
} // namespace velmora
