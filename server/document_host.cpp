/*
 * Runs reads, queries and commits against the storage and keeps a live view for each listener in
 * step with them. A commit is stored first; the written documents are then read back, noted in a
 * bounded history and passed to the views the index picks, whose differences become deliveries.
 * The same history tells listen() whether a resuming client's copy is still current. The head
 * sequence, the history and its base move together and describe the last commit this host has
 * taken in.
 */
#include "server/document_host.h"

#include "platform/common/check.h"
#include "platform/common/clock.h"
#include "platform/docstore/engine/view_differ.h"
#include "platform/docstore/engine/write_applier.h"
#include "platform/remote/wire_codec.h"

#include <algorithm>

namespace velmora::server {

using docstore::ListenTarget;
using docstore::ResourcePath;
using docstore::StoredDocument;
using docstore::StoreError;
using docstore::StoreErrorCode;
using docstore::Write;

using docstore::engine::DocumentState;
using docstore::engine::LiveView;

// The view owns the target. The index is filled and emptied with that same target, so an entry is
// removed under exactly what it was added with.
struct DocumentHost::Listener {
    Listener(quint64 listenerKey, ListenTarget target, DocumentFilter documentFilter)
        : key(listenerKey)
        , view(std::move(target))
        , filter(std::move(documentFilter)) {}

    quint64 key = 0;
    LiveView view;
    DocumentFilter filter;
};

DocumentHost::DocumentHost(std::unique_ptr<ServerStorage> storage)
    : m_storage(std::move(storage)) {
    m_head = m_storage->lastSequence();
    // The history starts empty at the stored head. Earlier commits cannot be looked up, so
    // touchedSince() reports any older sequence as touched.
    m_recentBase = m_head;
}

DocumentHost::~DocumentHost() = default;

std::optional<StoredDocument> DocumentHost::getDocument(const ResourcePath& path) {
    if (!path.isDocument()) {
        throw StoreError(StoreErrorCode::invalidArgument,
                         QStringLiteral("Invalid document path \"%1\".").arg(path.toString()));
    }
    return m_storage->getDocument(path);
}

QList<StoredDocument> DocumentHost::runQuery(const docstore::QuerySpec& query,
                                             const DocumentFilter& filter) {
    docstore::engine::validateQuery(query);
    QList<StoredDocument> candidates = m_storage->candidates(query);
    // An empty filter means no narrowing; calling an empty std::function would throw. Filtering
    // comes first so that refused documents use up no room: with limit 2 and candidates A, B, C of
    // which B is refused, the result is A and C.
    if (filter) {
        candidates.removeIf([&](const StoredDocument& d) { return !filter(d); });
    }
    return docstore::engine::applyQuery(query, std::move(candidates));
}

WritePreview DocumentHost::preview(const QList<Write>& writes) {
    // Checked outside the try block below, so a malformed write is thrown to the caller and does
    // not end up in the preview's failure.
    for (const Write& w : writes) {
        docstore::engine::validateWrite(w);
    }
    WritePreview out;
    const docstore::Timestamp now = docstore::Timestamp::fromDateTime(Clock::instance().now());
    docstore::engine::WriteBatch batch(
        [this](const ResourcePath& path) { return m_storage->getDocument(path); }, std::nullopt,
        now);
    // All paths are named before anything is applied, so the effects also cover documents whose
    // write was not reached when an earlier one failed.
    for (const Write& w : writes) {
        batch.name(w.path);
    }
    try {
        batch.apply(writes);
    } catch (const StoreError& error) {
        // Kept and not thrown, so the caller still gets the effects and can judge access before it
        // reports this error.
        out.failure = error;
    }
    auto fields = [](const std::optional<StoredDocument>& d) {
        return d ? std::optional(d->fields) : std::nullopt;
    };
    for (const ResourcePath& path : batch.named()) {
        out.effects.append(
            WriteEffect{path, fields(batch.before(path)), fields(batch.after(path))});
    }
    return out;
}

HostCommit DocumentHost::commit(const QList<Write>& writes,
                                const std::optional<docstore::CommitIdentity>& identity) {
    HostCommit out;
    out.result = m_storage->commit(writes, identity);
    // Sequence 0 or a repeated commit brings nothing new for the views, so the head and the
    // history stay as they are and no delivery is made.
    if (out.result.sequence == 0 || out.result.repeated) {
        return out;
    }
    // Commit sequence numbers only grow.
    VELMORA_CHECK(out.result.sequence > m_head, );
    QList<ResourcePath> paths;
    QList<DocumentState> states;
    for (const Write& w : writes) {
        // A verify write wakes no listener. A document written twice is read once, since only its
        // state after the whole commit counts: writes to a, b, a give the paths a, b.
        if (w.kind == Write::Kind::verify || out.documents.contains(w.path.toString())) {
            continue;
        }
        std::optional<StoredDocument> stored = m_storage->getDocument(w.path);
        out.documents.insert(w.path.toString(), stored);
        paths.append(w.path);
        states.append(DocumentState{w.path, std::move(stored)});
    }
    // With the head at 10, sequence 11 follows directly and is recorded. Sequence 13 means that
    // the paths of 11 and 12 are unknown, so the history restarts with base 13 and a client
    // resuming from 12 gets the full view.
    if (out.result.sequence != m_head + 1) {
        // Someone else committed to the storage meanwhile: the recent history has a hole.
        m_recent.clear();
        m_recentBase = out.result.sequence;
    } else {
        m_recent.push_back(RecentCommit{out.result.sequence, paths});
        while (m_recent.size() > kRecentCommits) {
            // The base becomes the sequence just dropped, since the history still covers
            // everything after it. Dropping commit 1 leaves a client at 1 answerable and a client
            // at 0 not.
            m_recentBase = m_recent.front().sequence;
            m_recent.pop_front();
        }
    }
    m_head = out.result.sequence;

    // The index only narrows down which listeners to look at; update() decides whether a view
    // really changed and yields nothing otherwise.
    for (quint64 key : m_index.affectedBy(paths)) {
        auto it = m_listeners.find(key);
        if (it == m_listeners.end()) {
            continue;
        }
        if (auto delivery = update(*it->second, &states)) {
            out.deliveries.append(std::move(*delivery));
        }
    }
    return out;
}

QList<StoredDocument> DocumentHost::evaluate(const Listener& listener) {
    const ListenTarget& target = listener.view.target();
    if (target.kind == ListenTarget::Kind::document) {
        auto d = m_storage->getDocument(target.documentPath);
        // A document the filter refuses gives the same empty result as one that does not exist.
        if (!d || (listener.filter && !listener.filter(*d))) {
            return {};
        }
        return {*d};
    }
    return runQuery(target.query, listener.filter);
}

bool DocumentHost::touchedSince(const ListenTarget& target, qint64 sequence) const {
    // Equality is fine here: the history holds every commit after the base, which is all that a
    // client standing exactly at the base has missed.
    if (sequence < m_recentBase) {
        return true; // too old to tell
    }
    for (const RecentCommit& c : m_recent) {
        // The client's copy already contains this commit.
        if (c.sequence <= sequence) {
            continue;
        }
        for (const ResourcePath& p : c.paths) {
            if (target.kind == ListenTarget::Kind::document
                    ? p == target.documentPath
                    : docstore::engine::inScope(target.query, p)) {
                return true;
            }
        }
    }
    return false;
}

DocumentHost::Opened DocumentHost::listen(quint64 key, ListenTarget target, DocumentFilter filter,
                                          std::optional<qint64> resumeFrom) {
    if (target.kind == ListenTarget::Kind::query) {
        docstore::engine::validateQuery(target.query);
    } else if (!target.documentPath.isDocument()) {
        throw StoreError(
            StoreErrorCode::invalidArgument,
            QStringLiteral("Invalid document path \"%1\".").arg(target.documentPath.toString()));
    }
    // Comes after validation, so an invalid target leaves a listener already running under this
    // key untouched.
    unlisten(key);
    auto l = std::make_unique<Listener>(key, std::move(target), std::move(filter));
    // The view is read even for a resuming client, because later commits are compared against it.
    l->view.replace(evaluate(*l));

    Opened opened;
    opened.sequence = m_head;
    // With the head at 20: no resume point is initial; 25 is ahead of this storage, so reset; 18
    // is unchanged if no commit after 18 touched the target, and full otherwise. Only unchanged
    // goes out without documents.
    if (!resumeFrom) {
        opened.mode = remote::wire::mode::kInitial;
    } else if (*resumeFrom > m_head) {
        opened.mode = remote::wire::mode::kReset;
    } else if (!touchedSince(l->view.target(), *resumeFrom)) {
        opened.mode = remote::wire::mode::kUnchanged;
    } else {
        opened.mode = remote::wire::mode::kFull;
    }
    if (opened.mode != remote::wire::mode::kUnchanged) {
        opened.documents = l->view.documents();
    }
    // The parameter was moved into the view, so the target is taken from there, and before the
    // listener itself is moved into the map.
    m_index.add(key, l->view.target());
    m_listeners.emplace(key, std::move(l));
    return opened;
}

void DocumentHost::unlisten(quint64 key) {
    auto it = m_listeners.find(key);
    if (it == m_listeners.end()) {
        return;
    }
    // Must precede the erase, which destroys the target used here.
    m_index.remove(key, it->second->view.target());
    m_listeners.erase(it);
}

// The pointer refers into the listener and is valid only until that listener is removed.
const ListenTarget* DocumentHost::target(quint64 key) const {
    auto it = m_listeners.find(key);
    return it == m_listeners.end() ? nullptr : &it->second->view.target();
}

std::optional<ListenerDelivery> DocumentHost::refresh(quint64 key) {
    auto it = m_listeners.find(key);
    if (it == m_listeners.end()) {
        return std::nullopt;
    }
    return update(*it->second, nullptr);
}

std::optional<ListenerDelivery> DocumentHost::update(Listener& l,
                                                     const QList<DocumentState>* changed) {
    LiveView::Update update;
    if (changed) {
        update = l.view.apply(*changed, l.filter);
    }
    // The written documents alone may not settle the new view. In that case, and on a refresh, the
    // view is read again from storage and compared with what it held.
    if (!changed || update.outcome == LiveView::Outcome::needsRead) {
        update = l.view.replace(evaluate(l));
    }
    if (update.outcome != LiveView::Outcome::changed) {
        return std::nullopt;
    }
    ListenerDelivery delivery;
    delivery.key = l.key;
    // A document view holds at most one document, so the change is built from the view itself. An
    // empty view is reported as deleted, whether the document is missing or refused by the filter.
    if (l.view.isDocument()) {
        ListenerChange change;
        change.path = l.view.target().documentPath;
        change.inView = !l.view.documents().isEmpty();
        if (change.inView) {
            change.document = l.view.documents().first();
        }
        change.deleted = !change.inView;
        delivery.changes.append(std::move(change));
        return delivery;
    }
    for (const docstore::ViewChange& c : update.changes) {
        ListenerChange change;
        change.path = c.document.path;
        if (c.type == docstore::DocumentChangeType::removed) {
            // On a refresh there is no commit to consult, so the change carries just the path,
            // with deleted left false.
            change.inView = false;
            // What this commit did to it, when it wrote it.
            if (changed) {
                for (const DocumentState& s : *changed) {
                    if (s.path == change.path) {
                        change.document = s.document;
                        change.deleted = !s.document.has_value();
                    }
                }
            }
        } else {
            change.inView = true;
            change.document = c.document;
        }
        delivery.changes.append(std::move(change));
    }
    return delivery;
}

} // namespace velmora::server
