#pragma once

#include "platform/docstore/engine/document.h"
#include "platform/docstore/engine/query.h"
#include "platform/docstore/engine/write.h"
#include "platform/docstore/store_error.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora::docstore {

// Where a read is served from. defaultSource: the server, falling back to the local cache
// when the server cannot be reached. An embedded store is its own server.
enum class Source { defaultSource, server, cache };

// What a listener follows: one document, or the result of a query.
struct ListenTarget {
    enum class Kind { document, query };
    Kind kind = Kind::query;
    ResourcePath documentPath;
    QuerySpec query;
};

using ListenerId = quint64;
using ViewCallback = std::function<void(const ViewSnapshot&)>;
using ErrorCallback = std::function<void(const StoreError&)>;

struct StoreSettings {
    bool persistenceEnabled = true; // keep a local cache across runs (remote hosts only)
};

// A host of documents: the embedded LocalStore, or a client of the server. The client
// handles (docstore.h) are the only callers; application code does not use this directly.
//
// Threading: a Store and everything made from it is used from the thread that opened it only
// (the GUI thread in the application; it runs an event loop); tasks complete and callbacks run
// on that thread. The stores check it on every call (VELMORA_CHECK_THREAD).
class Store {
public:
    virtual ~Store() = default;

    virtual QCoro::Task<std::optional<StoredDocument>> getDocument(ResourcePath path,
                                                                   Source source) = 0;
    virtual QCoro::Task<QList<StoredDocument>> runQuery(QuerySpec query, Source source) = 0;
    // Applies every write or none. Throws StoreError: notFound (update of a missing
    // document), aborted (a precondition failed), invalidArgument, unavailable, internal.
    virtual QCoro::Task<CommitResult> commit(QList<Write> writes) = 0;
    // The same, under an id the caller chose and may send again (after a restart, say): a host
    // that keeps commit identities applies a commit of that id once and answers a repeat with
    // the earlier result, marked repeated. Hosts that keep none commit as above.
    virtual QCoro::Task<CommitResult> commitOnce(QList<Write> writes, QString commitId) {
        Q_UNUSED(commitId);
        return commit(std::move(writes));
    }

    // Starts a listener. The first snapshot (every match, all as added) arrives from the
    // event loop after this returns; later ones arrive once per commit that changes the
    // result. An error ends the listener and is delivered to onError.
    virtual ListenerId listen(ListenTarget target, ViewCallback onSnapshot,
                              ErrorCallback onError) = 0;
    // Stops a listener; no callback of it runs afterwards. Unknown ids are ignored.
    virtual void unlisten(ListenerId id) = 0;

    virtual void setSettings(const StoreSettings& settings) { m_settings = settings; }
    StoreSettings settings() const { return m_settings; }

private:
    StoreSettings m_settings;
};

} // namespace velmora::docstore
