/*
 * Keeps listeners' results current from the documents that commits write, and finds the listeners
 * a write may concern. A batch with one document in a query's scope is worked out in place; other
 * batches build a complete next result, which is then compared with the held one to get the
 * changes. Both routes give up with needsRead when a full limited view can no longer be known from
 * its own members, and the caller then passes a fresh result to replace(). The binary searches
 * rely on the held documents staying sorted by the query's order.
 */
#include "platform/docstore/engine/live_view.h"

#include "platform/docstore/engine/view_differ.h"

#include <algorithm>

namespace velmora::docstore::engine {

namespace {

// Only paths and fields count, position by position, so a difference in metadata alone does not
// make two results differ.
bool sameDocuments(const QList<StoredDocument>& a, const QList<StoredDocument>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!(a[i].path == b[i].path) || !(a[i].fields == b[i].fields)) {
            return false;
        }
    }
    return true;
}

} // namespace

LiveView::LiveView(ListenTarget target)
    : m_target(std::move(target)) {
    // A document view has no order, so m_order may be dereferenced only on the query paths.
    if (!isDocument()) {
        m_order.emplace(m_target.query);
    }
}

bool LiveView::covers(const ResourcePath& path) const {
    return isDocument() ? path == m_target.documentPath : inScope(m_target.query, path);
}

std::optional<QList<StoredDocument>> LiveView::withWrites(const QList<DocumentState>& written,
                                                          const DocumentFilter& filter) const {
    if (isDocument()) {
        // The scan runs to the end instead of stopping at the first hit, so that the last state of
        // a path written twice counts.
        const DocumentState* last = nullptr;
        for (const DocumentState& s : written) {
            if (s.path == m_target.documentPath) {
                last = &s;
            }
        }
        if (!last) {
            return m_documents;
        }
        if (!last->document || (filter && !filter(*last->document))) {
            return QList<StoredDocument>{};
        }
        return QList<StoredDocument>{*last->document};
    }

    const QuerySpec& query = m_target.query;
    QList<StoredDocument> next = m_documents;
    bool touched = false;
    for (const DocumentState& s : written) {
        if (!inScope(query, s.path)) {
            continue;
        }
        touched = true;
        // The old copy goes first whatever the new state is. This covers deletion, a document that
        // stopped matching and one that moves, and it keeps a path from appearing twice.
        next.removeIf([&](const StoredDocument& d) { return d.path == s.path; });
        const std::optional<StoredDocument>& d = s.document;
        // The cursor is tested apart from matches(): a document at or before startAfter stays out
        // even when the filters accept it.
        if (d && (!filter || filter(*d)) && matches(query, *d) &&
            (!query.startAfter || m_order->isAfterCursor(*d, *query.startAfter))) {
            next.insert(std::lower_bound(next.begin(), next.end(), *d, *m_order) - next.begin(),
                        *d);
        }
    }
    if (!touched) {
        return m_documents;
    }
    if (query.limit) {
        // A negative limit is treated as 0, which leaves the view empty.
        const qsizetype limit = static_cast<qsizetype>(std::max<qint64>(*query.limit, 0));
        // A view below its limit holds every match, so it can shrink or grow without a read. With
        // limit 3 and members 10, 20, 30, deleting 20 needs a read even if 40 is written too,
        // since an unseen 35 may come first. Deleting 20 and writing 15 gives 10, 15, 30, which is
        // exact.
        if (limit > 0 && m_documents.size() >= limit) {
            // Full: what follows its last member is unknown.
            if (next.size() < limit || m_order->compare(next[limit - 1], m_documents.last()) > 0) {
                return std::nullopt;
            }
        }
        if (next.size() > limit) {
            next.resize(limit);
        }
    }
    return next;
}

LiveView::Update LiveView::apply(const QList<DocumentState>& written,
                                 const DocumentFilter& filter) {
    if (!isDocument()) {
        const DocumentState* only = nullptr;
        int count = 0;
        // Written states are counted, not distinct paths: a path written twice gives 2 and takes
        // the general route, where the last state wins.
        for (const DocumentState& s : written) {
            if (inScope(m_target.query, s.path)) {
                only = &s;
                ++count;
            }
        }
        if (count == 0) {
            return Update{};
        }
        if (count == 1) {
            return applyOne(*only, filter);
        }
    }
    // A document view always takes this route, and so does a query view with several writes in
    // scope. Nothing is stored until compare(), so needsRead leaves the held result untouched.
    std::optional<QList<StoredDocument>> next = withWrites(written, filter);
    if (!next) {
        return Update{Outcome::needsRead, {}};
    }
    return compare(std::move(*next));
}

LiveView::Update LiveView::applyOne(const DocumentState& s, const DocumentFilter& filter) {
    const QuerySpec& query = m_target.query;
    // The search goes by path and not by the order, because the new fields may sort elsewhere than
    // the held copy. -1 means the document is not in the view.
    qsizetype from = -1;
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        if (m_documents[i].path == s.path) {
            from = i;
            break;
        }
    }
    const StoredDocument* d = s.document ? &*s.document : nullptr;
    const bool in = d && (!filter || filter(*d)) && matches(query, *d) &&
                    (!query.startAfter || m_order->isAfterCursor(*d, *query.startAfter));
    const qsizetype limit =
        query.limit ? static_cast<qsizetype>(std::max<qint64>(*query.limit, 0)) : -1;
    const bool full = limit > 0 && m_documents.size() >= limit;
    Update update;
    // Nothing can show in a view with limit 0, and a document that was out and stays out changes
    // nothing.
    if (limit == 0 || (from < 0 && !in)) {
        return update;
    }
    // Storing the new copy keeps its metadata current, although the outcome stays unchanged.
    if (from >= 0 && in && m_documents[from].fields == d->fields) {
        m_documents[from] = *d; // same place: the order reads fields and the path only
        return update;
    }
    update.outcome = Outcome::changed;
    // The document was in the view and leaves it. In a full view an unseen document may move up
    // into the gap, so this returns before anything is modified.
    if (!in) {
        if (full) {
            return Update{Outcome::needsRead, {}};
        }
        update.changes.append(
            ViewChange{DocumentChangeType::removed, m_documents[from], static_cast<int>(from), -1});
        m_documents.removeAt(from);
        return update;
    }
    if (from < 0) {
        // The position is found before the last member is dropped. In a full view that goes on, it
        // is at most limit - 1, so it is still a valid place to insert afterwards.
        const qsizetype to =
            std::lower_bound(m_documents.begin(), m_documents.end(), *d, *m_order) -
            m_documents.begin();
        if (full && to >= limit) {
            return Update{}; // after the end of a full view: stays out
        }
        // The removal is reported before the addition. With limit 3 and members 10, 30, 50,
        // writing 20 reports 50 removed from index 2, then 20 added at index 1.
        if (full) {
            const qsizetype last = m_documents.size() - 1;
            update.changes.append(ViewChange{DocumentChangeType::removed, m_documents[last],
                                             static_cast<int>(last), -1});
            m_documents.removeLast();
        }
        m_documents.insert(to, *d);
        update.changes.append(ViewChange{DocumentChangeType::added, *d, -1, static_cast<int>(to)});
        return update;
    }
    // The old last member matters only to a full view.
    const std::optional<StoredDocument> oldLast =
        full ? std::optional<StoredDocument>(m_documents.last()) : std::nullopt;
    // The held copy is kept aside so that the view can be restored if the move turns out to need a
    // read.
    StoredDocument before = std::move(m_documents[from]);
    m_documents.removeAt(from);
    const qsizetype to = std::lower_bound(m_documents.begin(), m_documents.end(), *d, *m_order) -
                         m_documents.begin();
    // With limit 3 and members 10, 20, 30, changing 20 to 40 puts it at index 2 and past 30, so an
    // unseen 35 might belong there. Changing 30 to 25 also gives index 2 but stays within the old
    // end, and is reported as modified from 2 to 2.
    if (full && to == limit - 1 && m_order->compare(*d, *oldLast) > 0) {
        // It moved past the old end: what now comes before it is unknown.
        m_documents.insert(from, std::move(before));
        return Update{Outcome::needsRead, {}};
    }
    m_documents.insert(to, *d);
    update.changes.append(
        ViewChange{DocumentChangeType::modified, *d, static_cast<int>(from), static_cast<int>(to)});
    return update;
}

LiveView::Update LiveView::replace(QList<StoredDocument> documents) {
    return compare(std::move(documents));
}

LiveView::Update LiveView::compare(QList<StoredDocument> next) {
    Update update;
    if (isDocument()) {
        // A document view reports only the outcome; its list of changes stays empty.
        if (!sameDocuments(m_documents, next)) {
            update.outcome = Outcome::changed;
        }
        m_documents = std::move(next);
        return update;
    }
    // The changes must be computed while m_documents still holds the previous result, which is
    // replaced below.
    update.changes = computeChanges(m_documents, next, *m_order);
    if (!update.changes.isEmpty()) {
        update.outcome = Outcome::changed;
    }
    m_documents = std::move(next);
    return update;
}

void LiveView::place(const ResourcePath& path, const std::optional<StoredDocument>& document,
                     bool inView) {
    // Removing the old copy first lets one call serve as an insert, a move or a removal.
    m_documents.removeIf([&](const StoredDocument& d) { return d.path == path; });
    if (!inView || !document) {
        return;
    }
    if (isDocument()) {
        m_documents = {*document};
        return;
    }
    m_documents.insert(
        std::lower_bound(m_documents.begin(), m_documents.end(), *document, *m_order) -
            m_documents.begin(),
        *document);
}

// ---- ListenerIndex ----

QHash<QString, QSet<quint64>>& ListenerIndex::indexFor(const ListenTarget& target, QString& name) {
    if (target.kind == ListenTarget::Kind::document) {
        name = target.documentPath.toString();
        return m_byDocument;
    }
    if (target.query.allDescendants) {
        name = target.query.collectionId;
        return m_byGroup;
    }
    name = target.query.collectionPath().toString();
    return m_byCollection;
}

void ListenerIndex::add(quint64 key, const ListenTarget& target) {
    QString name;
    indexFor(target, name)[name].insert(key);
}

void ListenerIndex::remove(quint64 key, const ListenTarget& target) {
    QString name;
    QHash<QString, QSet<quint64>>& index = indexFor(target, name);
    auto it = index.find(name);
    if (it != index.end()) {
        it->remove(key);
        // Empty sets are dropped, so names that no longer have listeners do not pile up in the
        // table.
        if (it->isEmpty()) {
            index.erase(it);
        }
    }
}

void ListenerIndex::squeeze() {
    for (QHash<QString, QSet<quint64>>* index : {&m_byCollection, &m_byGroup, &m_byDocument}) {
        // The inner sets are shrunk as well as the table that holds them, since each has its own
        // storage.
        for (QSet<quint64>& keys : *index) {
            keys.squeeze();
        }
        index->squeeze();
    }
}

QList<quint64> ListenerIndex::affectedBy(const QList<ResourcePath>& paths) const {
    QSet<quint64> affected;
    for (const ResourcePath& p : paths) {
        const ResourcePath collection = p.parent();
        if (auto it = m_byCollection.constFind(collection.toString());
            it != m_byCollection.cend()) {
            affected.unite(*it);
        }
        // Groups are looked up by the collection's last segment alone, so the result is a set of
        // candidates; LiveView::covers() tests the full scope.
        if (auto it = m_byGroup.constFind(collection.lastSegment()); it != m_byGroup.cend()) {
            affected.unite(*it);
        }
        if (auto it = m_byDocument.constFind(p.toString()); it != m_byDocument.cend()) {
            affected.unite(*it);
        }
    }
    // The set merges listeners found through several paths or tables, but its iteration order is
    // unspecified, so the keys are sorted to give callers a stable order.
    QList<quint64> keys(affected.cbegin(), affected.cend());
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace velmora::docstore::engine
