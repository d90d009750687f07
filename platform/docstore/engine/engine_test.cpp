/*
 * Checks the storage engine one layer at a time: byte encoding of values, their ordering, applying
 * writes, diffing two results, and running whole queries. The first tests use hand-picked edge
 * values, and the write tests call validateWrite and applyWrite directly. The last two compare the
 * engine with a simple model kept in the test: a list of paths that replays changes, and a
 * filter-sort-limit loop. Their random generators have fixed seeds, so a failing round number can
 * be reproduced.
 */
#include "platform/docstore/engine/query_engine.h"
#include "platform/docstore/engine/value_codec.h"
#include "platform/docstore/engine/view_differ.h"
#include "platform/docstore/engine/write_applier.h"
#include "platform/docstore/store_error.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora::docstore::engine {
namespace {

TEST(ValueCodec, RoundTripsEveryTypeAndRejectsDamage) {
    const Map fields = {
        {"null", Value()},
        {"bool", true},
        {"int", std::numeric_limits<qint64>::min()},
        {"double", -0.0},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"time", Timestamp{-62135596800, 999999999}},
        {"text", QString::fromUtf8("Paneer \xe2\x82\xb9 \xF0\x9F\x98\x80")},
        {"bytes", Value::fromBytes(QByteArray("\x00\xff", 2))},
        {"array", Array{1, 2.5, Array{}, Map{}}},
        {"map", Map{{"a.b", Map{{"", 1}}}}},
    };
    // The comparison after decoding needs an equality in which NaN equals itself, since "nan" is
    // one of the fields.
    const QByteArray bytes = encodeMap(fields);
    EXPECT_EQ(decodeMap(bytes), fields);
    // The lowest qint64 is -2^63, which a double holds exactly. A codec that turned ints into
    // doubles would keep the number, so the type is checked on its own.
    EXPECT_TRUE(decodeMap(bytes).value("int").isInt());

    // Every truncation and a trailing byte is an error, never a crash or a guess.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        // n starts at 0, so an empty buffer must be refused too and not read as an empty map.
        EXPECT_THROW(decodeMap(bytes.left(n)), StoreError) << n;
    }
    EXPECT_THROW(decodeMap(bytes + '\0'), StoreError);
    QByteArray wrongTag = bytes;
    // The length stays the same here, so the error has to come from the content and not from
    // running out of bytes.
    wrongTag[wrongTag.size() - 2] = '\x7f';
    EXPECT_THROW(decodeMap(wrongTag), StoreError);
}

TEST(ValueOrder, NumbersCompareExactlyAcrossIntAndDouble) {
    struct Case {
        Value a;
        Value b;
        int expected;
    };
    // 2^53 + 1 is 9007199254740993, and converting it to double gives 9007199254740992. Comparing
    // through double would therefore call the two equal, while an exact comparison puts the int
    // one higher.
    const qint64 big = (qint64(1) << 53) + 1; // not representable as a double
    // Besides numbers, the rows fix the order between types (bool before number, timestamp before
    // string) and inside containers: an array that is a prefix of another comes first, and {"a":
    // 2} sorts before {"b": 1} because the key decides before the value. NaN sorts below every
    // other number, negative infinity included.
    const QList<Case> cases = {
        {1, 1.0, 0},
        {big, static_cast<double>(big), 1}, // the double rounds down to 2^53
        {big - 1, static_cast<double>(big), 0},
        {std::numeric_limits<qint64>::max(), 9.3e18, -1},
        {std::numeric_limits<qint64>::min(), -9.3e18, 1},
        {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(), -1},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<qint64>::min(), -1},
        {-0.0, 0, 0},
        {2, 1.5, 1},
        {-2, -1.5, -1},
        {true, 0, -1},
        {Timestamp{0, 0}, "", -1},
        {Array{1, 2}, Array{1, 2, 0}, -1},
        {Map{{"a", 2}}, Map{{"b", 1}}, -1},
        {Map{{"a", 1}, {"b", 1}}, Map{{"a", 1}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareValues(c.a, c.b), c.expected)
            << c.a.debugString().toStdString() << " vs " << c.b.debugString().toStdString();
        // Swapping the operands must flip the sign, which sorting relies on. It also requires
        // exactly -1, 0 or 1 as the result, not just some negative or positive number.
        EXPECT_EQ(compareValues(c.b, c.a), -c.expected);
    }
    // Exact equality still tells the types apart.
    EXPECT_FALSE(Value(1) == Value(1.0));
    // This differs from plain double comparison, where NaN is unequal to itself.
    EXPECT_TRUE(Value(std::nan("")) == Value(std::nan("")));
}

TEST(WriteApplier, TransformsAndPathsEdgeCases) {
    const Timestamp now{1700000000, 0};
    const Map current = {{"n", std::numeric_limits<qint64>::max()}, {"s", "x"}, {"m", 5}};
    Write update;
    update.kind = Write::Kind::update;
    update.path = ResourcePath::parse("c/d");
    // Each entry meets an awkward old value: "n" is already at the qint64 maximum, "s" is a
    // string, "m" is the number 5 where a map is needed, and "gone" and "list" do not exist.
    // Setting m.inner.deep replaces the 5 with nested maps, deleting gone.x must not create an
    // empty "gone", and removing from an absent list leaves an empty array.
    update.fieldUpdates = {{FieldPath::parse("n"), FieldValue::increment(1)},
                           {FieldPath::parse("s"), FieldValue::increment(2.5)},
                           {FieldPath::parse("m.inner.deep"), true},
                           {FieldPath::parse("gone.x"), FieldValue::deleteField()},
                           {FieldPath::parse("list"), FieldValue::arrayRemove({1})}};
    validateWrite(update);
    const Map result = *applyWrite(current, update, now);
    EXPECT_EQ(result.value("n"), Value(std::numeric_limits<qint64>::max())); // saturates
    EXPECT_EQ(result.value("s"), Value(2.5)); // not a number before: takes the operand
    EXPECT_EQ(result.value("m"), Value(Map{{"inner", Map{{"deep", true}}}}));
    EXPECT_FALSE(result.contains("gone"));
    EXPECT_EQ(result.value("list"), Value(Array{}));

    Write merge;
    merge.kind = Write::Kind::merge;
    merge.path = update.path;
    // "m" is 5 in the current document, so the empty map has to replace it and not be skipped as
    // having nothing to merge. Fields not named in the data, such as "s", stay.
    merge.data = {{"m", Map{}}, {"t", Map{{"at", FieldValue::serverTimestamp()}}}};
    const Map merged = *applyWrite(current, merge, now);
    EXPECT_EQ(merged.value("m"), Value(Map{})); // an empty map is written as it is
    EXPECT_EQ(merged.value("t"), Value(Map{{"at", now}}));
    EXPECT_EQ(merged.value("s"), Value("x"));
}

// Writes that would store what cannot be read back, or that cost the host more than they
// are worth, are refused before anything is applied.
TEST(WriteApplier, RefusesWritesOverTheLimitsBeforeApplyingThem) {
    // Builds the path f0, f1, ... of n names. A shorter path is always a prefix of a longer one,
    // so segments(2) lies inside segments(1), which the overlap cases use.
    auto segments = [](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) {
            out.append(QStringLiteral("f%1").arg(i));
        }
        return FieldPath::fromSegments(out);
    };
    auto update = [](QList<QPair<FieldPath, Value>> fields) {
        Write w;
        w.kind = Write::Kind::update;
        w.path = ResourcePath::parse("c/d");
        w.fieldUpdates = std::move(fields);
        return w;
    };
    // The kind is left at its default, which replaces the document with data.
    auto set = [](const char* path, Map data) {
        Write w;
        w.path = ResourcePath::parse(QString::fromLatin1(path));
        w.data = std::move(data);
        return w;
    };
    // The innermost map counts as the first level and the loop adds kMaxNesting - 1 more, so deep
    // holds exactly kMaxNesting maps.
    Map deep{{"leaf", 1}};
    for (int i = 1; i < kMaxNesting; ++i) {
        deep = Map{{"m", deep}};
    }
    QList<QPair<FieldPath, Value>> tooMany;
    QList<QPair<FieldPath, Value>> many;
    // The loop includes its upper bound, giving kMaxFieldPaths + 1 distinct fields; dropping the
    // first one leaves exactly the limit.
    for (int i = 0; i <= kMaxFieldPaths; ++i) {
        tooMany.append({FieldPath::fromSegments({QStringLiteral("f%1").arg(i)}), i});
    }
    many = tooMany.mid(1);
    struct Case {
        const char* name;
        Write write;
        bool valid;
    };
    // Most rows come in pairs around a limit. The document's own top-level map does not count
    // towards nesting, and a path of n names creates n - 1 maps: with a limit of 3, f0.f1.f2.f3 =
    // 1 needs maps at f0, f1 and f2 and passes, but a map as its value would be a fourth. A name
    // is reserved when it both starts and ends with two underscores, so "__lineIndex" passes while
    // "____" does not.
    const QList<Case> cases = {
        {"a path of 100000 segments", update({{segments(100000), 1}}), false},
        {"a path of 120 segments", update({{segments(120), 1}}), false},
        {"a path of 70 segments", update({{segments(70), 1}}), false},
        {"a path as deep as the limit allows", update({{segments(kMaxNesting + 1), 1}}), true},
        {"a map at the last level", update({{segments(kMaxNesting), Map{{"x", 1}}}}), true},
        {"a map past the last level", update({{segments(kMaxNesting + 1), Map{{"x", 1}}}}), false},
        {"maps nested to the limit", set("c/d", {{"top", deep}}), true},
        {"maps nested past the limit", set("c/d", {{"top", Map{{"m", deep}}}}), false},
        {"the most field paths", update(many), true},
        {"too many field paths", update(tooMany), false},
        {"a field given inside another", update({{segments(3), 1}, {segments(2), 2}}), false},
        {"a field given twice", update({{segments(1), 1}, {segments(1), 2}}), false},
        {"a deleted field beside its child",
         update({{segments(1), FieldValue::deleteField()}, {segments(2), 1}}), true},
        {"siblings", update({{FieldPath::parse("a.b"), 1}, {FieldPath::parse("a.c"), 2}}), true},
        {"a reserved field name", set("c/d", {{"__secret__", 1}}), false},
        {"a reserved nested name", set("c/d", {{"m", Map{{"__x__", 1}}}}), false},
        {"a reserved name in a path", update({{FieldPath::parse("a.__x__"), 1}}), false},
        {"four underscores", set("c/d", {{"__lineIndex", 1}, {"____", 2}}), false},
        {"a leading double underscore", set("c/d", {{"__lineIndex", 1}, {"_x_", 2}}), true},
        {"a reserved document id", set("c/__d__", {{"a", 1}}), false},
        {"a reserved id deeper down", set("c/d/e/__f__", {{"a", 1}}), false},
        {"the first instant", set("c/d", {{"t", Timestamp{kMinTimestampSeconds, 0}}}), true},
        {"before the year 1", set("c/d", {{"t", Timestamp{kMinTimestampSeconds - 1, 0}}}), false},
        {"the last second", set("c/d", {{"t", Timestamp{kMaxTimestampSeconds, 999999999}}}), true},
        {"after the year 9999", set("c/d", {{"t", Timestamp{kMaxTimestampSeconds + 1, 0}}}), false},
        {"a far timestamp in an array", set("c/d", {{"a", Array{Timestamp{-(1LL << 40), 0}}}}),
         false},
    };
    for (const Case& c : cases) {
        if (c.valid) {
            EXPECT_NO_THROW(validateWrite(c.write)) << c.name;
        } else {
            // A try block is used so that the error code can be checked as well as the exception
            // type.
            try {
                validateWrite(c.write);
                ADD_FAILURE() << c.name << ": accepted";
            } catch (const StoreError& e) {
                EXPECT_EQ(e.code(), StoreErrorCode::invalidArgument) << c.name;
            }
        }
    }
    // Applying without validating first still refuses a deep path instead of recursing.
    EXPECT_THROW(applyWrite(Map{}, update({{segments(100000), 1}}), Timestamp{}), StoreError);
}

TEST(WriteApplier, TimestampsKeepMicroseconds) {
    Write w;
    w.path = ResourcePath::parse("c/d");
    // Covers a timestamp at the top level, one inside an array and one filled in by the server,
    // since each must be cut to microseconds.
    w.data = {{"t", Timestamp{10, 123456789}},
              {"a", Array{Timestamp{1, 999}}},
              {"now", FieldValue::serverTimestamp()}};
    // nullopt stands for a document that does not exist yet. The last argument is the commit time
    // that serverTimestamp() takes.
    const Map stored = *applyWrite(std::nullopt, w, Timestamp{20, 555555555});
    // Digits below a microsecond are dropped, not rounded: 123456789 ns becomes 123456000, where
    // rounding would give 123457000.
    EXPECT_EQ(stored.value("t"), Value(Timestamp{10, 123456000}));
    EXPECT_EQ(stored.value("a"), Value(Array{Timestamp{1, 0}}));
    EXPECT_EQ(stored.value("now"), Value(Timestamp{20, 555555000}));
    // Parts finer than a microsecond do not count in comparisons.
    EXPECT_EQ(compareValues(Timestamp{10, 123456000}, Timestamp{10, 123456999}), 0);
    // These are one nanosecond apart but fall in different microseconds, so they must still
    // differ.
    EXPECT_LT(compareValues(Timestamp{10, 123456999}, Timestamp{10, 123457000}), 0);
}

// The changes between two random results, applied in order, rebuild the new result.
TEST(ViewDiffer, ChangesReplayOntoTheOldResult) {
    QuerySpec spec;
    spec.collectionId = "c";
    spec.orderBy = {OrderBy{FieldPath::parse("v"), Direction::descending}};
    const DocumentOrder order(spec);
    QRandomGenerator random(42);
    // Each of the 12 documents is left out about a third of the time, which yields additions and
    // removals. With only five values of "v" there are many ties, so the path often decides the
    // order. "salt" changes the content without moving a document.
    auto makeDocs = [&](int salt) {
        QList<StoredDocument> docs;
        for (int i = 0; i < 12; ++i) {
            if (random.bounded(3) == 0) {
                continue;
            }
            StoredDocument d;
            d.path = ResourcePath::parse(QStringLiteral("c/d%1").arg(i));
            d.fields = {{"v", static_cast<int>(random.bounded(5))}, {"salt", salt % 2}};
            docs.append(d);
        }
        std::sort(docs.begin(), docs.end(), order);
        return docs;
    };
    for (int round = 0; round < 200; ++round) {
        const QList<StoredDocument> before = makeDocs(round);
        // About half the rounds keep the same salt parity, so documents with an equal "v" are then
        // unchanged; in the others every document present in both lists differs.
        const QList<StoredDocument> after = makeDocs(round + random.bounded(2));
        QStringList replay;
        for (const StoredDocument& d : before) {
            replay.append(d.path.toString());
        }
        for (const ViewChange& c : computeChanges(before, after, order)) {
            // The old entry goes before the new one is inserted, because newIndex counts positions
            // in the list without it. Moving a to the end of [a, b, c] is oldIndex 0, newIndex 2:
            // removal leaves [b, c], and inserting at 2 gives [b, c, a].
            if (c.oldIndex >= 0) {
                ASSERT_EQ(replay.at(c.oldIndex), c.document.path.toString()) << round;
                replay.removeAt(c.oldIndex);
            }
            if (c.newIndex >= 0) {
                replay.insert(c.newIndex, c.document.path.toString());
            }
        }
        QStringList expected;
        for (const StoredDocument& d : after) {
            expected.append(d.path.toString());
        }
        ASSERT_EQ(replay, expected) << round;
    }
}

// applyQuery (slots, sort keys, field tables, scope by path text) agrees with the plain
// definition: matches(), then DocumentOrder, then the cursor and the limit, over random
// documents of mixed types and candidates from other collections whose paths share a prefix.
TEST(QueryEngine, AppliedQueryAgreesWithMatchesAndOrder) {
    QRandomGenerator random(7);
    const QList<Value> samples = {
        Value(),    Value(1),   Value(2),    Value(2.0),          Value(-1.5),
        Value("a"), Value("b"), Value(true), Value(std::nan("")), Value(Timestamp{5, 0})};
    // Only the first is the collection r/x/items itself. The second shares its text as a prefix,
    // the third shares only "r/x", and the last is a deeper "items" that counts only when
    // allDescendants is set.
    const QStringList parents = {"r/x/items", "r/x/itemsb", "r/xi/items", "r/x/items/d1/items"};
    QList<StoredDocument> docs;
    for (int i = 0; i < 60; ++i) {
        StoredDocument d;
        d.path = ResourcePath::parse(
            QStringLiteral("%1/d%2").arg(parents[random.bounded(parents.size())]).arg(i % 20));
        for (const char* field : {"a", "b"}) {
            // A fifth of the fields are left out, so filters and orderings meet documents lacking
            // them.
            if (random.bounded(5) != 0) {
                d.fields.insert(field, samples[random.bounded(samples.size())]);
            }
        }
        d.fields.insert("nested", Map{{"v", samples[random.bounded(samples.size())]}});
        if (i % 2 == 0) {
            d.fields = decodeMap(encodeMap(d.fields)); // its names are shared
        }
        docs.append(d);
    }
    // The documents as a host keeps them, with field tables (usable for the decoded ones).
    std::vector<FieldTable> tables;
    for (const StoredDocument& d : docs) {
        tables.emplace_back(d.fields);
    }
    // Candidates hold pointers into docs and tables, so both lists are complete before this loop
    // and must not grow or be reassigned while kept is in use.
    std::vector<Candidate> kept;
    for (qsizetype i = 0; i < docs.size(); ++i) {
        kept.push_back(Candidate{&docs[i], &tables[static_cast<size_t>(i)]});
    }
    // Document 0 was decoded from bytes, so its table must be usable; otherwise the run over kept
    // might never exercise the field tables.
    ASSERT_TRUE(tables[0].usable());
    const QList<Op> ops = {Op::equal, Op::notEqual, Op::less, Op::greaterOrEqual};
    for (int round = 0; round < 300; ++round) {
        QuerySpec spec;
        spec.parent = ResourcePath::parse("r/x");
        spec.collectionId = "items";
        spec.allDescendants = random.bounded(4) == 0;
        const QStringList fields = {"a", "b", "nested.v"};
        if (random.bounded(3) != 0) {
            // Indexes 1 to 7 leave null, NaN and the timestamp out as filter operands, though
            // documents may still hold them.
            Filter f{FieldPath::parse(fields[random.bounded(fields.size())]),
                     ops[random.bounded(ops.size())], samples[1 + random.bounded(7)]};
            // A combination that validateFilter refuses is dropped, and the round goes on without
            // a filter.
            try {
                validateFilter(spec, f);
                spec.filters.append(f);
            } catch (const StoreError&) {
            }
        }
        for (int o = random.bounded(3); o > 0; --o) {
            spec.orderBy.append(
                OrderBy{FieldPath::parse(fields[random.bounded(fields.size())]),
                        random.bounded(2) ? Direction::ascending : Direction::descending});
        }
        if (random.bounded(3) == 0) {
            spec.limit = 1 + random.bounded(8);
        }
        // Built after the filters and orderBy are final, since both shape the order. The cursor
        // can be added later because isAfterCursor takes it as an argument.
        const DocumentOrder order(spec);
        if (random.bounded(4) == 0 && !docs.isEmpty()) {
            const StoredDocument& at = docs[random.bounded(docs.size())];
            Array cursor;
            // The cursor needs one value for each field of the full order, including the implied
            // ones and the document path. A field the chosen document lacks becomes null, and the
            // document itself need not match the query.
            for (const OrderBy& o : normalizedOrderBy(spec)) {
                cursor.append(o.field.isDocumentId() ? Value(at.path.toString())
                                                     : fieldValue(at, o.field).value_or(Value()));
            }
            spec.startAfter = cursor;
        }
        QList<StoredDocument> expected;
        for (const StoredDocument& d : docs) {
            if (matches(spec, d) &&
                (!spec.startAfter || order.isAfterCursor(d, *spec.startAfter))) {
                expected.append(d);
            }
        }
        std::stable_sort(expected.begin(), expected.end(), order);
        // The limit comes last; cutting before the sort or the cursor would keep the wrong
        // documents.
        if (spec.limit && expected.size() > *spec.limit) {
            expected.resize(*spec.limit);
        }
        QStringList want;
        for (const StoredDocument& d : expected) {
            want.append(d.path.toString());
        }
        QStringList got;
        for (const StoredDocument& d : applyQuery(spec, docs)) {
            got.append(d.path.toString());
        }
        ASSERT_EQ(got, want) << round;
        QStringList gotKept;
        // Same query through the candidates with field tables, which must give the same paths in
        // the same order as the plain list.
        for (const StoredDocument& d : applyQuery(spec, kept)) {
            gotKept.append(d.path.toString());
        }
        ASSERT_EQ(gotKept, want) << round;
    }
}

} // namespace
} // namespace velmora::docstore::engine
