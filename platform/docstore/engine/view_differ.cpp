/*
 * Works out the steps that take a listener from one sorted result list to the next.
 * computeChanges() matches documents by path to sort them into removed, added and modified, then
 * replays these on a copy of the old list, so that each index is right at the moment its change is
 * applied. Both lists must be sorted by the order passed in, since positions are found by binary
 * search.
 */
#include "platform/docstore/engine/view_differ.h"

#include <QHash>

#include <algorithm>

namespace velmora::docstore::engine {

QList<ViewChange> initialChanges(const QList<StoredDocument>& docs) {
    QList<ViewChange> changes;
    changes.reserve(docs.size());
    for (qsizetype i = 0; i < docs.size(); ++i) {
        changes.append(ViewChange{DocumentChangeType::added, docs[i], -1, static_cast<int>(i)});
    }
    return changes;
}

QList<ViewChange> computeChanges(const QList<StoredDocument>& oldDocs,
                                 const QList<StoredDocument>& newDocs, const DocumentOrder& order) {
    QHash<QString, qsizetype> oldIndex;
    oldIndex.reserve(oldDocs.size());
    for (qsizetype i = 0; i < oldDocs.size(); ++i) {
        oldIndex.insert(oldDocs[i].path.toString(), i);
    }
    QHash<QString, qsizetype> newIndex;
    newIndex.reserve(newDocs.size());
    for (qsizetype i = 0; i < newDocs.size(); ++i) {
        newIndex.insert(newDocs[i].path.toString(), i);
    }

    QList<const StoredDocument*> removed;
    QList<const StoredDocument*> added;
    QList<const StoredDocument*> modified;
    // The pointers collected here point into the two parameter lists, which stay unchanged while
    // the tracker is edited.
    for (const StoredDocument& d : oldDocs) {
        if (!newIndex.contains(d.path.toString())) {
            removed.append(&d);
        }
    }
    for (const StoredDocument& d : newDocs) {
        auto it = oldIndex.constFind(d.path.toString());
        if (it == oldIndex.cend()) {
            added.append(&d);
        } else if (!(oldDocs[it.value()].fields == d.fields)) {
            // Only the fields are compared, so a document with just a new version or update time
            // gives no change.
            modified.append(&d);
        }
    }
    QList<ViewChange> changes;
    if (removed.isEmpty() && added.isEmpty() && modified.isEmpty()) {
        return changes;
    }

    // Replay the changes over the old list to get indexes that apply in sequence.
    QList<StoredDocument> tracker = oldDocs;
    // Finds the place of a document in the tracker, or the place where it belongs. The tracker
    // must be sorted on every call.
    auto indexOf = [&](const StoredDocument& d) -> qsizetype {
        auto it = std::lower_bound(tracker.begin(), tracker.end(), d, order);
        // Equal order means the same document: the path is the last tie-breaker.
        return it - tracker.begin();
    };
    // From [A, C] to [B, C]: A is removed at 0, then B is added at 0, because the tracker is down
    // to [C] by then.
    for (const StoredDocument* d : removed) {
        const qsizetype i = indexOf(*d);
        tracker.removeAt(i);
        changes.append(ViewChange{DocumentChangeType::removed, *d, static_cast<int>(i), -1});
    }
    for (const StoredDocument* d : added) {
        const qsizetype i = indexOf(*d);
        tracker.insert(i, *d);
        changes.append(ViewChange{DocumentChangeType::added, *d, -1, static_cast<int>(i)});
    }
    for (const StoredDocument* d : modified) {
        // The old version sits where the old order put it.
        const StoredDocument& before = oldDocs[oldIndex.value(d->path.toString())];
        const qsizetype from = indexOf(before);
        tracker.removeAt(from);
        // Searched after the removal, so the index refers to the shortened list: when A moves to
        // the end of [A, B, C], it goes from 0 to 2.
        const qsizetype to = indexOf(*d);
        tracker.insert(to, *d);
        changes.append(ViewChange{DocumentChangeType::modified, *d, static_cast<int>(from),
                                  static_cast<int>(to)});
    }
    return changes;
}

} // namespace velmora::docstore::engine
