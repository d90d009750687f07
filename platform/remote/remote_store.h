#pragma once

#include "platform/common/check.h"
#include "platform/docstore/engine/live_view.h"
#include "platform/docstore/store.h"
#include "platform/remote/remote_connection.h"
#include "platform/remote/wire_codec.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace velmora::remote {

// The document store of velmora-server, with the client API of the embedded store
// (docstore::Firestore over it works unchanged).
//
// - Live views: every listener is a view kept by the server; the server sends one frame per
//   commit that changes it. This client keeps an in-memory cache of every document it has
//   seen (listened, read or queried).
// - Latency compensation: a batch whose effect this client can work out (its documents are
//   in the cache, or it replaces them whole; no transaction preconditions) shows in own
//   listeners at once, marked hasPendingWrites, and is rolled back if the server refuses it
//   (the refusal then reaches the caller's task).
// - Offline: writes made while disconnected wait in order and are sent on reconnect (each
//   carries an id, so a batch the server already applied is not applied twice). Listeners
//   survive a short loss of the connection and resume from the last commit this client saw;
//   after kListenerGrace without the server they end with unavailable, which the
//   application's resilient listener handles by listening again.
// - Reads: Source::cache serves the cache (unavailable for a document it does not hold);
//   defaultSource waits up to kConnectWait for the server and falls back to the cache.
//
// Threading: used on the thread that opened it only (see store.h).
class RemoteStore : public QObject, public docstore::Store {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kListenerGrace{5000};
    static constexpr std::chrono::milliseconds kConnectWait{3000};

    // Opens the connection when it is not open yet.
    explicit RemoteStore(std::shared_ptr<RemoteConnection> connection, QObject* parent = nullptr);
    ~RemoteStore() override;

    const std::shared_ptr<RemoteConnection>& connection() const { return m_connection; }
    // The newest commit sequence this client has seen.
    qint64 lastSequence() const { return m_sequence; }
    // Batches not yet acknowledged by the server.
    int pendingWriteCount() const { return static_cast<int>(m_pending.size()); }

    QCoro::Task<std::optional<docstore::StoredDocument>>
    getDocument(docstore::ResourcePath path, docstore::Source source) override;
    QCoro::Task<QList<docstore::StoredDocument>> runQuery(docstore::QuerySpec query,
                                                          docstore::Source source) override;
    QCoro::Task<docstore::CommitResult> commit(QList<docstore::Write> writes) override;
    // Sent under the caller's commit id, so a resend from a later run is applied once.
    QCoro::Task<docstore::CommitResult> commitOnce(QList<docstore::Write> writes,
                                                   QString commitId) override;
    docstore::ListenerId listen(docstore::ListenTarget target, docstore::ViewCallback onSnapshot,
                                docstore::ErrorCallback onError) override;
    void unlisten(docstore::ListenerId id) override;

private:
    struct Listener;
    struct PendingBatch;

    // Sends a read to the server. None when the cache is to answer: a cache read, or a
    // default-source read while the server cannot be reached. Error answers are thrown.
    QCoro::Task<std::optional<QCborMap>> serverRead(QCborMap frame, docstore::Source source);
    QCoro::Task<docstore::CommitResult> queueCommit(QList<docstore::Write> writes,
                                                    QString commitId);
    void onReady();
    void onLost();
    void onFrame(const QCborMap& frame);
    void onListenAnswer(docstore::ListenerId id, const QCborMap& frame);
    void onCommitEvent(const QCborMap& frame);
    void onCommitRefused(const std::shared_ptr<PendingBatch>& batch, const QCborMap& frame);
    void onGraceExpired();

    void sendListen(Listener& listener);
    void sendCommit(const std::shared_ptr<PendingBatch>& batch);
    void applyServerChanges(Listener& listener, const QList<wire::ViewChange>& changes);
    void remember(const docstore::StoredDocument& document);
    void rememberMissing(const docstore::ResourcePath& path);
    void trimCache();

    bool isKnown(const QString& path) const;
    bool canCompensate(const QList<docstore::Write>& writes) const;
    bool touches(const Listener& listener, const PendingBatch& batch) const;
    bool deferringDeliveries() const;
    QList<docstore::StoredDocument> visibleView(const Listener& listener, bool* pending) const;
    std::optional<docstore::StoredDocument>
    withPendingWrites(const docstore::ResourcePath& path,
                      std::optional<docstore::StoredDocument> base, bool* touched) const;
    // Recomputes what the listeners show and delivers the ones that changed.
    void refreshListeners(const QList<docstore::ListenerId>& ids);
    void refreshListenersTouchedBy(const PendingBatch& batch,
                                   QList<docstore::ListenerId> also = {});
    void fail(docstore::ListenerId id, const docstore::StoreError& error);
    void finish(const std::shared_ptr<PendingBatch>& batch);

    std::optional<docstore::StoredDocument>
    cachedDocument(const docstore::ResourcePath& path) const;
    QList<docstore::StoredDocument> cachedQuery(const docstore::QuerySpec& query) const;

    std::shared_ptr<RemoteConnection> m_connection;
    ThreadAffinity m_thread;
    std::map<docstore::ListenerId, std::unique_ptr<Listener>> m_listeners;
    docstore::engine::CallbackGuard<Listener> m_callbacks;
    docstore::ListenerId m_nextListenerId = 1;
    QHash<qint64, docstore::ListenerId> m_listenRequests;            // request id -> listener
    QHash<QString, std::optional<docstore::StoredDocument>> m_cache; // known documents by path
    std::deque<std::shared_ptr<PendingBatch>> m_pending;
    QHash<qint64, std::shared_ptr<PendingBatch>> m_sent; // request id -> batch
    quint64 m_nextBatchId = 1;
    qint64 m_sequence = 0;
    QTimer m_graceTimer;
};

} // namespace velmora::remote
