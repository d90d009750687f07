/*
 * Checks that a view of a listen target, kept up to date write by write, holds what a fresh read
 * would return, and that it asks for a read when the writes alone cannot settle the result. The
 * helpers build small documents with one integer field n, and the main table runs one sequence
 * over its cases: load a starting list, preview the writes, apply them, compare. The remaining
 * tests cover the version kept for an unchanged document, the lookup from a written path to
 * listener ids, and how long a retired listener stays alive during nested callbacks.
 */
#include "platform/docstore/engine/live_view.h"

#include "platform/docstore/engine/view_differ.h"

#include <gtest/gtest.h>

namespace velmora::docstore::engine {
namespace {

using Outcome = LiveView::Outcome;

StoredDocument doc(const char* path, qint64 n, qint64 version = 1) {
    StoredDocument d;
    d.path = ResourcePath::parse(QString::fromLatin1(path));
    d.fields = {{"n", n}};
    d.version = version;
    return d;
}

// The state of a path after a write. Without n the document stays empty, which stands for a
// deletion. The default version 2 is above the 1 that doc() gives, so a write is newer than what
// the view holds unless a case sets its own version.
DocumentState written(const char* path, std::optional<qint64> n, qint64 version = 2) {
    DocumentState s;
    s.path = ResourcePath::parse(QString::fromLatin1(path));
    if (n) {
        s.document = doc(path, *n, version);
    }
    return s;
}

// Documents of c ordered by n, those with n < 100 only.
ListenTarget byN(std::optional<qint64> limit = std::nullopt) {
    ListenTarget t;
    t.kind = ListenTarget::Kind::query;
    t.query.collectionId = "c";
    t.query.filters = {Filter{FieldPath::parse("n"), Op::less, 100}};
    // Documents with equal n fall back to the order of their paths, so c/x with n = 2 sorts after
    // c/b with n = 2.
    t.query.orderBy = {OrderBy{FieldPath::parse("n"), Direction::ascending}};
    // Without a limit the view holds all matches, so the writes are enough to keep it exact.
    t.query.limit = limit;
    return t;
}

ListenTarget oneDocument(const char* path) {
    ListenTarget t;
    t.kind = ListenTarget::Kind::document;
    t.documentPath = ResourcePath::parse(QString::fromLatin1(path));
    return t;
}

// Flattens changes to text, so two lists can be compared at once and a failure prints something
// readable; a move from index 0 to 2 ends in "0>2".
QStringList describe(const QList<ViewChange>& changes) {
    QStringList out;
    for (const ViewChange& c : changes) {
        out.append(QStringLiteral("%1 %2 %3>%4")
                       .arg(static_cast<int>(c.type))
                       .arg(c.document.path.toString())
                       .arg(c.oldIndex)
                       .arg(c.newIndex));
    }
    return out;
}

// Keeps paths and order only. An edit that leaves a member in its place looks the same here, so
// such cases rest on the outcome and the list of changes.
QStringList paths(const QList<StoredDocument>& docs) {
    QStringList out;
    for (const StoredDocument& d : docs) {
        out.append(d.path.toString());
    }
    return out;
}

TEST(LiveView, KeepsEveryKindOfViewUpToDate) {
    struct Case {
        const char* name;
        ListenTarget target;
        QList<StoredDocument> before;
        QList<DocumentState> writes;
        Outcome outcome;
        QStringList after; // the view afterwards (unchanged when a read is needed)
        // Left empty by the cases that admit documents on the query alone; the ones that set it
        // show it can refuse a document the query would take.
        DocumentFilter filter = {};
    };
    // Already in the order of byN(), since this list goes into the view as its starting result.
    // With three members a limit of 3 makes the view exactly full, and a limit of 4 leaves room.
    const QList<StoredDocument> three = {doc("c/a", 1), doc("c/b", 2), doc("c/c", 3)};
    // The full limited views turn on what lies past the end. Losing c/a from a view limited to 3
    // leaves a place for a fourth document the view has never seen, hence needsRead. When c/c (n =
    // 3) goes and c/x (n = 0) comes in the same batch, unseen documents can only sort after the
    // old end, so x, a, b are surely the first three. With a limit of 4 and three members, no
    // unseen match exists.
    const QList<Case> cases = {
        {"a new match goes where it sorts",
         byN(),
         three,
         {written("c/x", 2)},
         Outcome::changed,
         {"c/a", "c/b", "c/x", "c/c"}},
        {"a member that stops matching leaves",
         byN(),
         three,
         {written("c/b", 500)},
         Outcome::changed,
         {"c/a", "c/c"}},
        {"a deleted member leaves",
         byN(),
         three,
         {written("c/a", std::nullopt)},
         Outcome::changed,
         {"c/b", "c/c"}},
        {"a member moves",
         byN(),
         three,
         {written("c/a", 9)},
         Outcome::changed,
         {"c/b", "c/c", "c/a"}},
        {"a write elsewhere changes nothing",
         byN(),
         three,
         {written("d/a", 1)},
         Outcome::unchanged,
         {"c/a", "c/b", "c/c"}},
        {"a new version with the same fields changes nothing",
         byN(),
         three,
         {written("c/b", 2, 7)},
         Outcome::unchanged,
         {"c/a", "c/b", "c/c"}},
        {"the last state of a path written twice counts",
         byN(),
         three,
         {written("c/x", 1), written("c/x", std::nullopt)},
         Outcome::unchanged,
         {"c/a", "c/b", "c/c"}},
        {"a document the filter refuses stays out",
         byN(),
         three,
         {written("c/x", 0)},
         Outcome::unchanged,
         {"c/a", "c/b", "c/c"},
         [](const StoredDocument& d) { return d.path.lastSegment() != QLatin1String("x"); }},
        {"full limited view: a new first pushes the last out",
         byN(3),
         three,
         {written("c/x", 0)},
         Outcome::changed,
         {"c/x", "c/a", "c/b"}},
        {"full limited view: a new document after the end stays out",
         byN(3),
         three,
         {written("c/x", 50)},
         Outcome::unchanged,
         {"c/a", "c/b", "c/c"}},
        {"full limited view: a member edited in place stays exact",
         byN(3),
         three,
         {written("c/b", 3)},
         Outcome::changed,
         {"c/a", "c/b", "c/c"}},
        {"full limited view: a lost member needs a read",
         byN(3),
         three,
         {written("c/a", std::nullopt)},
         Outcome::needsRead,
         {"c/a", "c/b", "c/c"}},
        {"full limited view: a member past the end needs a read",
         byN(3),
         three,
         {written("c/a", 40)},
         Outcome::needsRead,
         {"c/a", "c/b", "c/c"}},
        {"full limited view: a lost member replaced from before the end",
         byN(3),
         three,
         {written("c/c", std::nullopt), written("c/x", 0)},
         Outcome::changed,
         {"c/x", "c/a", "c/b"}},
        {"a limited view with room keeps everything it knows",
         byN(4),
         three,
         {written("c/a", std::nullopt)},
         Outcome::changed,
         {"c/b", "c/c"}},
        {"document: written",
         oneDocument("c/a"),
         {doc("c/a", 1)},
         {written("c/a", 5)},
         Outcome::changed,
         {"c/a"}},
        {"document: deleted",
         oneDocument("c/a"),
         {doc("c/a", 1)},
         {written("c/a", std::nullopt)},
         Outcome::changed,
         {}},
        {"document: created",
         oneDocument("c/a"),
         {},
         {written("c/a", 1)},
         Outcome::changed,
         {"c/a"}},
        {"document: another document",
         oneDocument("c/a"),
         {doc("c/a", 1)},
         {written("c/b", 5)},
         Outcome::unchanged,
         {"c/a"}},
        {"document: same fields",
         oneDocument("c/a"),
         {doc("c/a", 1)},
         {written("c/a", 1, 9)},
         Outcome::unchanged,
         {"c/a"}},
        {"document: the filter refuses it",
         oneDocument("c/a"),
         {doc("c/a", 1)},
         {written("c/a", 2)},
         Outcome::changed,
         {},
         [](const StoredDocument&) { return false; }},
    };
    for (const Case& c : cases) {
        LiveView view(c.target);
        view.replace(c.before);
        // Has to run before apply(): the preview starts from the list replace() set and must leave
        // it alone, or apply() would find the writes already in place and report a different
        // outcome.
        const std::optional<QList<StoredDocument>> preview = view.withWrites(c.writes, c.filter);
        const LiveView::Update update = view.apply(c.writes, c.filter);
        EXPECT_EQ(update.outcome, c.outcome) << c.name;
        // When a read is needed, apply() must leave the old result standing, so those cases expect
        // the starting list again.
        EXPECT_EQ(paths(view.documents()), c.after) << c.name;
        // A preview is missing exactly when apply() asks for a read; in the other cases both must
        // reach the same list.
        EXPECT_EQ(preview.has_value(), c.outcome != Outcome::needsRead) << c.name;
        if (preview) {
            EXPECT_EQ(paths(*preview), c.after) << c.name;
        }
        // Single-document views are checked by outcome and content only; the index-based changes
        // below are compared for queries.
        if (!view.isDocument()) {
            EXPECT_EQ(update.changes.isEmpty(), c.outcome != Outcome::changed) << c.name;
            // The changes are the ones between the whole results.
            EXPECT_EQ(describe(update.changes),
                      describe(computeChanges(c.before, view.documents(), view.order())))
                << c.name;
        }
    }
}

// Same fields with a higher version count as unchanged for the listener, yet the view must store
// version 5 in place of 1.
TEST(LiveView, KeepsTheNewVersionOfAnUnchangedDocument) {
    LiveView view(byN());
    view.replace({doc("c/a", 1, 1)});
    EXPECT_EQ(view.apply({written("c/a", 1, 5)}).outcome, Outcome::unchanged);
    EXPECT_EQ(view.documents().first().version, 5);

    // What a host reports goes in as it is.
    view.place(ResourcePath::parse("c/b"), doc("c/b", 0), true);
    // An empty document takes the path out, so only c/b, placed just before, remains.
    view.place(ResourcePath::parse("c/a"), std::nullopt, false);
    EXPECT_EQ(paths(view.documents()), QStringList{"c/b"});
}

TEST(ListenerIndex, FindsListenersByCollectionGroupAndDocument) {
    ListenTarget group;
    group.query.collectionId = "lines";
    // No parent is set, so the group takes "lines" collections below any document, while the next
    // target is bound to orders/o1.
    group.query.allDescendants = true;
    ListenTarget collection;
    collection.query.parent = ResourcePath::parse("orders/o1");
    collection.query.collectionId = "lines";

    // Ids are added out of order on purpose: the lookups below expect them ascending, whatever the
    // order of add().
    ListenerIndex index;
    index.add(3, collection);
    index.add(1, group);
    index.add(2, oneDocument("orders/o1/lines/l1"));
    index.add(4, oneDocument("orders/o2"));
    auto affected = [&](const char* path) {
        return index.affectedBy({ResourcePath::parse(QString::fromLatin1(path))});
    };
    EXPECT_EQ(affected("orders/o1/lines/l1"), (QList<quint64>{1, 2, 3}));
    // Another parent document, so the listener on the collection of orders/o1 and the one on a
    // single document stay out.
    EXPECT_EQ(affected("orders/o9/lines/l1"), (QList<quint64>{1}));
    EXPECT_EQ(affected("orders/o2"), (QList<quint64>{4}));
    // Removal takes the id together with an equal target, rebuilt here for id 2; the listener
    // sharing the same path under id 3 must survive.
    index.remove(1, group);
    index.remove(2, oneDocument("orders/o1/lines/l1"));
    EXPECT_EQ(affected("orders/o1/lines/l1"), (QList<quint64>{3}));
}

TEST(CallbackGuard, KeepsARemovedListenerAliveUntilTheOutermostCallbackReturns) {
    // Counts destructions in an int owned by the test, so the count can still be read once the
    // probe is gone.
    struct Probe {
        explicit Probe(int& destroyed)
            : count(destroyed) {}
        ~Probe() { ++count; }
        int& count;
    };
    // Declared before the guard and therefore destroyed after it, so a probe the guard still held
    // would find its counter alive.
    int destroyed = 0;
    CallbackGuard<Probe> guard;
    guard.retire(std::make_unique<Probe>(destroyed));
    EXPECT_EQ(destroyed, 1); // outside callbacks: at once
    {
        auto outer = guard.enter();
        {
            auto inner = guard.enter();
            // Retired at depth two. Leaving the inner scope must not destroy it, as the outer
            // callback could still be using it; the count goes from 1 to 2 only when the outer
            // scope ends.
            guard.retire(std::make_unique<Probe>(destroyed));
        }
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(guard.inCallback());
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(guard.inCallback());
}

} // namespace
} // namespace velmora::docstore::engine
