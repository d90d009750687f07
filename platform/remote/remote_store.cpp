/*
 * Serves reads, commits and live views from the server, and lays this client's unanswered writes
 * over the views where their outcome can be judged locally. Frames enter through onFrame, change a
 * listener's server view, the cache or a pending batch, and lead to refreshListeners, which
 * computes and delivers snapshots. A commit stays in m_pending until a commit event acknowledges
 * it or an error answer refuses it, and is sent again after a lost connection. The server views
 * and the cache hold just what the server reported. Callbacks may call back into the store, so
 * state is settled before they run.
 */
#include "platform/remote/remote_store.h"

#include "platform/common/app_error.h"
#include "platform/common/check.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/engine/query_engine.h"
#include "platform/docstore/engine/view_differ.h"
#include "platform/docstore/engine/write_applier.h"
#include "platform/remote/wire_codec.h"
#include "platform/remote/wire_requests.h"

#include <QSet>

#include <algorithm>

namespace velmora::remote {

using docstore::ListenerId;
using docstore::ListenTarget;
using docstore::ResourcePath;
using docstore::StoredDocument;
using docstore::StoreError;
using docstore::StoreErrorCode;
using docstore::Write;

namespace {

constexpr auto kTag = "RemoteStore";
// Counts entries, including those that record a missing document; the insertion that makes 50001
// triggers the trim.
constexpr qsizetype kCacheLimit = 50000;

StoreError errorFrom(const QCborValue& value) {
    const wire::ErrorInfo error = wire::decodeError(value);
    const QString& code = error.code;
    const QString& message = error.message;
    const auto storeCode = wire::storeErrorCodeFromName(code);
    if (storeCode) {
        return StoreError(*storeCode, message);
    }
    if (code == QLatin1String("too-many-requests")) {
        return StoreError(StoreErrorCode::unavailable, message);
    }
    // Codes without a store equivalent end here, so an unfamiliar refusal counts as a refusal and
    // not as a lost connection.
    return StoreError(StoreErrorCode::permissionDenied, message);
}

StoreError unreachable() {
    return StoreError(StoreErrorCode::unavailable,
                      QStringLiteral("The server cannot be reached; no copy of this data is kept "
                                     "on this device."));
}

// Compares paths and fields in order and ignores versions: a document that goes from version 4 to
// 5 with equal fields counts as unchanged.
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

// One live view. The server's state and what the caller last got are kept apart, so a refused
// write is undone by computing the view again from the server's state.
struct RemoteStore::Listener {
    Listener(ListenerId listenerId, const ListenTarget& listenTarget)
        : id(listenerId)
        , target(listenTarget)
        , server(listenTarget) {}

    ListenerId id = 0;
    ListenTarget target;
    docstore::ViewCallback onSnapshot;
    docstore::ErrorCallback onError;
    // Until this is set nothing is delivered, so pending writes alone do not produce a snapshot.
    // It survives a lost connection and lets the next sendListen offer a resume point.
    bool serverKnown = false;          // a view from the server arrived at least once
    bool delivered = false;            // the first snapshot went to the caller
    // Set when the listen frame is sent, before its answer arrives; onLost clears it.
    bool active = false;               // registered on the current connection
    bool dirty = false;                // to recompute once deferred deliveries resume
    docstore::engine::LiveView server; // the view as the server last reported it
    QList<StoredDocument> visible;     // what the caller last got
    bool visiblePending = false;

    bool isDocument() const { return server.isDocument(); }
    bool covers(const ResourcePath& path) const { return server.covers(path); }
};

// Shared by m_pending, by m_sent while a request is under way, and by the coroutine waiting in
// queueCommit, which reads the outcome after the other two have dropped the batch.
struct RemoteStore::PendingBatch {
    quint64 id = 0;
    // Stays the same when the batch is sent again, whereas requestId is new for each send.
    QString commitId;
    QList<Write> writes;
    // True when the writes are shown in local views before the answer; decided once, when the
    // batch is queued.
    bool compensated = false;
    bool maybeApplied = false; // sent on a connection that was lost before the answer
    docstore::Timestamp localTime;
    // -1 means not sent on the current connection, which is what onReady looks for.
    qint64 requestId = -1;
    std::shared_ptr<Completion> completion = std::make_shared<Completion>();
    // Either result or error is set before completion finishes, because queueCommit reads them on
    // waking.
    std::optional<docstore::CommitResult> result;
    std::optional<StoreError> error;
};

RemoteStore::RemoteStore(std::shared_ptr<RemoteConnection> connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection)) {
    m_graceTimer.setSingleShot(true);
    m_graceTimer.setInterval(kListenerGrace);
    connect(&m_graceTimer, &QTimer::timeout, this, &RemoteStore::onGraceExpired);
    connect(m_connection.get(), &RemoteConnection::ready, this, &RemoteStore::onReady);
    connect(m_connection.get(), &RemoteConnection::lost, this, &RemoteStore::onLost);
    connect(m_connection.get(), &RemoteConnection::frameReceived, this, &RemoteStore::onFrame);
    // Opened after the signals are connected, so a ready that follows is not missed. A shared
    // connection may be ready already and its signal long gone, hence the queued onReady below. It
    // checks the state again because the connection can drop before the event loop gets there.
    m_connection->open();
    if (m_connection->isReady()) {
        QTimer::singleShot(0, this, [this] {
            if (m_connection->isReady()) {
                onReady();
            }
        });
    }
}

RemoteStore::~RemoteStore() {
    // Cut the signals first, so no frame or loss is handled while the store is taken apart. The
    // batches move to a local list because finish() wakes the waiting commits, and the loop should
    // not depend on a member by then.
    m_connection->disconnect(this);
    auto pending = std::exchange(m_pending, {});
    m_sent.clear();
    for (const auto& batch : pending) {
        batch->error = StoreError(StoreErrorCode::cancelled,
                                  QStringLiteral("The document store was closed before the write "
                                                 "reached the server."));
        batch->completion->finish();
    }
}

// ---- connection events ----

void RemoteStore::onReady() {
    // This can run twice for one connection, by the signal and by the constructor's timer; the
    // checks on active and requestId keep anything from being sent twice. Batches go out in the
    // order they were queued.
    m_graceTimer.stop();
    for (auto& [id, l] : m_listeners) {
        if (!l->active) {
            sendListen(*l);
        }
    }
    for (const auto& batch : m_pending) {
        if (batch->requestId < 0) {
            sendCommit(batch);
        }
    }
}

void RemoteStore::onLost() {
    for (auto& [id, l] : m_listeners) {
        l->active = false;
    }
    // Request ids of the lost connection will get no answer, so this table and m_sent are emptied;
    // the ids used after reconnecting are new.
    m_listenRequests.clear();
    for (const auto& batch : m_pending) {
        // The server may have applied this batch before the connection broke. The flag stays set
        // through the resend and holds deliveries back until the answer. A batch that was not yet
        // sent keeps it false.
        if (batch->requestId >= 0) {
            batch->maybeApplied = true;
            batch->requestId = -1;
        }
    }
    m_sent.clear();
    // A running timer is left alone, so repeated losses with no ready in between do not extend the
    // grace time.
    if (!m_listeners.empty() && !m_graceTimer.isActive()) {
        m_graceTimer.start();
    }
}

void RemoteStore::onGraceExpired() {
    if (m_connection->isReady()) {
        return;
    }
    // The ids are collected first because fail() erases from m_listeners, and the error handlers
    // it calls may add listeners.
    std::vector<ListenerId> ids;
    for (auto& [id, l] : m_listeners) {
        if (!l->active) {
            ids.push_back(id);
        }
    }
    for (ListenerId id : ids) {
        fail(id, StoreError(StoreErrorCode::unavailable,
                            QStringLiteral("The connection to the server was lost.")));
    }
}

void RemoteStore::sendListen(Listener& l) {
    const qint64 requestId = m_connection->nextRequestId();
    wire::ListenRequest request{static_cast<qint64>(l.id), l.target, std::nullopt};
    // A listener that already has a server view offers the highest sequence seen as its resume
    // point; the answer may then be "unchanged" and the view is kept. A new listener has nothing
    // to build on and sends none.
    if (l.serverKnown) {
        request.resumeFrom = m_sequence;
    }
    QCborMap frame = wire::encodeListenRequest(request);
    frame.insert(wire::member::kId, requestId);
    if (m_connection->send(frame)) {
        m_listenRequests.insert(requestId, l.id);
        l.active = true;
    }
}

void RemoteStore::sendCommit(const std::shared_ptr<PendingBatch>& batch) {
    const qint64 requestId = m_connection->nextRequestId();
    QCborMap frame = wire::encodeCommitRequest(wire::CommitRequest{batch->commitId, batch->writes});
    frame.insert(wire::member::kId, requestId);
    // A frame that could not be sent leaves requestId at -1, so the next onReady picks the batch
    // up. In sendListen, active stays false for the same reason.
    if (m_connection->send(frame)) {
        batch->requestId = requestId;
        m_sent.insert(requestId, batch);
    }
}

void RemoteStore::onFrame(const QCborMap& frame) {
    // Decoding errors stop here instead of leaving a slot; the frame is logged and dropped, and
    // later frames are still handled.
    try {
        // Replies are matched by request id, and ids in neither table, such as those of unlisten
        // frames, are ignored. Success of a commit comes as a commit event, so a reply that
        // matches m_sent is handled as a refusal.
        if (frame.contains(wire::member::kReplyTo)) {
            const qint64 requestId = frame.value(wire::member::kReplyTo).toInteger();
            if (auto it = m_listenRequests.find(requestId); it != m_listenRequests.end()) {
                const ListenerId id = it.value();
                // Erased before the answer is handled, since handling it can run callbacks that
                // start new listens and change this table.
                m_listenRequests.erase(it);
                onListenAnswer(id, frame);
            } else if (auto sent = m_sent.find(requestId); sent != m_sent.end()) {
                const auto batch = sent.value();
                m_sent.erase(sent);
                onCommitRefused(batch, frame);
            }
            return;
        }
        const QString event = wire::text(frame, wire::member::kEvent);
        if (event == QLatin1String(wire::ev::kCommit)) {
            onCommitEvent(frame);
        } else if (event == QLatin1String(wire::ev::kListenError)) {
            const ListenerId id =
                static_cast<ListenerId>(wire::integer(frame, wire::member::kListenerId));
            fail(id, errorFrom(frame.value(wire::member::kError)));
        }
    } catch (const std::exception& error) {
        debugLog(QString::fromLatin1(kTag),
                 QStringLiteral("A frame from the server could not be used: %1")
                     .arg(errorMessage(error)));
    }
}

void RemoteStore::onListenAnswer(ListenerId id, const QCborMap& frame) {
    // The caller may have unlistened while the answer was on its way.
    auto it = m_listeners.find(id);
    if (it == m_listeners.end()) {
        return;
    }
    Listener& l = *it->second;
    if (frame.contains(wire::member::kError)) {
        fail(id, errorFrom(frame.value(wire::member::kError)));
        return;
    }
    wire::ListenReply answer = wire::decodeListenReply(frame);
    m_sequence = std::max(m_sequence, answer.sequence);
    // "unchanged" keeps the view held from before; the other modes replace it as a whole.
    if (answer.mode != wire::ListenMode::unchanged) {
        QList<StoredDocument> docs = std::move(answer.documents);
        for (const StoredDocument& d : docs) {
            remember(d);
        }
        // Recorded so that a later read from the cache can tell a missing document from one never
        // asked about.
        if (l.isDocument() && docs.isEmpty()) {
            rememberMissing(l.target.documentPath);
        }
        l.server.replace(std::move(docs));
    }
    l.serverKnown = true;
    refreshListeners({id});
}

void RemoteStore::applyServerChanges(Listener& l, const QList<wire::ViewChange>& changes) {
    for (const wire::ViewChange& change : changes) {
        // A change with neither a document nor the gone mark says nothing about the document's
        // content, so its cached copy is left alone and only the view is adjusted.
        if (change.document) {
            remember(*change.document);
        } else if (change.gone) {
            rememberMissing(change.path);
        }
        l.server.place(change.path, change.document, change.inView);
    }
}

void RemoteStore::onCommitEvent(const QCborMap& frame) {
    const wire::CommitEvent event = wire::decodeCommitEvent(frame);
    QList<ListenerId> affected;
    for (const wire::ListenerSnapshot& snapshot : event.snapshots) {
        const ListenerId id = static_cast<ListenerId>(snapshot.listenerId);
        auto it = m_listeners.find(id);
        // Changes for a listener that has gone, or is not registered on this connection, are
        // dropped.
        if (it == m_listeners.end() || !it->second->active) {
            continue;
        }
        applyServerChanges(*it->second, snapshot.changes);
        affected.append(id);
    }
    m_sequence = std::max(m_sequence, event.sequence);
    std::shared_ptr<PendingBatch> acknowledged;
    if (event.acknowledges) {
        // The event names the request id it settles: with request 12 in m_sent, acknowledges 12
        // ends that batch, while an id not found there just updates views. The server's changes
        // are already in place and the batch leaves m_pending before the refresh, so a written
        // document passes from the local to the server's version in one computation, without
        // showing twice or vanishing in between.
        auto sent = m_sent.find(*event.acknowledges);
        if (sent != m_sent.end()) {
            acknowledged = sent.value();
            m_sent.erase(sent);
            acknowledged->result = docstore::CommitResult{event.sequence, event.time};
            m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), acknowledged),
                            m_pending.end());
        }
    }
    if (acknowledged) {
        // Refreshed before finish(), so that views are up to date when the waiting commit resumes,
        // unless another batch still holds deliveries back.
        refreshListenersTouchedBy(*acknowledged, affected);
        finish(acknowledged);
    } else {
        refreshListeners(affected);
    }
}

void RemoteStore::onCommitRefused(const std::shared_ptr<PendingBatch>& batch,
                                  const QCborMap& frame) {
    batch->error = errorFrom(frame.value(wire::member::kError));
    // Removing the batch is the whole rollback: views are computed from the server's state plus
    // m_pending, so the refresh below shows them without its writes.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), batch), m_pending.end());
    refreshListenersTouchedBy(*batch);
    finish(batch);
}

void RemoteStore::finish(const std::shared_ptr<PendingBatch>& batch) {
    batch->completion->finish();
}

// ---- the cache ----

void RemoteStore::remember(const StoredDocument& document) {
    // Only documents reported by the server are stored here. Pending writes are laid over them
    // when reading, so a refused write leaves nothing to clean up.
    m_cache.insert(document.path.toString(), document);
    trimCache();
}

void RemoteStore::rememberMissing(const ResourcePath& path) {
    // An entry holding nullopt means the server reported no such document; no entry at all means
    // nothing is known.
    m_cache.insert(path.toString(), std::nullopt);
    trimCache();
}

void RemoteStore::trimCache() {
    if (m_cache.size() <= kCacheLimit) {
        return;
    }
    // Keep what the listeners show; forget the rest.
    QHash<QString, std::optional<StoredDocument>> kept;
    // Taken from the server views and not the visible ones, which keeps pending writes out of the
    // cache. Entries for missing documents are forgotten too.
    for (const auto& [id, l] : m_listeners) {
        for (const StoredDocument& d : l->server.documents()) {
            kept.insert(d.path.toString(), d);
        }
    }
    m_cache = std::move(kept);
}

bool RemoteStore::isKnown(const QString& path) const {
    if (m_cache.contains(path)) {
        return true;
    }
    // A path written by a batch that is shown locally is known as well, even without a cache
    // entry.
    for (const auto& batch : m_pending) {
        if (!batch->compensated) {
            continue;
        }
        for (const Write& w : batch->writes) {
            if (w.path.toString() == path) {
                return true;
            }
        }
    }
    return false;
}

// Decides whether a batch can be shown before the server answers. The writes are walked in order,
// tracking what earlier ones leave behind: set a, then update a passes even if a is unknown;
// remove a, then update a fails, as does an update of a path nothing is known about.
bool RemoteStore::canCompensate(const QList<Write>& writes) const {
    QHash<QString, bool> exists; // decided within this batch: path -> exists afterwards
    for (const Write& w : writes) {
        if (w.expectedVersion || w.kind == Write::Kind::verify) {
            return false; // a transaction: only the server can tell
        }
        const QString path = w.path.toString();
        if (w.kind == Write::Kind::set || w.kind == Write::Kind::remove) {
            exists.insert(path, w.kind == Write::Kind::set);
            continue;
        }
        bool present = false;
        if (auto it = exists.constFind(path); it != exists.cend()) {
            present = it.value();
        } else if (!isKnown(path)) {
            return false;
        } else {
            // Batches queued earlier count too: an update passes when the document exists only
            // through a pending set.
            bool touched = false;
            present = withPendingWrites(w.path, cachedDocument(w.path), &touched).has_value();
            Q_UNUSED(touched);
        }
        if (w.kind == Write::Kind::update && !present) {
            return false; // the server will refuse it (not found)
        }
        exists.insert(path, true);
    }
    return true;
}

// Returns nullopt both for a document recorded as missing and for a path without an entry;
// isKnown() tells the two apart.
std::optional<StoredDocument> RemoteStore::cachedDocument(const ResourcePath& path) const {
    auto it = m_cache.constFind(path.toString());
    return it == m_cache.cend() ? std::nullopt : it.value();
}

// Applies the pending writes for one path in queue order, each to the result of the one before,
// skipping batches that are not shown locally. touched reports that a write was aimed at the path,
// even if it could not be applied.
std::optional<StoredDocument> RemoteStore::withPendingWrites(const ResourcePath& path,
                                                             std::optional<StoredDocument> base,
                                                             bool* touched) const {
    *touched = false;
    std::optional<StoredDocument> state = std::move(base);
    for (const auto& batch : m_pending) {
        if (!batch->compensated) {
            continue;
        }
        for (const Write& w : batch->writes) {
            if (!(w.path == path)) {
                continue;
            }
            *touched = true;
            try {
                // The real version comes with the server's answer; until then the document's
                // current version is passed on, or 0 when there is no document.
                state = docstore::engine::applyWriteToDocument(state, w, state ? state->version : 0,
                                                               batch->localTime);
            } catch (const StoreError&) {
                // The server will refuse this write; show the document as it is.
            }
        }
    }
    return state;
}

bool RemoteStore::touches(const Listener& l, const PendingBatch& batch) const {
    for (const Write& w : batch.writes) {
        if (l.covers(w.path)) {
            return true;
        }
    }
    return false;
}

// After a reconnect the server's views may already contain such a batch while it is still in
// m_pending, and laying it over them would apply it again. One such batch holds back all
// listeners, including those it does not touch.
bool RemoteStore::deferringDeliveries() const {
    return std::any_of(m_pending.begin(), m_pending.end(),
                       [](const auto& batch) { return batch->maybeApplied; });
}

// Computes what the caller should see: the server's view with the local writes laid over it. For a
// document, pending is set by any write to it; for a query, only when a written document is in the
// result. Removing b from a view of a and b can thus deliver a alone with pending false.
QList<StoredDocument> RemoteStore::visibleView(const Listener& l, bool* pending) const {
    *pending = false;
    // Every document this client's unacknowledged writes change, as they would leave it.
    QSet<QString> touchedPaths;
    QList<docstore::engine::DocumentState> written;
    const QList<StoredDocument>& serverView = l.server.documents();
    for (const auto& batch : m_pending) {
        if (!batch->compensated) {
            continue;
        }
        for (const Write& w : batch->writes) {
            // withPendingWrites already folds in the other pending writes to the same path, so
            // each path is worked out once: two batches updating one document give one entry.
            if (!l.covers(w.path) || touchedPaths.contains(w.path.toString())) {
                continue;
            }
            touchedPaths.insert(w.path.toString());
            std::optional<StoredDocument> base;
            auto inView = std::find_if(serverView.cbegin(), serverView.cend(),
                                       [&](const StoredDocument& d) { return d.path == w.path; });
            // The server's copy in this view is the preferred base. A query falls back to the
            // cache, because a write can bring in a document that was outside the view. For a
            // document listener, absence from the view means that the document does not exist.
            if (inView != serverView.cend()) {
                base = *inView;
            } else if (!l.isDocument()) {
                base = cachedDocument(w.path);
            }
            bool touched = false;
            written.append(docstore::engine::DocumentState{
                w.path, withPendingWrites(w.path, std::move(base), &touched)});
        }
    }
    if (written.isEmpty()) {
        return serverView;
    }
    std::optional<QList<StoredDocument>> view = l.server.withWrites(written);
    if (!view) {
        // A full limited view lost a member: only the server knows what moves up.
        return serverView;
    }
    *pending =
        l.isDocument() || std::any_of(view->cbegin(), view->cend(), [&](const StoredDocument& d) {
            return touchedPaths.contains(d.path.toString());
        });
    return *view;
}

void RemoteStore::refreshListenersTouchedBy(const PendingBatch& batch, QList<ListenerId> also) {
    // A batch neither shown locally nor possibly applied has changed no view by itself, so only
    // the listeners in also are refreshed. After a maybeApplied batch every listener is due, as
    // deliveries were held back for all of them.
    if (batch.compensated || batch.maybeApplied) {
        for (const auto& [id, l] : m_listeners) {
            if ((batch.maybeApplied || touches(*l, batch)) && !also.contains(id)) {
                also.append(id);
            }
        }
    }
    refreshListeners(also);
}

void RemoteStore::refreshListeners(const QList<ListenerId>& requested) {
    QList<ListenerId> ids = requested;
    if (deferringDeliveries()) {
        // A batch that may already be applied on the server is on its way again: hold the
        // views until its answer, so it never shows twice.
        for (ListenerId id : ids) {
            if (auto it = m_listeners.find(id); it != m_listeners.end()) {
                it->second->dirty = true;
            }
        }
        return;
    }
    // Listeners marked while deliveries were held back join the first refresh that is let through,
    // requested or not.
    for (const auto& [id, l] : m_listeners) {
        if (l->dirty && !ids.contains(id)) {
            ids.append(id);
        }
    }
    struct Delivery {
        ListenerId id;
        docstore::ViewSnapshot snapshot;
    };
    // All snapshots are computed before the first callback runs. A callback may listen, unlisten
    // or commit and so change the listeners and batches, which is why each listener is looked up
    // again by id before its call.
    QList<Delivery> deliveries;
    for (ListenerId id : ids) {
        auto it = m_listeners.find(id);
        if (it == m_listeners.end()) {
            continue;
        }
        Listener& l = *it->second;
        l.dirty = false;
        // Without a first view from the server there is nothing to show; its listen answer will
        // request the refresh again.
        if (!l.serverKnown) {
            continue;
        }
        bool pending = false;
        QList<StoredDocument> next = visibleView(l, &pending);
        docstore::ViewSnapshot snapshot;
        snapshot.hasPendingWrites = pending;
        // The first snapshot goes out even when it is empty, so the caller learns that there is
        // nothing and does not keep waiting.
        if (!l.delivered) {
            if (!l.isDocument()) {
                snapshot.changes = docstore::engine::initialChanges(next);
            }
        } else if (l.isDocument()) {
            // When the server confirms a local write with equal fields, the caller gets no second
            // snapshot; just the stored copy and its pending flag move on.
            if (sameDocuments(l.visible, next)) {
                l.visible = std::move(next);
                l.visiblePending = pending;
                continue;
            }
        } else {
            snapshot.changes = docstore::engine::computeChanges(l.visible, next, l.server.order());
            if (snapshot.changes.isEmpty()) {
                l.visible = std::move(next);
                l.visiblePending = pending;
                continue; // nothing but metadata changed
            }
        }
        l.delivered = true;
        l.visible = next;
        l.visiblePending = pending;
        snapshot.documents = std::move(next);
        deliveries.append(Delivery{id, std::move(snapshot)});
    }
    const auto scope = m_callbacks.enter();
    for (const Delivery& d : deliveries) {
        auto it = m_listeners.find(d.id);
        if (it == m_listeners.end() || !it->second->onSnapshot) {
            continue;
        }
        // A callback that throws must not keep the remaining listeners from their snapshots.
        try {
            it->second->onSnapshot(d.snapshot);
        } catch (const std::exception& error) {
            debugLog(QString::fromLatin1(kTag),
                     QStringLiteral("A snapshot listener failed: %1").arg(errorMessage(error)));
        }
    }
}

void RemoteStore::fail(ListenerId id, const StoreError& error) {
    auto it = m_listeners.find(id);
    if (it == m_listeners.end()) {
        return;
    }
    // Copied first, because unlisten() gives the listener away. The handler runs after the
    // removal, so it can listen again, and a later unlisten() with the old id does nothing.
    docstore::ErrorCallback onError = it->second->onError;
    unlisten(id);
    if (onError) {
        const auto scope = m_callbacks.enter();
        try {
            onError(error);
        } catch (const std::exception& e) {
            debugLog(QString::fromLatin1(kTag),
                     QStringLiteral("A listener's error handler failed: %1").arg(errorMessage(e)));
        }
    }
}

// ---- Store ----

QCoro::Task<std::optional<QCborMap>> RemoteStore::serverRead(QCborMap frame,
                                                             docstore::Source source) {
    // Held by the coroutine itself, so the connection outlives the waits below even if the store
    // does not.
    std::shared_ptr<RemoteConnection> connection = m_connection;
    bool useServer = source != docstore::Source::cache;
    // A cache read does not contact the server. The default source waits a limited time for the
    // connection and may fall back to the cache; other sources send at once and pass every error
    // on.
    if (source == docstore::Source::defaultSource) {
        useServer = co_await connection->waitUntilReady(kConnectWait);
    }
    if (!useServer) {
        co_return std::nullopt;
    }
    std::optional<QCborMap> answer;
    try {
        answer = co_await connection->request(frame, true);
    } catch (const StoreError& error) {
        // For the default source, a connection that fails during the request leaves the answer
        // empty, which tells the caller to use the cache.
        if (source != docstore::Source::defaultSource ||
            error.code() != StoreErrorCode::unavailable) {
            throw;
        }
    }
    // Checked outside the try block, so a refusal by the server reaches the caller even for the
    // default source, also when its code maps to unavailable.
    if (answer && answer->contains(wire::member::kError)) {
        throw errorFrom(answer->value(wire::member::kError));
    }
    co_return answer;
}

QCoro::Task<std::optional<StoredDocument>> RemoteStore::getDocument(ResourcePath path,
                                                                    docstore::Source source) {
    VELMORA_CHECK_THREAD(m_thread);
    if (!path.isDocument()) {
        throw StoreError(StoreErrorCode::invalidArgument,
                         QStringLiteral("Invalid document path \"%1\".").arg(path.toString()));
    }
    QCborMap frame = wire::encodeGetRequest(wire::GetRequest{path});
    const std::optional<QCborMap> answer = co_await serverRead(std::move(frame), source);
    if (answer) {
        wire::GetReply reply = wire::decodeGetReply(*answer);
        if (reply.document) {
            StoredDocument doc = std::move(*reply.document);
            remember(doc);
            co_return doc;
        }
        rememberMissing(path);
        co_return std::nullopt;
    }
    // Returning nullopt here would claim that the document does not exist, although nothing is
    // known about it.
    if (!isKnown(path.toString())) {
        throw unreachable();
    }
    co_return cachedDocument(path);
}

QList<StoredDocument> RemoteStore::cachedQuery(const docstore::QuerySpec& query) const {
    QList<StoredDocument> candidates;
    QSet<QString> seen;
    // Entries for missing documents are visited as well, since a pending set may create the
    // document.
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it) {
        const ResourcePath path = ResourcePath::parse(it.key());
        if (!docstore::engine::inScope(query, path)) {
            continue;
        }
        seen.insert(it.key());
        bool touched = false;
        if (auto d = withPendingWrites(path, it.value(), &touched)) {
            candidates.append(*d);
        }
    }
    // Adds documents that exist only through pending writes and have no cache entry. seen keeps
    // out paths handled above or written more than once.
    for (const auto& batch : m_pending) {
        for (const Write& w : batch->writes) {
            if (batch->compensated && docstore::engine::inScope(query, w.path) &&
                !seen.contains(w.path.toString())) {
                seen.insert(w.path.toString());
                bool touched = false;
                if (auto d = withPendingWrites(w.path, std::nullopt, &touched)) {
                    candidates.append(*d);
                }
            }
        }
    }
    return docstore::engine::applyQuery(query, std::move(candidates));
}

QCoro::Task<QList<StoredDocument>> RemoteStore::runQuery(docstore::QuerySpec query,
                                                         docstore::Source source) {
    VELMORA_CHECK_THREAD(m_thread);
    docstore::engine::validateQuery(query);
    QCborMap frame = wire::encodeQueryRequest(wire::QueryRequest{query});
    const std::optional<QCborMap> answer = co_await serverRead(std::move(frame), source);
    if (answer) {
        QList<StoredDocument> docs = wire::decodeQueryReply(*answer).documents;
        for (const StoredDocument& d : docs) {
            remember(d);
        }
        co_return docs;
    }
    // Evaluated over what this device has seen, so the list may be shorter than the server's.
    co_return cachedQuery(query);
}

// Each call makes its own commit id, so two commits of equal writes remain separate.
QCoro::Task<docstore::CommitResult> RemoteStore::commit(QList<Write> writes) {
    return queueCommit(std::move(writes),
                       docstore::generateDocumentId() + docstore::generateDocumentId());
}

QCoro::Task<docstore::CommitResult> RemoteStore::commitOnce(QList<Write> writes, QString commitId) {
    // This function is not a coroutine, so an empty id throws at the call itself and not when the
    // task is awaited.
    if (commitId.isEmpty()) {
        throw StoreError(StoreErrorCode::invalidArgument, QStringLiteral("Empty commit id."));
    }
    return queueCommit(std::move(writes), std::move(commitId));
}

QCoro::Task<docstore::CommitResult> RemoteStore::queueCommit(QList<Write> writes,
                                                             QString commitId) {
    VELMORA_CHECK_THREAD(m_thread);
    // All writes are checked before anything is queued, so one invalid write leaves no trace of
    // the others.
    for (const Write& w : writes) {
        docstore::engine::validateWrite(w);
    }
    // Nothing to send: answered at once with sequence 0 and the local time, even when offline.
    if (writes.isEmpty()) {
        co_return docstore::CommitResult{
            0, docstore::Timestamp::fromDateTime(Clock::instance().now())};
    }
    auto batch = std::make_shared<PendingBatch>();
    batch->id = m_nextBatchId++;
    batch->commitId = std::move(commitId);
    // Judged before the batch joins m_pending, so that only earlier batches count as existing
    // state. The refresh below has to come after the push, or the new writes would be missing from
    // the views.
    batch->compensated = canCompensate(writes);
    batch->writes = std::move(writes);
    batch->localTime = docstore::Timestamp::fromDateTime(Clock::instance().now());
    m_pending.push_back(batch);
    if (batch->compensated) {
        refreshListenersTouchedBy(*batch);
    }
    if (m_connection->isReady()) {
        sendCommit(batch);
    }
    // No time limit is given, so a commit made offline waits until it is answered or the store is
    // closed. After waking, only the batch is used and no member of the store, as the destructor
    // also wakes commits.
    co_await batch->completion->wait();
    if (batch->error) {
        throw *batch->error;
    }
    co_return *batch->result;
}

ListenerId RemoteStore::listen(ListenTarget target, docstore::ViewCallback onSnapshot,
                               docstore::ErrorCallback onError) {
    VELMORA_CHECK_THREAD(m_thread);
    if (target.kind == ListenTarget::Kind::query) {
        docstore::engine::validateQuery(target.query);
    } else if (!target.documentPath.isDocument()) {
        throw StoreError(
            StoreErrorCode::invalidArgument,
            QStringLiteral("Invalid document path \"%1\".").arg(target.documentPath.toString()));
    }
    auto l = std::make_unique<Listener>(m_nextListenerId++, target);
    l->onSnapshot = std::move(onSnapshot);
    l->onError = std::move(onError);
    const ListenerId id = l->id;
    Listener& ref = *l;
    m_listeners.emplace(id, std::move(l));
    // When offline, onReady sends the listen later. The grace timer makes the listener fail if no
    // connection comes, and one that is already running is not restarted for a newcomer.
    if (m_connection->isReady()) {
        sendListen(ref);
    } else if (!m_graceTimer.isActive()) {
        m_graceTimer.start();
    }
    return id;
}

void RemoteStore::unlisten(ListenerId id) {
    VELMORA_CHECK_THREAD(m_thread);
    auto it = m_listeners.find(id);
    if (it == m_listeners.end()) {
        return;
    }
    // An inactive listener is not registered on this connection, so there is nothing to tell the
    // server.
    if (it->second->active) {
        QCborMap frame =
            wire::encodeUnlistenRequest(wire::UnlistenRequest{static_cast<qint64>(id)});
        frame.insert(wire::member::kId, m_connection->nextRequestId());
        m_connection->send(frame);
    }
    // Handed to m_callbacks and not destroyed here, because this can be called from inside the
    // listener's own onSnapshot, which is then still running.
    std::unique_ptr<Listener> removed = std::move(it->second);
    m_listeners.erase(it);
    m_callbacks.retire(std::move(removed));
}

} // namespace velmora::remote
