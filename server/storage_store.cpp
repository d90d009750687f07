/*
 * Adapts a ServerStorage to the docstore::Store interface. Reads and commits call the storage
 * directly and await nothing, so they occupy the calling thread until it answers. Live queries are
 * refused: listen hands out an id, then reports an error from the event loop unless unlisten comes
 * first.
 */
#include "server/storage_store.h"

#include "platform/docstore/engine/query_engine.h"
#include "platform/docstore/store_error.h"

#include <QSet>
#include <QTimer>

namespace velmora::server {

namespace {

class StorageStore final : public docstore::Store {
public:
    explicit StorageStore(std::unique_ptr<ServerStorage> storage)
        : m_storage(std::move(storage)) {}

    QCoro::Task<std::optional<docstore::StoredDocument>> getDocument(docstore::ResourcePath path,
                                                                     docstore::Source) override {
        // Being thrown inside a coroutine, the error reaches the caller when the task is awaited.
        if (!path.isDocument()) {
            throw docstore::StoreError(
                docstore::StoreErrorCode::invalidArgument,
                QStringLiteral("Invalid document path \"%1\".").arg(path.toString()));
        }
        std::optional<docstore::StoredDocument> document = m_storage->getDocument(path);
        co_return document;
    }

    QCoro::Task<QList<docstore::StoredDocument>> runQuery(docstore::QuerySpec query,
                                                          docstore::Source) override {
        docstore::engine::validateQuery(query);
        // The storage may return more than the query asks for, as the SQLite one does by dropping
        // limit and cursor, so the full query is applied again here.
        QList<docstore::StoredDocument> found =
            docstore::engine::applyQuery(query, m_storage->candidates(query));
        co_return found;
    }

    QCoro::Task<docstore::CommitResult> commit(QList<docstore::Write> writes) override {
        const docstore::CommitResult result = m_storage->commit(writes);
        co_return result;
    }

    docstore::ListenerId listen(docstore::ListenTarget, docstore::ViewCallback,
                                docstore::ErrorCallback onError) override {
        const docstore::ListenerId id = ++m_nextListener;
        m_listening->insert(id);
        // Deferring lets the caller receive the id before onError runs. The lambda captures the
        // shared set rather than this, so it may outlive the store. A successful remove means
        // nobody unlistened meanwhile, and it also drops the id.
        QTimer::singleShot(0, [id, listening = m_listening, onError = std::move(onError)] {
            if (listening->remove(id) && onError) {
                onError(docstore::StoreError(docstore::StoreErrorCode::failedPrecondition,
                                             QStringLiteral("Live queries need velmora-server.")));
            }
        });
        return id;
    }

    // Once the error has been delivered the id is already gone, and this does nothing.
    void unlisten(docstore::ListenerId id) override { m_listening->remove(id); }

private:
    std::unique_ptr<ServerStorage> m_storage;
    docstore::ListenerId m_nextListener = 0;
    std::shared_ptr<QSet<docstore::ListenerId>> m_listening =
        std::make_shared<QSet<docstore::ListenerId>>();
};

} // namespace

std::shared_ptr<docstore::Store> storeOverStorage(std::unique_ptr<ServerStorage> storage) {
    return std::make_shared<StorageStore>(std::move(storage));
}

} // namespace velmora::server
