#include "server/server_storage.h"

#include "platform/docstore/local_store.h"

namespace velmora::server {

namespace {

// The embedded store's file, through LocalStore: the same tables, change log and commit
// sequence as on a single machine, so velmora-admin can prepare a server's file.
class SqliteStorage final : public ServerStorage {
public:
    explicit SqliteStorage(std::shared_ptr<docstore::LocalStore> store)
        : m_store(std::move(store)) {}

    QString description() const override {
        return QStringLiteral("SQLite %1").arg(m_store->databasePath());
    }

    std::optional<docstore::StoredDocument>
    getDocument(const docstore::ResourcePath& path) override {
        return m_store->getDocumentNow(path);
    }

    QList<docstore::StoredDocument> candidates(const docstore::QuerySpec& query) override {
        // Without its limit and cursor the query's result is a superset of the final one.
        docstore::QuerySpec wide = query;
        wide.limit.reset();
        wide.startAfter.reset();
        return m_store->runQueryNow(wide);
    }

    docstore::CommitResult
    commit(const QList<docstore::Write>& writes,
           const std::optional<docstore::CommitIdentity>& identity) override {
        return m_store->commitNow(writes, identity);
    }

    std::optional<docstore::CommitResult>
    findCommit(const docstore::CommitIdentity& identity) override {
        return m_store->findCommit(identity);
    }

    qint64 lastSequence() override { return m_store->lastSequence(); }

private:
    std::shared_ptr<docstore::LocalStore> m_store;
};

} // namespace

std::unique_ptr<ServerStorage> openSqliteStorage(const QString& path) {
    return std::make_unique<SqliteStorage>(docstore::LocalStore::open(path));
}

} // namespace velmora::server
