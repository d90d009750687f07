/*
 * Stores documents, the commit sequence and recent commit identities in PostgreSQL, and builds
 * account services from a connection string. Reads turn rows into documents and leave a query's
 * finer filtering and ordering to the caller. A commit runs in one transaction: it locks the
 * sequence row, looks for an earlier commit with the same identity, lets the engine's WriteBatch
 * work out the resulting documents, then writes them along with the log row, the new sequence and
 * the identity. Database failures leave as StoreError, thrown by the handler given to the
 * connection.
 */
#include "platform/auth/auth_error.h"
#include "platform/auth/local_auth.h"
#include "platform/common/clock.h"
#include "platform/docstore/engine/value_codec.h"
#include "platform/docstore/engine/write_applier.h"
#include "platform/docstore/store_error.h"
#include "server/account_backend.h"
#include "server/pg_connection.h"
#include "server/postgres_accounts.h"
#include "server/server_storage.h"

#include <QHash>

namespace velmora::server {

using docstore::ResourcePath;
using docstore::StoredDocument;
using docstore::StoreError;
using docstore::StoreErrorCode;
using docstore::Write;
using P = PgConnection;

namespace {

// Documents as the embedded store keeps them: the engine's binary encoding of the fields,
// looked up by path, parent collection or collection id. PostgreSQL never orders or compares
// field values; the engine does.
constexpr const char* kDocumentSchema = R"sql(
CREATE TABLE IF NOT EXISTS velmora_documents (
    path TEXT PRIMARY KEY,
    parent TEXT NOT NULL,
    collection_id TEXT NOT NULL,
    data BYTEA NOT NULL,
    version BIGINT NOT NULL,
    create_seconds BIGINT NOT NULL,
    create_nanos BIGINT NOT NULL,
    update_seconds BIGINT NOT NULL,
    update_nanos BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS velmora_documents_parent ON velmora_documents (parent);
CREATE INDEX IF NOT EXISTS velmora_documents_collection_id ON velmora_documents (collection_id);
CREATE TABLE IF NOT EXISTS velmora_meta (key TEXT PRIMARY KEY, value BIGINT NOT NULL);
INSERT INTO velmora_meta (key, value) VALUES ('last_seq', 0) ON CONFLICT (key) DO NOTHING;
CREATE TABLE IF NOT EXISTS velmora_commits (
    seq BIGINT PRIMARY KEY,
    commit_seconds BIGINT NOT NULL,
    commit_nanos BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS velmora_commit_ids (
    client TEXT NOT NULL,
    commit_id TEXT NOT NULL,
    seq BIGINT NOT NULL,
    commit_seconds BIGINT NOT NULL,
    commit_nanos BIGINT NOT NULL,
    PRIMARY KEY (client, commit_id)
);
CREATE INDEX IF NOT EXISTS velmora_commit_ids_seq ON velmora_commit_ids (seq);
)sql";

// The order is fixed: readDocument picks these columns by position, 0 for path up to 6 for
// update_nanos. A column added or moved here has to be matched there.
constexpr const char* kColumns =
    "path, data, version, create_seconds, create_nanos, update_seconds, update_nanos";

// Expects a row selected with kColumns. Nanoseconds are kept as BIGINT but stay below
// 1,000,000,000, so narrowing them to qint32 loses nothing.
StoredDocument readDocument(const P::Result& r, int row) {
    StoredDocument d;
    d.path = ResourcePath::parse(r.text(row, 0));
    d.fields = docstore::engine::decodeMap(r.bytes(row, 1));
    d.version = r.integer(row, 2);
    d.createTime = docstore::Timestamp{r.integer(row, 3), static_cast<qint32>(r.integer(row, 4))};
    d.updateTime = docstore::Timestamp{r.integer(row, 5), static_cast<qint32>(r.integer(row, 6))};
    return d;
}

QList<StoredDocument> readDocuments(const P::Result& r) {
    QList<StoredDocument> out;
    out.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i) {
        out.append(readDocument(r, i));
    }
    return out;
}

// The handler throws, so the queries below carry no error checks of their own. State 08006 gives
// unavailable and 23505 gives internal. An empty state also counts as unavailable, since then
// there is no SQLSTATE to classify the failure by.
PgConnection::ErrorHandler storeErrors() {
    return [](const QString& message, const QString& sqlState) {
        // Class 08: the connection is gone; everything else is a database failure.
        throw StoreError(sqlState.startsWith(QLatin1String("08")) || sqlState.isEmpty()
                             ? StoreErrorCode::unavailable
                             : StoreErrorCode::internal,
                         QStringLiteral("The PostgreSQL database failed: %1").arg(message));
    };
}

class PostgresStorage final : public ServerStorage {
public:
    explicit PostgresStorage(const QString& connectionString)
        : m_db(connectionString, storeErrors()) {
        // Runs at every opening. The IF NOT EXISTS clauses leave existing tables alone, and ON
        // CONFLICT DO NOTHING keeps a stored last_seq, so numbering continues after a restart
        // instead of falling back to 0.
        m_db.execScript(kDocumentSchema);
    }

    QString description() const override { return QStringLiteral("PostgreSQL"); }

    std::optional<StoredDocument> getDocument(const ResourcePath& path) override {
        // The concatenated query is a temporary that lives until the end of the full expression,
        // so the pointer from constData() stays valid for the whole exec call. The other queries
        // built from kColumns rely on the same rule.
        const P::Result r =
            m_db.exec((QByteArray("SELECT ") + kColumns + " FROM velmora_documents WHERE path = $1")
                          .constData(),
                      {P::text(path.toString())});
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return readDocument(r, 0);
    }

    // Narrows by collection only and returns a superset of the answer: nothing else in the query
    // is looked at here, so the caller has to apply the remaining conditions to the decoded
    // fields.
    QList<StoredDocument> candidates(const docstore::QuerySpec& query) override {
        if (query.allDescendants) {
            if (query.parent.isRoot()) {
                return readDocuments(m_db.exec((QByteArray("SELECT ") + kColumns +
                                                " FROM velmora_documents WHERE collection_id = $1")
                                                   .constData(),
                                               {P::text(query.collectionId)}));
            }
            // The added slash ends the prefix at a segment boundary. For parent restaurants/A the
            // prefix is restaurants/A/, which matches restaurants/A/tables/t1 but not
            // restaurants/AB/tables/t1. starts_with also takes the text literally, where LIKE
            // would treat _ and % in a path as wildcards.
            return readDocuments(m_db.exec(
                (QByteArray("SELECT ") + kColumns +
                 " FROM velmora_documents WHERE collection_id = $1 AND starts_with(path, $2)")
                    .constData(),
                {P::text(query.collectionId),
                 P::text(query.parent.toString() + QLatin1Char('/'))}));
        }
        return readDocuments(m_db.exec(
            (QByteArray("SELECT ") + kColumns + " FROM velmora_documents WHERE parent = $1")
                .constData(),
            {P::text(query.collectionPath().toString())}));
    }

    // Finds the result of a commit already made under this client and commit id. The final true
    // sets such a result apart from the ones commit builds itself, which leave that member at its
    // default. Identities that commit has pruned are no longer found.
    std::optional<docstore::CommitResult>
    findCommit(const docstore::CommitIdentity& identity) override {
        const P::Result r = m_db.exec("SELECT seq, commit_seconds, commit_nanos FROM "
                                      "velmora_commit_ids WHERE client = $1 AND commit_id = $2",
                                      {P::text(identity.client), P::text(identity.commitId)});
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return docstore::CommitResult{
            r.integer(0, 0),
            docstore::Timestamp{r.integer(0, 1), static_cast<qint32>(r.integer(0, 2))}, true};
    }

    docstore::CommitResult
    commit(const QList<Write>& writes,
           const std::optional<docstore::CommitIdentity>& identity) override {
        // Validation comes before the transaction, so a write rejected here by an exception takes
        // no lock and uses up no sequence number.
        for (const Write& w : writes) {
            docstore::engine::validateWrite(w);
        }
        // One time serves the whole commit: the batch, the log row and the identity row all get
        // this value.
        const docstore::Timestamp commitTime =
            docstore::Timestamp::fromDateTime(Clock::instance().now());
        // Sequence 0 means that nothing was committed; real sequences start at 1. This path opens
        // no transaction and does not record the identity.
        if (writes.isEmpty()) {
            return {0, commitTime};
        }
        docstore::CommitResult result;
        m_db.transaction([&] {
            // The row lock makes sequence numbers gap-free and in commit order.
            const P::Result head =
                m_db.exec("SELECT value FROM velmora_meta WHERE key = 'last_seq' FOR UPDATE");
            // The lookup has to follow the row lock. Of two commits with the same identity, the
            // second waits for the first to end before it looks, and can then return the first
            // one's result instead of applying the writes twice. The return leaves only the
            // lambda, before anything is written.
            if (identity) {
                if (std::optional<docstore::CommitResult> earlier = findCommit(*identity)) {
                    result = *earlier;
                    return;
                }
            }
            const qint64 seq = (head.rows() ? head.integer(0, 0) : 0) + 1;
            // The batch reads current documents through this callback and inside the transaction,
            // so preconditions and field transforms work on the state being replaced. FOR UPDATE
            // cannot lock a row that does not exist; for new documents it is the lock on last_seq
            // that keeps other commits out.
            docstore::engine::WriteBatch batch(
                [this](const ResourcePath& path) -> std::optional<StoredDocument> {
                    const P::Result r =
                        m_db.exec((QByteArray("SELECT ") + kColumns +
                                   " FROM velmora_documents WHERE path = $1 FOR UPDATE")
                                      .constData(),
                                  {P::text(path.toString())});
                    return r.rows() ? std::optional(readDocument(r, 0)) : std::nullopt;
                },
                seq, commitTime);
            batch.apply(writes);
            if (batch.written().isEmpty()) {
                // Only preconditions, and they hold: nothing to commit.
                result = docstore::CommitResult{0, commitTime};
                // Leaves before last_seq is updated, so the number computed above is not used up
                // and the next commit takes it.
                return;
            }
            // Each path is stored once with its final state, however many writes in the batch
            // touched it.
            for (const ResourcePath& path : batch.written()) {
                const std::optional<StoredDocument>& d = batch.after(path);
                // An empty state means that the document does not exist after the batch. Deleting
                // a path that was never stored matches no row and does no harm.
                if (!d) {
                    m_db.exec("DELETE FROM velmora_documents WHERE path = $1",
                              {P::text(path.toString())});
                    continue;
                }
                // Creation times as the batch worked them out (a document removed and set
                // again in one batch is created anew), as in the embedded store.
                m_db.exec(
                    "INSERT INTO velmora_documents (path, parent, collection_id, data, version, "
                    "create_seconds, create_nanos, update_seconds, update_nanos) VALUES ($1, "
                    "$2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (path) DO UPDATE SET data = "
                    "excluded.data, version = excluded.version, create_seconds = "
                    "excluded.create_seconds, create_nanos = excluded.create_nanos, "
                    "update_seconds = excluded.update_seconds, update_nanos = "
                    "excluded.update_nanos",
                    {P::text(path.toString()), P::text(path.parent().toString()),
                     P::text(path.parent().lastSegment()),
                     P::bytes(docstore::engine::encodeMap(d->fields)), P::integer(d->version),
                     P::integer(d->createTime.seconds), P::integer(d->createTime.nanos),
                     P::integer(d->updateTime.seconds), P::integer(d->updateTime.nanos)});
            }
            m_db.exec(
                "INSERT INTO velmora_commits (seq, commit_seconds, commit_nanos) VALUES ($1, "
                "$2, $3)",
                {P::integer(seq), P::integer(commitTime.seconds), P::integer(commitTime.nanos)});
            // Written in the same transaction as the documents and still under the row lock, so
            // the next commit to get the lock reads this number and adds 1 to it.
            m_db.exec("UPDATE velmora_meta SET value = $1 WHERE key = 'last_seq'",
                      {P::integer(seq)});
            if (identity) {
                m_db.exec("INSERT INTO velmora_commit_ids (client, commit_id, seq, "
                          "commit_seconds, commit_nanos) VALUES ($1, $2, $3, $4, $5)",
                          {P::text(identity->client), P::text(identity->commitId), P::integer(seq),
                           P::integer(commitTime.seconds), P::integer(commitTime.nanos)});
            }
            // Pruning happens at every 256th sequence, not at each commit, so up to 255 sequences
            // beyond the retained count can pile up in between. At 1024, for example, identities
            // with seq up to 1024 - kRetainedCommitIds go. The second condition skips the delete
            // while no sequence is old enough.
            if (seq % 256 == 0 && seq > kRetainedCommitIds) {
                m_db.exec("DELETE FROM velmora_commit_ids WHERE seq <= $1",
                          {P::integer(seq - kRetainedCommitIds)});
            }
            result = docstore::CommitResult{seq, commitTime};
        });
        return result;
    }

    // Reads without a lock, so it does not wait for a running commit and sees the last number that
    // was committed; 0 means none yet.
    qint64 lastSequence() override {
        const P::Result r = m_db.exec("SELECT value FROM velmora_meta WHERE key = 'last_seq'");
        return r.rows() ? r.integer(0, 0) : 0;
    }

private:
    PgConnection m_db;
};

} // namespace

std::unique_ptr<ServerStorage> openPostgresStorage(const QString& connectionString) {
    return std::make_unique<PostgresStorage>(connectionString);
}

// The options are derived from the connection string once and captured by value, so the factory
// can be called long after this function has returned.
AccountFactory postgresAccounts(const QString& connectionString) {
    const auth::LocalAuthOptions base = postgresAuthOptions(connectionString);
    return [base](std::shared_ptr<auth::SessionStore> session) {
        // Each call works on its own copy of the options. The captured base stays unchanged, and
        // one account service's session store never ends up in another's options.
        auth::LocalAuthOptions options = base;
        options.sessionStore = std::move(session);
        return std::make_unique<auth::LocalAuth>(std::move(options));
    };
}

} // namespace velmora::server
