#pragma once

#include "platform/docstore/engine/live_view.h"
#include "platform/docstore/engine/query_engine.h"
#include "platform/docstore/store.h"
#include "server/server_storage.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace velmora::server {

// Whether a document at this path may be part of a listener's or query's result.
using DocumentFilter = docstore::engine::DocumentFilter;

// One document entering, changing in or leaving a listener's view.
struct ListenerChange {
    docstore::ResourcePath path;
    bool inView = false;
    // The document's stored state when this commit wrote it (nullopt with deleted false:
    // it left the view without being written, e.g. pushed out by a limit).
    std::optional<docstore::StoredDocument> document;
    bool deleted = false;
};

struct ListenerDelivery {
    quint64 key = 0;
    QList<ListenerChange> changes;
};

// What one write of a commit would do to its document.
struct WriteEffect {
    docstore::ResourcePath path;
    std::optional<docstore::Map> before;
    std::optional<docstore::Map> after;
};

struct WritePreview {
    QList<WriteEffect> effects;                  // one per document, in the order first written
    std::optional<docstore::StoreError> failure; // the error the commit would fail with
};

struct HostCommit {
    docstore::CommitResult result;
    QHash<QString, std::optional<docstore::StoredDocument>> documents; // by path, after the commit
    QList<ListenerDelivery> deliveries;
};

// The document engine of the server: reads, queries and commits over a ServerStorage, and the
// live views of every listener of every connection, kept up to date after each commit with
// the shared engine (matching, ordering, differences). Knows nothing of users or access: the
// caller checks access first and passes a DocumentFilter that narrows candidates further.
//
// Threading: one thread (the server's event loop).
class DocumentHost {
public:
    explicit DocumentHost(std::unique_ptr<ServerStorage> storage);
    ~DocumentHost();

    ServerStorage& storage() { return *m_storage; }
    qint64 headSequence() const { return m_head; }

    std::optional<docstore::StoredDocument> getDocument(const docstore::ResourcePath& path);
    // Validates the query, narrows the candidates with the filter (before limit and cursor)
    // and applies the query with the engine.
    QList<docstore::StoredDocument> runQuery(const docstore::QuerySpec& query,
                                             const DocumentFilter& filter);

    // What the writes would do, without storing anything (validation errors are thrown).
    WritePreview preview(const QList<docstore::Write>& writes);
    // With an identity, a commit stored before under it writes nothing and tells no
    // listener (result.repeated).
    HostCommit commit(const QList<docstore::Write>& writes,
                      const std::optional<docstore::CommitIdentity>& identity = std::nullopt);
    std::optional<docstore::CommitResult> findCommit(const docstore::CommitIdentity& identity) {
        return m_storage->findCommit(identity);
    }

    struct Opened {
        qint64 sequence = 0;
        const char* mode = nullptr;                // a wire::mode name
        QList<docstore::StoredDocument> documents; // empty for "unchanged"
    };
    // Starts a listener under the caller's key. resumeFrom: the sequence the client's copy of
    // this view is consistent with.
    Opened listen(quint64 key, docstore::ListenTarget target, DocumentFilter filter,
                  std::optional<qint64> resumeFrom);
    void unlisten(quint64 key);
    bool hasListener(quint64 key) const { return m_listeners.count(key) > 0; }
    const docstore::ListenTarget* target(quint64 key) const;
    // Reads a listener's view afresh (when what its filter allows has changed).
    std::optional<ListenerDelivery> refresh(quint64 key);
    std::size_t listenerCount() const { return m_listeners.size(); }
    // Gives back the room of removed listeners' index entries.
    void squeeze() { m_index.squeeze(); }

    // Commits kept for resuming listeners.
    static constexpr std::size_t kRecentCommits = 4096;

private:
    struct Listener;

    QList<docstore::StoredDocument> evaluate(const Listener& listener);
    bool touchedSince(const docstore::ListenTarget& target, qint64 sequence) const;
    // Brings the listener's view past the documents a commit wrote (nullptr: reads it
    // afresh); the changes to send, if any.
    std::optional<ListenerDelivery> update(Listener& listener,
                                           const QList<docstore::engine::DocumentState>* changed);

    std::unique_ptr<ServerStorage> m_storage;
    qint64 m_head = 0;
    struct RecentCommit {
        qint64 sequence;
        QList<docstore::ResourcePath> paths;
    };
    std::deque<RecentCommit> m_recent;
    qint64 m_recentBase = 0; // m_recent covers the commits after this sequence
    std::map<quint64, std::unique_ptr<Listener>> m_listeners;
    docstore::engine::ListenerIndex m_index;
};

} // namespace velmora::server
