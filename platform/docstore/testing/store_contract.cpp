/*
 * Runs one set of behaviour checks against each store host supplied as a test parameter, so that
 * hosts answer alike. The fixture creates a host per test and wraps it in a client handle; the
 * tests then write documents, read them back through runTask() and compare them with literal
 * expectations. Listener tests collect snapshots in lists and wait for them with eventually(),
 * because snapshots come from the event loop and not from the commit call. Where nothing more may
 * arrive, a test lets the loop run for a while and then checks that the count stayed the same. The
 * tests rely on starting with an empty store.
 */
#include "platform/docstore/testing/store_contract.h"

#include "platform/testing/test_support.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace velmora::docstore::testing {

using velmora::testing::runTask;

// GoogleTest appends this to the name of each test, so a host's name must be unique among the
// parameters, not empty, and made of letters, digits and underscores.
std::string storeContractHostName(const ::testing::TestParamInfo<StoreContractHost>& info) {
    return info.param.name;
}

// A host that could not be created ends the setup with a fatal failure, and GoogleTest then skips
// the test body, so the tests use m_db without checking it.
void StoreContractTest::SetUp() {
    m_store = GetParam().create();
    ASSERT_TRUE(m_store);
    m_db = std::make_unique<Firestore>(m_store);
}

// The client handle goes before the fixture's hold on the host it was made from. Listener
// registrations and second clients are locals of the test bodies, so they are already gone by now.
void StoreContractTest::TearDown() {
    m_db.reset();
    m_store.reset();
}

// Callbacks run on this same thread from its event loop, so a plain sleep would hold back the very
// snapshot a test waits for. Callers wrap the result in ASSERT_TRUE, since the lines after it
// index into the recorded list.
bool StoreContractTest::eventually(const std::function<bool()>& predicate, int timeoutMs) {
    return velmora::testing::waitUntil(predicate, timeoutMs);
}

namespace {

QStringList ids(const QuerySnapshot& snapshot) {
    QStringList out;
    for (const DocumentSnapshot& d : snapshot.docs()) {
        out.append(d.id());
    }
    return out;
}

// An action that does not throw is recorded as a failure here; the code returned afterwards is
// only a filler. Exceptions of other types pass through to the test.
StoreErrorCode errorCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const StoreError& e) {
        return e.code();
    }
    ADD_FAILURE() << "expected a StoreError";
    return StoreErrorCode::internal;
}

// Both callbacks capture this, so a Recorder must stay in place and outlive the listener. Tests
// declare it before the ListenerRegistration, which is therefore destroyed first.
struct Recorder {
    QList<QuerySnapshot> snapshots;
    QList<StoreError> errors;
    QuerySnapshotCallback onNext() {
        return [this](const QuerySnapshot& s) { snapshots.append(s); };
    }
    StoreErrorCallback onError() {
        return [this](const StoreError& e) { errors.append(e); };
    }
};

// Puts a change into one comparable line: a document moving from the first to the third place
// reads "modified t0 0->2", and -1 stands for a side on which the document is not in the list.
QString describe(const DocumentChange& c) {
    const char* type = c.type() == DocumentChange::Type::added      ? "added"
                       : c.type() == DocumentChange::Type::modified ? "modified"
                                                                    : "removed";
    return QStringLiteral("%1 %2 %3->%4")
        .arg(QLatin1String(type), c.doc().id())
        .arg(c.oldIndex())
        .arg(c.newIndex());
}

// Keeps the order of the changes, because each index is meant for the list as the changes before
// it have left it.
QStringList describe(const QuerySnapshot& s) {
    QStringList out;
    for (const DocumentChange& c : s.docChanges()) {
        out.append(describe(c));
    }
    return out;
}

} // namespace

// Test programs that link the contract without running it against a host of their own.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StoreContractTest);

// Values of every type sort in the store's order; ints and doubles compare by value, the
// document id breaks ties, and a document without the field is left out.
TEST_P(StoreContractTest, OrdersValuesAcrossTypes) {
    auto col = m_db->collection("values");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* id;
        Value value;
    };
    // In the expected ascending order.
    const QList<Row> rows = {
        {"a_null", Value()},
        {"b_false", false},
        {"c_true", true},
        {"d_nan", nan},
        {"e_neginf", -inf},
        {"f_minus1", -1},
        {"g_zero", 0},
        {"h_half", 0.5},
        {"i_one_int", 1},
        {"j_one_double", 1.0},
        {"k_big", qint64(9007199254740993)},
        {"l_inf", inf},
        {"m_time", Timestamp{1700000000, 5}},
        {"n_empty", ""},
        {"o_upper", "B"},
        {"p_lower", "a"},
        {"q_emoji", QString::fromUtf8("\xF0\x9F\x98\x80")}, // above U+FFFF sorts last
        {"r_bytes", Value::fromBytes(QByteArray("\x00\x01", 2))},
        {"s_array_empty", Array{}},
        {"t_array", Array{1, "x"}},
        {"u_map_empty", Map{}},
        {"v_map", Map{{"a", 1}}},
    };
    // Written in reverse so the result order is the store's doing.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        runTask(col.doc(rows[i].id).set({{"v", rows[i].value}}));
    }
    runTask(col.doc("w_missing").set({{"other", 1}}));
    // U+E000 tells code point order from UTF-16 order. The emoji U+1F600 is stored in a QString as
    // the units D83D DE00, which are below E000, so a comparison by unit would put it first; by
    // code point it comes after.
    runTask(col.doc("q_private_use").set({{"v", QString(QChar(0xE000))}}));

    QStringList expected;
    for (const Row& r : rows) {
        expected.append(QString::fromLatin1(r.id));
    }
    // Makes 23 expected ids: the 22 rows and this one, placed just before the emoji. w_missing is
    // not among them, since ordering by v leaves out a document without v.
    expected.insert(expected.indexOf("q_emoji"), "q_private_use");

    QuerySnapshot asc = runTask(col.orderBy("v").get());
    EXPECT_EQ(ids(asc), expected);

    // Reversing the whole list also swaps the tied pair, so j_one_double is expected before
    // i_one_int.
    QStringList reversed(expected.rbegin(), expected.rend());
    // Ties (1 and 1.0) break by document id in the direction of the last order.
    QuerySnapshot desc = runTask(col.orderBy("v", Direction::descending).get());
    EXPECT_EQ(ids(desc), reversed);

    // Equality is numeric across int and double; NaN equals NaN.
    EXPECT_EQ(ids(runTask(col.where("v", Op::equal, 1).get())),
              (QStringList{"i_one_int", "j_one_double"}));
    // In C++ a NaN is unequal to itself, so a host that compares with the plain operator would
    // find nothing here.
    EXPECT_EQ(ids(runTask(col.where("v", Op::equal, nan).get())), QStringList{"d_nan"});
    // Ranges stay within the type of the value.
    EXPECT_EQ(ids(runTask(col.where("v", Op::greater, 0.9).where("v", Op::less, 2).get())),
              (QStringList{"i_one_int", "j_one_double"}));
    // The empty text and "B" sort below "a" and drop out. Bytes, arrays and maps sort above all
    // texts, yet must not appear because they are of another type.
    EXPECT_EQ(ids(runTask(col.where("v", Op::greaterOrEqual, "a").get())),
              (QStringList{"p_lower", "q_private_use", "q_emoji"}));
    // != and not-in match neither a missing field nor null.
    QStringList notOne = ids(runTask(col.where("v", Op::notEqual, 1).get()));
    EXPECT_FALSE(notOne.contains("w_missing"));
    EXPECT_FALSE(notOne.contains("i_one_int"));
    EXPECT_FALSE(notOne.contains("j_one_double"));
    EXPECT_FALSE(notOne.contains("a_null"));
    // Of the 23 documents that have v, the two ones and the null are gone, which leaves 20.
    EXPECT_EQ(notOne.size(), expected.size() - 3);
    QStringList notIn = ids(runTask(col.where("v", Op::notIn, Array{false, true, "a"}).get()));
    EXPECT_FALSE(notIn.contains("w_missing"));
    EXPECT_FALSE(notIn.contains("b_false"));
    EXPECT_FALSE(notIn.contains("a_null"));
    // The three listed values and the null are gone, which leaves 19 of 23.
    EXPECT_EQ(notIn.size(), expected.size() - 4);
}

TEST_P(StoreContractTest, FilterOperatorsMatchAsDocumented) {
    auto col = m_db->collection("orders");
    runTask(col.doc("o1").set({{"status", "open"}, {"tags", Array{"veg", "hot"}}, {"n", 1}}));
    runTask(col.doc("o2").set({{"status", "paid"}, {"tags", Array{"hot"}}, {"n", 2}}));
    // This row differs in type on purpose: tags is a plain text where the others hold arrays, and
    // n is a double among integers.
    runTask(col.doc("o3").set({{"status", "open"}, {"tags", "veg"}, {"n", 3.0}}));
    runTask(col.doc("o4").set({{"status", Value()}, {"n", 4}}));
    struct Case {
        const char* field;
        Op op;
        Value value;
        QStringList expected;
    };
    // Numbers in a list match across types in both directions: 3 finds o3's 3.0, and 4.0 finds
    // o4's integer 4. The null status of o4 is found by equality with null, but not by the
    // negative operators.
    const QList<Case> cases = {
        {"status", Op::equal, "open", {"o1", "o3"}},
        {"status", Op::equal, Value(), {"o4"}},
        // != and not-in match only where the field holds a value other than null.
        {"status", Op::notEqual, "open", {"o2"}}, // implicit order by status
        {"status", Op::notIn, Array{"paid"}, {"o1", "o3"}},
        {"status", Op::in, Array{"paid", "gone"}, {"o2"}},
        {"n", Op::in, Array{3, 4.0}, {"o3", "o4"}},
        {"n", Op::notIn, Array{1, 2}, {"o3", "o4"}},
        {"tags", Op::arrayContains, "veg", {"o1"}}, // o3's tags is not an array
        {"tags", Op::arrayContainsAny, Array{"hot", "cold"}, {"o1", "o2"}},
        {"n", Op::lessOrEqual, 2.5, {"o1", "o2"}},
        {"__name__", Op::equal, "o2", {"o2"}},
        {"__name__", Op::greater, "o2", {"o3", "o4"}},
    };
    for (const Case& c : cases) {
        QuerySnapshot s = runTask(col.where(c.field, c.op, c.value).get());
        EXPECT_EQ(ids(s), c.expected) << c.field << " " << opName(c.op).toStdString() << " "
                                      << c.value.debugString().toStdString();
    }
    // Several orders, limit.
    QuerySnapshot s =
        runTask(col.orderBy("status").orderBy("n", Direction::descending).limit(3).get());
    // Null sorts before text, so o4 leads. Within "open" the larger n comes first, giving o3 and
    // then o1; o2 with "paid" would be fourth and is cut off by the limit.
    EXPECT_EQ(ids(s), (QStringList{"o4", "o3", "o1"}));
}

// Equality and range filters find every match, including values that are hard to key:
// integers beyond a double's precision, -0.0, long texts sharing a long prefix, times
// before 1970, in collections and collection groups alike.
TEST_P(StoreContractTest, EqualityAndRangeFiltersFindEveryMatch) {
    // 2^53 + 1 is the first whole number a double cannot hold; converted, it becomes 2^53, which
    // is the value of bigMinus1. A host that compares or keys integers as doubles would mix up the
    // two rows.
    const qint64 big = (qint64(1) << 53) + 1;
    // The two texts differ only in character 301, so a key built from a shortened prefix cannot
    // tell them apart without looking at the full value.
    const QString longA = QString(300, QLatin1Char('x')) + "a";
    const QString longB = QString(300, QLatin1Char('x')) + "b";
    struct Row {
        const char* id;
        Value v;
    };
    const QList<Row> rows = {
        {"big", big},
        {"bigMinus1", big - 1},
        {"bigMinus2", big - 2},
        {"negZero", -0.0},
        {"zero", 0},
        {"longA", longA},
        {"longB", longB},
        {"before1970", Timestamp{-100, 5}},
        {"epoch", Timestamp{0, 0}},
        {"list", Array{1}},
        {"flag", false},
        {"none", Value()},
    };
    for (const char* parent : {"a/x/things", "b/y/things"}) {
        for (const Row& r : rows) {
            // Both parents get the same ids and values, so a collection query that strays into the
            // other parent would return ids twice.
            runTask(m_db->collection(parent).doc(r.id).set({{"v", r.v}}));
        }
    }
    struct Case {
        Op op;
        Value value;
        QStringList expected; // in order by v, then id
    };
    // Equal values fall back to the id, hence negZero before zero. As -0.0 equals 0, nothing is
    // less than 0.0. The ranges on numbers, texts and times must also leave out the rows of other
    // types.
    const QList<Case> cases = {
        {Op::equal, big, {"big"}},
        {Op::equal, big - 1, {"bigMinus1"}},
        {Op::greater, big - 1, {"big"}},
        {Op::greaterOrEqual, big - 1, {"bigMinus1", "big"}},
        {Op::less, big - 1, {"negZero", "zero", "bigMinus2"}},
        {Op::equal, 0, {"negZero", "zero"}},
        {Op::equal, -0.0, {"negZero", "zero"}},
        {Op::less, 0.0, {}},
        {Op::equal, longA, {"longA"}},
        {Op::greater, longA, {"longB"}},
        {Op::lessOrEqual, longB, {"longA", "longB"}},
        {Op::less, Timestamp{0, 0}, {"before1970"}},
        {Op::greaterOrEqual, Timestamp{-100, 5}, {"before1970", "epoch"}},
        {Op::equal, Array{1}, {"list"}},
        {Op::equal, false, {"flag"}},
        {Op::equal, Value(), {"none"}},
    };
    for (const Case& c : cases) {
        const std::string what =
            opName(c.op).toStdString() + " " + c.value.debugString().toStdString();
        EXPECT_EQ(ids(runTask(m_db->collection("a/x/things").where("v", c.op, c.value).get())),
                  c.expected)
            << what;
        // Both collections match alike (equal values interleave by path).
        QStringList twice = c.expected + c.expected;
        QStringList group =
            ids(runTask(m_db->collectionGroup("things").where("v", c.op, c.value).get()));
        // Sorting drops the order but keeps the counts. For "less than big - 1" the group yields
        // both pairs of zeros before the two bigMinus2, while the doubled list has one bigMinus2
        // in the middle; sorted, they agree only if each parent gave all its matches.
        twice.sort();
        group.sort();
        EXPECT_EQ(group, twice) << "group " << what;
    }
}

TEST_P(StoreContractTest, SetMergeAndUpdateDiffer) {
    auto ref = m_db->collection("restaurants").doc("r1");
    runTask(ref.set({{"name", "Cafe"}, {"tax", Map{{"cgst", 2.5}, {"sgst", 2.5}}}, {"a", 1}}));

    // Plain set replaces the whole document.
    runTask(ref.set({{"name", "Bistro"}}));
    EXPECT_EQ(runTask(ref.get()).data(), (Map{{"name", "Bistro"}}));

    // Merge keeps other fields and merges nested maps.
    runTask(ref.set({{"tax", Map{{"cgst", 2.5}, {"sgst", 2.5}}}}, SetOptions::merge()));
    // The merge goes down into tax: cgst becomes 9 while sgst keeps 2.5, and name is left alone
    // though the call does not mention it.
    runTask(ref.set({{"tax", Map{{"cgst", 9}}}, {"active", true}}, SetOptions::merge()));
    EXPECT_EQ(
        runTask(ref.get()).data(),
        (Map{{"name", "Bistro"}, {"tax", Map{{"cgst", 9}, {"sgst", 2.5}}}, {"active", true}}));

    // Update takes dotted paths; a map value replaces the field.
    runTask(ref.update({{"tax.sgst", 6}, {"address", Map{{"city", "Pune"}}}}));
    DocumentSnapshot snap = runTask(ref.get());
    // The dotted path reached one entry of tax, so sgst is now 6 and its neighbour cgst still
    // holds the 9 from the merge.
    EXPECT_EQ(snap.get("tax.sgst"), Value(6));
    EXPECT_EQ(snap.get("tax.cgst"), Value(9));
    EXPECT_EQ(snap.get("address.city"), Value("Pune"));

    // Field delete removes the field; null keeps it with a null value.
    runTask(ref.update({{"active", FieldValue::deleteField()}, {"address", Value()}}));
    snap = runTask(ref.get());
    EXPECT_FALSE(snap.contains("active"));
    EXPECT_TRUE(snap.contains("address"));
    EXPECT_TRUE(snap.get("address").isNull());
    // In a merge the delete marker may sit inside a nested map and removes just that entry, so tax
    // keeps sgst. In an update a marker nested like this is refused, as the bad input test checks.
    runTask(ref.set({{"tax", Map{{"cgst", FieldValue::deleteField()}}}}, SetOptions::merge()));
    EXPECT_EQ(runTask(ref.get()).get("tax"), Value(Map{{"sgst", 6}}));

    // Update of a missing document fails with notFound and creates nothing.
    auto missing = m_db->collection("restaurants").doc("nope");
    // Written out instead of using errorCodeOf(), because the message is checked as well: it has
    // to name the path of the document.
    try {
        runTask(missing.update({{"name", "x"}}));
        ADD_FAILURE() << "update of a missing document succeeded";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), StoreErrorCode::notFound);
        EXPECT_TRUE(e.message().contains("restaurants/nope"));
    }
    EXPECT_FALSE(runTask(missing.get()).exists());

    // Merge-set creates a missing document; delete removes it; deleting again is fine.
    runTask(missing.set({{"name", "x"}}, SetOptions::merge()));
    EXPECT_TRUE(runTask(missing.get()).exists());
    runTask(missing.remove());
    runTask(missing.remove());
    EXPECT_FALSE(runTask(missing.get(Source::server)).exists());
}

TEST_P(StoreContractTest, ServerTimestampsAndTransforms) {
    auto ref = m_db->collection("daily_stats").doc("2024-01-01");
    // The five seconds on either side leave room for a host clock that differs slightly from this
    // one and for the dropped fraction of a microsecond.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    // With no earlier document the transforms start from nothing: the increment counts from 0 and
    // gives 2, and the union adds the repeated "a" once.
    runTask(ref.set({{"createdAt", FieldValue::serverTimestamp()},
                     {"count", FieldValue::increment(2)},
                     {"tags", FieldValue::arrayUnion({"a", "a", "b"})}}));
    DocumentSnapshot snap = runTask(ref.get());
    ASSERT_TRUE(snap.get("createdAt").isTimestamp());
    EXPECT_GE(snap.get("createdAt").toDateTime(), before);
    EXPECT_LE(snap.get("createdAt").toDateTime(), QDateTime::currentDateTime().addSecs(5));
    EXPECT_EQ(snap.get("count"), Value(2));
    EXPECT_EQ(snap.get("tags"), Value(Array{"a", "b"}));

    // Transforms also work where the field is missing: revenue starts at 1.5, and totals is
    // created as a map to hold cash. Removing "zzz", which is not in the array, is no error and
    // leaves "b" after "a" is taken out.
    runTask(ref.update({{"count", FieldValue::increment(3)},
                        {"revenue", FieldValue::increment(1.5)},
                        {"totals.cash", FieldValue::increment(100)},
                        {"tags", FieldValue::arrayRemove({"a", "zzz"})}}));
    // revenue goes from 1.5 to 3.5. The union appends "c" and skips "b", which is already there,
    // so the existing element keeps its place and the result is b, c.
    runTask(ref.update(
        {{"revenue", FieldValue::increment(2)}, {"tags", FieldValue::arrayUnion({"c", "b"})}}));
    snap = runTask(ref.get());
    EXPECT_EQ(snap.get("count"), Value(5));
    // Adding integers has to give an integer again; the type is checked separately from the value.
    EXPECT_TRUE(snap.get("count").isInt());
    EXPECT_EQ(snap.get("revenue"), Value(3.5));
    EXPECT_EQ(snap.get("totals.cash"), Value(100));
    EXPECT_EQ(snap.get("tags"), Value(Array{"b", "c"}));
}

// A document keeps its creation time through later writes, which move its update time on;
// removed and set again in one batch, it is created anew at that commit.
TEST_P(StoreContractTest, CreateAndUpdateTimesFollowTheDocument) {
    auto ref = m_db->collection("bills").doc("b1");
    // Returns creation and update time as a pair. ASSERT macros cannot be used in a function that
    // returns a value, so a missing document is noted with EXPECT and gives a pair of zero times.
    auto times = [&] {
        const std::optional<StoredDocument> d = runTask(ref.get()).stored();
        EXPECT_TRUE(d.has_value());
        return d ? std::pair(d->createTime, d->updateTime) : std::pair(Timestamp{}, Timestamp{});
    };
    runTask(ref.set({{"total", 1}}));
    const auto [created, firstUpdate] = times();
    EXPECT_EQ(created, firstUpdate);

    // The pause keeps the next commit from landing on the same clock reading as the last one; the
    // strict comparison of update times below needs them to differ.
    velmora::testing::spinFor(5);
    runTask(ref.update({{"total", 2}}));
    const auto [stillCreated, updated] = times();
    EXPECT_EQ(stillCreated, created);
    EXPECT_GT(updated, firstUpdate);

    velmora::testing::spinFor(5);
    runTask(ref.set({{"total", 3}}, SetOptions::merge()));
    EXPECT_EQ(times().first, created);

    velmora::testing::spinFor(5);
    WriteBatch again = m_db->batch();
    // The order inside the batch matters: the removal ends the old document, so the set that
    // follows creates a new one instead of replacing the contents of the old.
    again.remove(ref);
    again.set(ref, {{"total", 4}});
    runTask(again.commit());
    const auto [recreated, recreatedUpdate] = times();
    EXPECT_EQ(recreated, recreatedUpdate);
    EXPECT_GT(recreated, updated);
}

// Timestamps are kept to the microsecond; finer parts neither stay nor count in queries.
TEST_P(StoreContractTest, TimestampsKeepMicroseconds) {
    auto col = m_db->collection("shifts");
    runTask(col.doc("s1").set({{"at", Timestamp{1700000000, 123456789}}}));
    // The digits are cut off, not rounded: 123456789 becomes 123456000, where rounding would give
    // 123457000.
    EXPECT_EQ(runTask(col.doc("s1").get()).get("at"), Value(Timestamp{1700000000, 123456000}));
    // The value in the filter is cut in the same way, so 123456999 also becomes 123456000 and
    // matches.
    EXPECT_EQ(runTask(col.where("at", Op::equal, Timestamp{1700000000, 123456999}).get()).size(),
              1);
    // Had the host kept the full 123456789, it would be greater than 123456500 and be found.
    EXPECT_EQ(runTask(col.where("at", Op::greater, Timestamp{1700000000, 123456500}).get()).size(),
              0);
}

// Increments from two clients interleaved: none is lost.
TEST_P(StoreContractTest, IncrementsFromTwoClientsAllCount) {
    // connectSecond is optional for a host; left empty, it would throw if called.
    if (!GetParam().connectSecond) {
        GTEST_SKIP() << "host has no second client";
    }
    Firestore other(GetParam().connectSecond(m_store));
    auto mine = m_db->collection("bill_counters").doc("today");
    auto theirs = other.collection("bill_counters").doc("today");
    // Each commit finishes before the next starts, so the clients take turns. Twenty rounds of two
    // increments give 40; a client that added to its own stale copy would end lower. The first
    // merge creates the document.
    for (int i = 0; i < 20; ++i) {
        runTask(mine.set({{"value", FieldValue::increment(1)}}, SetOptions::merge()));
        runTask(theirs.set({{"value", FieldValue::increment(1)}}, SetOptions::merge()));
    }
    EXPECT_EQ(runTask(mine.get()).get("value"), Value(40));
}

TEST_P(StoreContractTest, FailingBatchWritesNothing) {
    auto col = m_db->collection("transactions");
    Recorder recorder;
    ListenerRegistration reg = col.snapshots(recorder.onNext(), recorder.onError());
    // The initial empty snapshot has to be in before the batch is sent; otherwise a count of one
    // later on would not show that the failed batch stayed silent.
    ASSERT_TRUE(eventually([&] { return recorder.snapshots.size() == 1; }));

    WriteBatch batch = m_db->batch();
    batch.set(col.doc("bill1"), {{"total", 100}});
    batch.set(m_db->collection("daily_stats").doc("d"), {{"total", FieldValue::increment(100)}});
    // The bad write comes last, so a host that applied writes one by one without undoing them
    // would leave bill1 and the daily total behind.
    batch.update(col.doc("missing"), {{"total", 1}});
    try {
        runTask(batch.commit());
        ADD_FAILURE() << "batch with a failing update was committed";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), StoreErrorCode::notFound);
    }
    // A wrongly sent snapshot would arrive only from the event loop, so the loop gets time to run
    // before the count is checked.
    velmora::testing::spinFor(50);
    EXPECT_TRUE(runTask(col.get()).empty());
    EXPECT_FALSE(runTask(m_db->collection("daily_stats").doc("d").get()).exists());
    EXPECT_EQ(recorder.snapshots.size(), 1);

    // The same batch without the bad write lands whole, in one snapshot.
    WriteBatch good = m_db->batch();
    good.set(col.doc("bill1"), {{"total", 100}});
    good.set(col.doc("bill2"), {{"total", 50}});
    runTask(good.commit());
    ASSERT_TRUE(eventually([&] { return recorder.snapshots.size() == 2; }));
    EXPECT_EQ(recorder.snapshots[1].size(), 2);
    // Changes are relative to the previous snapshot, which was empty, so both bills count as
    // added. One snapshot per write would show a single change here.
    EXPECT_EQ(recorder.snapshots[1].docChanges().size(), 2);
    velmora::testing::spinFor(30);
    EXPECT_EQ(recorder.snapshots.size(), 2);
    EXPECT_TRUE(recorder.errors.isEmpty());
}

TEST_P(StoreContractTest, TransactionRetriesAfterConflictingWrite) {
    auto counter = m_db->collection("bill_counters").doc("2024-05-01");
    runTask(counter.set({{"value", 10}}));
    int attempts = 0;
    // The coroutine lambda captures locals by reference and must live until the transaction has
    // ended. It is a temporary within the runTask() expression, which does not end before the
    // result is there.
    const qint64 result =
        runTask(m_db->runTransaction<qint64>([&](Transaction& tx) -> QCoro::Task<qint64> {
            ++attempts;
            DocumentSnapshot snap = co_await tx.get(counter);
            const qint64 next = snap.get("value").toInt() + 1;
            // Only the first attempt is disturbed. It reads 10 and plans 11, then the outside
            // write of 100 makes its commit fail; the second attempt reads 100 and commits 101.
            // Without the condition no attempt could succeed.
            if (attempts == 1) {
                // Another writer gets in between the read and the commit.
                const Map bump{{"value", 100}};
                // Goes through the plain handle and not through tx, so it is a commit of its own
                // that changes the document after the transaction has read it.
                co_await counter.set(bump);
            }
            tx.update(counter, {{"value", next}});
            co_return next;
        }));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(result, 101);
    EXPECT_EQ(runTask(counter.get()).get("value"), Value(101));

    // A transaction that keeps conflicting gives up with aborted after its attempts.
    int tries = 0;
    try {
        runTask(m_db->runTransaction<void>(
            [&](Transaction& tx) -> QCoro::Task<void> {
                ++tries;
                co_await tx.get(counter);
                const Map bump{{"value", tries}};
                // Every attempt spoils its own read, so none can commit, and the limit of 3 passed
                // below ends the loop.
                co_await counter.set(bump);
                tx.set(counter, {{"value", -1}});
            },
            3));
        ADD_FAILURE() << "conflicting transaction committed";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), StoreErrorCode::aborted);
    }
    EXPECT_EQ(tries, 3);
    // The outside writes stored 1, 2 and 3. The 3 remains, and the transaction's -1 was never
    // stored.
    EXPECT_EQ(runTask(counter.get()).get("value"), Value(3));

    // Reads must come before writes; other errors are not retried.
    tries = 0;
    // The read after a write fails at once with invalidArgument. A single try shows that only
    // conflicts lead to another attempt, and the unchanged 3 shows that the write made before the
    // failure was dropped.
    EXPECT_EQ(errorCodeOf([&] {
                  runTask(m_db->runTransaction<void>([&](Transaction& tx) -> QCoro::Task<void> {
                      ++tries;
                      tx.set(counter, {{"value", 1}});
                      co_await tx.get(counter);
                  }));
              }),
              StoreErrorCode::invalidArgument);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(runTask(counter.get()).get("value"), Value(3));
}

// Paging with startAfter over many equal values neither skips nor repeats a document.
TEST_P(StoreContractTest, CursorPagingOverEqualValues) {
    auto col = m_db->collection("activity_logs");
    QStringList all;
    WriteBatch batch = m_db->batch();
    for (int i = 0; i < 23; ++i) {
        // The number is padded to two digits so that ids sort as the numbers do: log02 before
        // log10.
        const QString id = QStringLiteral("log%1").arg(i, 2, 10, QLatin1Char('0'));
        // Only three different times occur: 1000 and 1001 eight times each, 1002 seven times. With
        // pages of five, page ends fall between equal times, where only the id can tell the cursor
        // where to go on.
        batch.set(col.doc(id), {{"createdAt", Timestamp{1000 + i % 3, 0}}});
    }
    runTask(batch.commit());
    const Query base = col.orderBy("createdAt", Direction::descending);
    // The unpaged result is the reference for the paged one, and its size is checked first so that
    // two equally short lists cannot pass.
    const QStringList expected = ids(runTask(base.get()));
    ASSERT_EQ(expected.size(), 23);
    QStringList paged;
    std::optional<DocumentSnapshot> last;
    // Five pages are enough for 23 documents: four full ones and one of three. The bound of ten
    // ends the loop if the cursor does not advance.
    for (int page = 0; page < 10; ++page) {
        Query q = base.limit(5);
        if (last) {
            // The document cursor carries the id besides the time, so documents with the same time
            // after the last one are still delivered.
            q = q.startAfterDocument(*last);
        }
        QuerySnapshot s = runTask(q.get());
        paged += ids(s);
        if (s.size() < 5) {
            break;
        }
        last = s.docs().last();
    }
    EXPECT_EQ(paged, expected);

    // startAfter by values skips every document equal to them.
    QuerySnapshot after = runTask(col.orderBy("createdAt").startAfter({Timestamp{1001, 0}}).get());
    // Both the eight documents at 1001 and the eight at 1000 are passed over, leaving the seven at
    // 1002.
    EXPECT_EQ(after.size(), 7);
    for (const DocumentSnapshot& d : after.docs()) {
        EXPECT_EQ(d.get("createdAt").toTimestamp().seconds, 1002);
    }
    // With the id as a second value the cursor lands between equal values.
    QuerySnapshot mid =
        runTask(col.orderBy("createdAt").startAfter({Timestamp{1000, 0}, "log09"}).get());
    // Time 1000 belongs to log00, log03, log06, log09, log12 and so on, so the next one after
    // log09 is log12.
    EXPECT_EQ(ids(mid).first(), "log12");
}

TEST_P(StoreContractTest, CollectionGroupSpansEveryCollectionWithTheId) {
    const Timestamp now{2000, 0};
    runTask(m_db->doc("restaurants/a/menus/starters/items/i1")
                .set({{"restaurantId", "a"},
                      {"stockMode", "auto"},
                      {"inStock", false},
                      {"nextStockTime", Timestamp{1500, 0}}}));
    runTask(m_db->doc("restaurants/a/menus/mains/items/i2")
                .set({{"restaurantId", "a"},
                      {"stockMode", "auto"},
                      {"inStock", false},
                      {"nextStockTime", Timestamp{2500, 0}}}));
    runTask(m_db->doc("restaurants/b/menus/mains/items/i3")
                .set({{"restaurantId", "b"},
                      {"stockMode", "auto"},
                      {"inStock", false},
                      {"nextStockTime", Timestamp{1000, 0}}}));
    runTask(m_db->doc("menus/legacy/items/i4")
                .set({{"restaurantId", "a"},
                      {"stockMode", "auto"},
                      {"inStock", false},
                      {"nextStockTime", Timestamp{1999, 0}}}));
    // Meets every filter below and is left out only because its collection is items_archive; the
    // collection id has to match whole, not by its beginning.
    runTask(m_db->doc("restaurants/a/items_archive/i5")
                .set({{"restaurantId", "a"},
                      {"stockMode", "auto"},
                      {"inStock", false},
                      {"nextStockTime", Timestamp{1, 0}}}));
    // Every other document fails exactly one condition: i2 is due only at 2500, after now, and i3
    // belongs to restaurant b. i1 and i4 remain, though their collections lie under different
    // parents.
    QuerySnapshot due = runTask(m_db->collectionGroup("items")
                                    .where("restaurantId", Op::equal, "a")
                                    .where("stockMode", Op::equal, "auto")
                                    .where("inStock", Op::equal, false)
                                    .where("nextStockTime", Op::lessOrEqual, now)
                                    .get());
    QStringList paths;
    for (const DocumentSnapshot& d : due.docs()) {
        paths.append(d.reference().path());
    }
    // The range filter orders the result by nextStockTime, so 1500 comes before 1999. Order by
    // path alone would put the menus path first.
    EXPECT_EQ(paths,
              (QStringList{"restaurants/a/menus/starters/items/i1", "menus/legacy/items/i4"}));
    // Without filters the group holds i1 to i4, and still not i5.
    EXPECT_EQ(runTask(m_db->collectionGroup("items").get()).size(), 4);
}

TEST_P(StoreContractTest, LiveQueryDeliversOneSnapshotPerCommitWithIndexes) {
    auto tables = m_db->collection("restaurants/r1/tables");
    runTask(tables.doc("t1").set({{"n", 10}, {"open", true}}));
    runTask(tables.doc("t2").set({{"n", 20}, {"open", true}}));
    runTask(tables.doc("t3").set({{"n", 30}, {"open", false}}));
    Recorder rec;
    ListenerRegistration reg =
        tables.where("open", Op::equal, true).orderBy("n").snapshots(rec.onNext(), rec.onError());
    ASSERT_TRUE(eventually([&] { return rec.snapshots.size() == 1; }));
    EXPECT_EQ(describe(rec.snapshots[0]), (QStringList{"added t1 -1->0", "added t2 -1->1"}));
    EXPECT_FALSE(rec.snapshots[0].metadata().hasPendingWrites);

    // Compares for equality, not for at least: if one commit brought two snapshots at once, the
    // count could jump past the expected one and the wait would fail.
    auto next = [&](int expectedCount) {
        return eventually([&] { return rec.snapshots.size() == expectedCount; });
    };
    runTask(tables.doc("t0").set({{"n", 5}, {"open", true}}));
    ASSERT_TRUE(next(2));
    EXPECT_EQ(describe(rec.snapshots[1]), QStringList{"added t0 -1->0"});

    runTask(tables.doc("t0").update({{"n", 25}})); // moves to the end
    ASSERT_TRUE(next(3));
    // With n raised from 5 to 25, t0 leaves place 0 of t0, t1, t2 and enters the remaining t1, t2
    // at place 2.
    EXPECT_EQ(describe(rec.snapshots[2]), QStringList{"modified t0 0->2"});
    EXPECT_EQ(ids(rec.snapshots[2]), (QStringList{"t1", "t2", "t0"}));

    // This commit and the next one, in another restaurant's tables, must stay silent. If either
    // caused a snapshot, it would take the place of the batch's as the fourth.
    runTask(tables.doc("t3").update({{"n", 31}})); // not a match: no snapshot
    runTask(m_db->collection("restaurants/r2/tables").doc("t1").set({{"n", 1}, {"open", true}}));

    WriteBatch batch = m_db->batch();
    batch.remove(tables.doc("t1"));
    batch.update(tables.doc("t3"), {{"open", true}});
    batch.update(tables.doc("t2"), {{"label", "x"}});
    runTask(batch.commit());
    ASSERT_TRUE(next(4));
    // Starting from t1, t2, t0: removing t1 leaves t2, t0; t3 with n 31 joins at place 2; t2 then
    // only changes its label and stays at 0. The -1->2 already counts t1 as gone.
    EXPECT_EQ(describe(rec.snapshots[3]),
              (QStringList{"removed t1 0->-1", "added t3 -1->2", "modified t2 0->0"}));
    EXPECT_EQ(ids(rec.snapshots[3]), (QStringList{"t2", "t0", "t3"}));

    // Applying the changes in order to the previous list gives the new list.
    QStringList replay = ids(rec.snapshots[2]);
    for (const DocumentChange& c : rec.snapshots[3].docChanges()) {
        if (c.oldIndex() >= 0) {
            // An old index must point at the changed document in the partly updated list, not in
            // the previous snapshot. The check is fatal because a wrong index would spoil all
            // later steps.
            ASSERT_EQ(replay.at(c.oldIndex()), c.doc().id());
            replay.removeAt(c.oldIndex());
        }
        if (c.newIndex() >= 0) {
            replay.insert(c.newIndex(), c.doc().id());
        }
    }
    EXPECT_EQ(replay, ids(rec.snapshots[3]));

    velmora::testing::spinFor(30);
    EXPECT_EQ(rec.snapshots.size(), 4);

    // After remove() nothing more arrives.
    reg.remove();
    // This document would match and sort first, so a listener still active would surely report it.
    runTask(tables.doc("t9").set({{"n", 1}, {"open", true}}));
    velmora::testing::spinFor(30);
    EXPECT_EQ(rec.snapshots.size(), 4);
    EXPECT_TRUE(rec.errors.isEmpty());
}

TEST_P(StoreContractTest, LimitedLiveQueryRefillsWhenAMemberLeaves) {
    auto col = m_db->collection("inventory_movements");
    for (int i = 1; i <= 4; ++i) {
        runTask(col.doc(QStringLiteral("m%1").arg(i)).set({{"n", i}}));
    }
    Recorder rec;
    ListenerRegistration reg = col.orderBy("n").limit(2).snapshots(rec.onNext(), rec.onError());
    ASSERT_TRUE(eventually([&] { return rec.snapshots.size() == 1; }));
    EXPECT_EQ(ids(rec.snapshots[0]), (QStringList{"m1", "m2"}));
    runTask(col.doc("m1").remove());
    ASSERT_TRUE(eventually([&] { return rec.snapshots.size() == 2; }));
    // m3 was not in the first snapshot; the host has to find it beyond the limit when m1 leaves a
    // gap.
    EXPECT_EQ(ids(rec.snapshots[1]), (QStringList{"m2", "m3"}));
    runTask(col.doc("m0").set({{"n", 0}}));
    ASSERT_TRUE(eventually([&] { return rec.snapshots.size() == 3; }));
    EXPECT_EQ(ids(rec.snapshots[2]), (QStringList{"m0", "m2"}));
    // m3 is reported as removed although its document still exists and was not written: m0 pushed
    // it past the limit. The removal comes first, which keeps the list within two entries during
    // replay.
    EXPECT_EQ(describe(rec.snapshots[2]), (QStringList{"removed m3 1->-1", "added m0 -1->0"}));
}

TEST_P(StoreContractTest, DocumentListenerFollowsOneDocument) {
    auto ref = m_db->doc("users/u1");
    QList<DocumentSnapshot> seen;
    ListenerRegistration reg = ref.snapshots([&](const DocumentSnapshot& s) { seen.append(s); });
    ASSERT_TRUE(eventually([&] { return seen.size() == 1; }));
    // A missing document is a valid state for a listener and arrives as a snapshot that does not
    // exist, not as an error.
    EXPECT_FALSE(seen[0].exists());
    runTask(ref.set({{"activeSessionId", "a"}}));
    ASSERT_TRUE(eventually([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1].get("activeSessionId"), Value("a"));
    runTask(m_db->doc("users/u2").set({{"activeSessionId", "b"}}));
    runTask(ref.set({{"activeSessionId", "a"}})); // same data: nothing to tell
    runTask(ref.remove());
    ASSERT_TRUE(eventually([&] { return seen.size() == 3; }));
    // The third snapshot is the removal, so neither the write to the other user nor the rewrite
    // with equal data was reported in between.
    EXPECT_FALSE(seen[2].exists());
    velmora::testing::spinFor(30);
    EXPECT_EQ(seen.size(), 3);
}

TEST_P(StoreContractTest, ListenerSeesSecondClientsCommits) {
    if (!GetParam().connectSecond) {
        GTEST_SKIP() << "host has no second client";
    }
    Firestore other(GetParam().connectSecond(m_store));
    Recorder rec;
    ListenerRegistration reg = m_db->collection("tables").snapshots(rec.onNext(), rec.onError());
    // The other client may write only after the first snapshot is in. Written earlier, t1 could
    // already be part of that snapshot, and the second one waited for below would never come.
    ASSERT_TRUE(eventually([&] { return rec.snapshots.size() == 1; }));
    runTask(other.collection("tables").doc("t1").set({{"name", "T1"}}));
    ASSERT_TRUE(eventually([&] { return rec.snapshots.size() == 2; }));
    EXPECT_EQ(describe(rec.snapshots[1]), QStringList{"added t1 -1->0"});
}

TEST_P(StoreContractTest, BadInputFailsAtOnceAndWritesNothing) {
    auto col = m_db->collection("menus");
    // Some cases fail while a handle or query is being built, others only once a task runs, so
    // each action includes as much as it needs to reach its error.
    const std::function<void()> cases[] = {
        [&] { m_db->collection(""); },
        [&] { m_db->collection("menus/x"); },
        [&] { m_db->collection("a//b"); },
        [&] { m_db->doc("menus"); },
        [&] { m_db->doc("/menus/x"); },
        [&] { col.doc(""); },
        [&] { col.doc("a/b"); },
        [&] { m_db->doc("menus/x").collection(""); },
        [&] { m_db->collectionGroup("a/b"); },
        [&] { col.where("", Op::equal, 1); },
        [&] { col.where("a..b", Op::equal, 1); },
        [&] { col.where("a", "~=", 1); },
        [&] { col.where("a", Op::in, 1); },
        [&] { col.where("a", Op::in, Array{}); },
        [&] {
            // Builds 31 values, which is too many for the list of this operator.
            Array many;
            for (int i = 0; i < 31; ++i) {
                many.append(i);
            }
            col.where("a", Op::arrayContainsAny, many);
        },
        [&] { col.where("a", Op::less, Value()); },
        [&] { col.where("a", Op::arrayContains, 1).where("b", Op::arrayContains, 2); },
        [&] { col.where("a", Op::notIn, Array{1}).where("b", Op::notEqual, 2); },
        [&] { col.where("a", Op::notEqual, 1).where("b", Op::notEqual, 2); },
        [&] {
            // not-in takes a shorter list than the other list operators: 11 values are already
            // refused.
            Array eleven;
            for (int i = 0; i < 11; ++i) {
                eleven.append(i);
            }
            col.where("a", Op::notIn, eleven);
        },
        [&] {
            Query q = col;
            // The bound is inclusive, so this adds 101 filters; the loop over orders further down
            // does the same.
            for (int i = 0; i <= 100; ++i) {
                q = q.where(QStringLiteral("f%1").arg(i), Op::equal, i);
            }
        },
        [&] {
            Query q = col;
            for (int i = 0; i <= 100; ++i) {
                q = q.orderBy(QStringLiteral("f%1").arg(i));
            }
            // The query is also run here, so the test accepts an error raised as late as that.
            runTask(q.get());
        },
        [&] { col.where("a", Op::equal, FieldValue::serverTimestamp()); },
        [&] { col.limit(0); },
        [&] { col.limit(-1); },
        [&] {
            // One order allows two cursor values at most, its own and the document id that breaks
            // ties, so the third has nothing to compare with.
            col.orderBy("a").startAfter({1, "x", 3});
        },
        [&] { col.orderBy("a").startAfterDocument(DocumentSnapshot()); },
        [&] {
            // A plain set replaces the document, so there is no field to delete; the marker
            // belongs in updates and merges.
            runTask(col.doc("x").set({{"a", FieldValue::deleteField()}}));
        },
        [&] {
            runTask(col.doc("x").set({{"a", Array{FieldValue::serverTimestamp()}}}));
        },
        [&] {
            runTask(col.doc("x").set({{"a", Array{Value(Array{1})}}}));
        },
        [&] {
            // An array directly inside an array is refused at any depth, even when the inner one
            // is empty.
            runTask(col.doc("x").set({{"m", Map{{"a", Array{2, Value(Array{})}}}}}));
        },
        [&] {
            // The element itself is an array, so the union would create an array within an array.
            runTask(col.doc("x").update({{"a", FieldValue::arrayUnion({Value(Array{1})})}}));
        },
        [&] {
            runTask(col.doc("x").set({{"", 1}}));
        },
        [&] {
            runTask(col.doc("x").set({{"m", Map{{"", 1}}}}));
        },
        [&] {
            runTask(col.doc("x").update({{"a..b", 1}}));
        },
        [&] {
            // One path lies inside the other, so the result would depend on which of them was
            // applied first.
            runTask(col.doc("x").update({{"a", 1}, {"a.b", 2}}));
        },
        [&] {
            runTask(col.doc("x").update({{"a", Map{{"b", FieldValue::deleteField()}}}}));
        },
        [&] {
            runTask(col.add({{"a", FieldValue::deleteField()}}));
        },
        [&] {
            WriteBatch b = m_db->batch();
            b.set(col.doc("ok"), {{"a", 1}});
            // The valid write before this one must not survive; the check for an empty collection
            // after the loop covers it.
            b.set(col.doc("bad"), {{"a", FieldValue::deleteField()}});
            runTask(b.commit());
        },
    };
    // Failure messages give this zero-based position in the list, since the lambdas have no names
    // of their own.
    int index = 0;
    for (const auto& action : cases) {
        try {
            action();
            ADD_FAILURE() << "case " << index << " did not fail";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.code(), StoreErrorCode::invalidArgument) << "case " << index;
            EXPECT_FALSE(e.message().isEmpty());
        }
        ++index;
    }
    // Every write attempted above goes to this collection, so one check shows that none of them
    // left anything behind.
    EXPECT_TRUE(runTask(col.get()).empty());
    // An array in a map in an array is kept.
    const Map nested{{"a", Array{Value(Map{{"b", Array{1}}})}}};
    runTask(col.doc("nested").set(nested));
    EXPECT_EQ(runTask(col.doc("nested").get()).data(), nested);
}

TEST_P(StoreContractTest, AddGeneratesIdsAndHandlesNavigate) {
    auto col = m_db->collection("restaurants").doc("r1").collection("expenses");
    DocumentReference ref = runTask(col.add({{"amount", 120}}));
    // Generated ids are 20 characters long.
    EXPECT_EQ(ref.id().size(), 20);
    EXPECT_EQ(ref.parent().path(), "restaurants/r1/expenses");
    EXPECT_EQ(ref.parent().parent()->path(), "restaurants/r1");
    // Each call without an id makes a new one and only a handle, with no write.
    EXPECT_NE(col.doc().id(), col.doc().id());
    DocumentSnapshot snap = runTask(ref.get(Source::server));
    EXPECT_TRUE(snap.exists());
    EXPECT_EQ(snap.reference(), ref);
    EXPECT_EQ(snap.get("amount"), Value(120));
    // Reads from the cache and the default source see the same committed data.
    EXPECT_EQ(runTask(ref.get(Source::cache)).data(), snap.data());
    // Just the added expense counts; the two handles made above stored nothing.
    EXPECT_EQ(runTask(col.get(Source::defaultSource)).size(), 1);
}

} // namespace velmora::docstore::testing
