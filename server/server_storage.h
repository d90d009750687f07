#pragma once

#include "platform/docstore/engine/document.h"
#include "platform/docstore/engine/query.h"
#include "platform/docstore/engine/write.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velmora::server {

// Where the server keeps its documents. Implementations only store and narrow: the shared
// engine (platform/docstore/engine) decides what matches, how values sort and how a write
// changes a document. The server is the only writer of its storage while it runs.
//
// Errors are docstore::StoreError: aborted (a precondition failed), notFound (update of a
// missing document), unavailable / internal (the database failed).
class ServerStorage {
public:
    virtual ~ServerStorage() = default;

    // Short description for the log, e.g. "SQLite /srv/velmora.db".
    virtual QString description() const = 0;

    virtual std::optional<docstore::StoredDocument>
    getDocument(const docstore::ResourcePath& path) = 0;
    // Every document that may match the query (a superset, in any order); the caller applies
    // the query with the engine.
    virtual QList<docstore::StoredDocument> candidates(const docstore::QuerySpec& query) = 0;
    // Applies every write or none, under one new commit sequence number (gap-free). With an
    // identity, it is stored in the same transaction; a commit whose identity is stored
    // already writes nothing and returns the earlier result, marked repeated. A batch of
    // preconditions only commits nothing (sequence 0).
    virtual docstore::CommitResult
    commit(const QList<docstore::Write>& writes,
           const std::optional<docstore::CommitIdentity>& identity = std::nullopt) = 0;
    // The commit stored under this identity, while it is retained (the last
    // kRetainedCommitIds commits).
    virtual std::optional<docstore::CommitResult>
    findCommit(const docstore::CommitIdentity& identity) = 0;
    static constexpr qint64 kRetainedCommitIds = 10000;
    // The newest commit's sequence number (0 for an empty database).
    virtual qint64 lastSequence() = 0;
};

// The embedded store's SQLite file (the format velmora-admin and the application use).
std::unique_ptr<ServerStorage> openSqliteStorage(const QString& path);

// A PostgreSQL database (libpq connection string); its tables are created when missing.
std::unique_ptr<ServerStorage> openPostgresStorage(const QString& connectionString);

} // namespace velmora::server
