/*
 * Keeps documents in a SQLite file that several processes may share, and keeps live listeners
 * current from a change log in that file. A commit writes document rows, field index entries, log
 * rows and the new last sequence number in one transaction; processChanges() then walks the log
 * from m_lastSeq to the head and updates the listeners each commit touches, whichever process made
 * it. Reads go through a cache of decoded documents. Other processes learn of a commit through a
 * wake file or a timer, both ending in pollChanges(). LocalStore forwards to LocalStoreEngine,
 * checking the thread for reads, commits and listener calls.
 */
#include "platform/docstore/local_store.h"

#include "platform/common/private_file.h"

#include "platform/common/check.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/engine/index_key.h"
#include "platform/docstore/engine/live_view.h"
#include "platform/docstore/engine/query_engine.h"
#include "platform/docstore/engine/value_codec.h"
#include "platform/docstore/engine/view_differ.h"
#include "platform/docstore/engine/write_applier.h"
#include "platform/docstore/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <unordered_map>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace velmora::docstore {

namespace {

// Stored in the file's header. openAndCheck() accepts this value or 0, which is what SQLite gives
// a file whose id was never set.
constexpr qint32 kApplicationId = 0x564C4D44; // "VLMD"
// The number is also written out in SQL strings in openAndCheck(); the static_assert there stops
// the build when only this one changes.
constexpr int kSchemaVersion = 3;
constexpr const char* kFormatMarker = "velmora-docstore";
// Without a way to be woken (no inotify), listeners check the change log this often.
constexpr int kPollIntervalMs = 5;
// A process that has fallen further behind than the kept log cannot replay it and reads its
// listeners' results afresh instead.
constexpr qint64 kRetainedCommits = 10000;
// Pruning runs only at multiples of this, so the log grows somewhat past its limit in between. The
// first prune is at commit 10240 and removes 1 to 240; just before the next one, at 10496, the log
// holds 241 to 10495, which is 10255 commits.
constexpr qint64 kPruneEvery = 256;
// Looked at only before a read starts, so one large read may take the cache above it.
constexpr size_t kDecodedCacheLimit = 20000;
// Tables another library may already have put into a file before the store first opened it.
constexpr const char* kCompanionPrefix = "auth_";

// Run in full at each open, hence IF NOT EXISTS throughout. In docstore_changes a NULL data column
// marks a deletion, which is why that column alone lacks NOT NULL.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS docstore_meta (key TEXT PRIMARY KEY, value)",
    "CREATE TABLE IF NOT EXISTS docstore_documents ("
    " id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, parent TEXT NOT NULL,"
    " collection_id TEXT NOT NULL, data BLOB NOT NULL, version INTEGER NOT NULL,"
    " create_seconds INTEGER NOT NULL, create_nanos INTEGER NOT NULL,"
    " update_seconds INTEGER NOT NULL, update_nanos INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS docstore_documents_by_parent ON docstore_documents (parent)",
    "CREATE INDEX IF NOT EXISTS docstore_documents_by_collection_id"
    " ON docstore_documents (collection_id)",
    "CREATE TABLE IF NOT EXISTS docstore_commits ("
    " seq INTEGER PRIMARY KEY, commit_seconds INTEGER NOT NULL, commit_nanos INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS docstore_changes ("
    " seq INTEGER NOT NULL, ord INTEGER NOT NULL, path TEXT NOT NULL, data BLOB,"
    " version INTEGER NOT NULL, create_seconds INTEGER NOT NULL, create_nanos INTEGER NOT NULL,"
    " update_seconds INTEGER NOT NULL, update_nanos INTEGER NOT NULL, PRIMARY KEY (seq, ord))",
    // Order-preserving keys of top-level scalar fields; they only narrow candidates. An entry
    // names its document by row id (docstore_documents.id).
    "CREATE TABLE IF NOT EXISTS docstore_field_index ("
    " parent TEXT NOT NULL, collection_id TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL,"
    " doc_id INTEGER NOT NULL, PRIMARY KEY (parent, field, key, doc_id)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS docstore_field_index_by_collection_id"
    " ON docstore_field_index (collection_id, field, key)",
    // Identities of recent commits sent by devices, so that a resent commit applies once.
    "CREATE TABLE IF NOT EXISTS docstore_commit_ids ("
    " client TEXT NOT NULL, commit_id TEXT NOT NULL, seq INTEGER NOT NULL,"
    " commit_seconds INTEGER NOT NULL, commit_nanos INTEGER NOT NULL,"
    " PRIMARY KEY (client, commit_id)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS docstore_commit_ids_by_seq ON docstore_commit_ids (seq)",
};

// The column order is a contract: decodeDocument() reads columns 0 to 6 by position and
// readDocument() takes the row id from column 7.
constexpr const char* kSelectDocument =
    "SELECT path, data, version, create_seconds, create_nanos, update_seconds, update_nanos, id"
    " FROM docstore_documents WHERE path = ?1";
// Must yield the same columns in the same order as kSelectDocument, since readDocument() takes
// rows of both.
constexpr const char* kSelectDocumentById =
    "SELECT path, data, version, create_seconds, create_nanos, update_seconds, update_nanos, id"
    " FROM docstore_documents WHERE id = ?1";
// Candidates are read as (row id, version): most are decoded already.
constexpr const char* kSelectByParent =
    "SELECT id, version FROM docstore_documents WHERE parent = ?1";
constexpr const char* kSelectByCollectionId =
    "SELECT id, version FROM docstore_documents WHERE collection_id = ?1";
// The conflict clause updates the row in place, so its id survives and the index entries naming
// that id stay right; a replace would give the document a new id. parent and collection_id are not
// updated because they follow from the path. RETURNING gives the id for an insert and an update
// alike.
constexpr const char* kUpsertDocument =
    "INSERT INTO docstore_documents (path, parent, collection_id, data, version, create_seconds,"
    " create_nanos, update_seconds, update_nanos) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"
    " ON CONFLICT (path) DO UPDATE SET data = excluded.data, version = excluded.version,"
    " create_seconds = excluded.create_seconds, create_nanos = excluded.create_nanos,"
    " update_seconds = excluded.update_seconds, update_nanos = excluded.update_nanos"
    " RETURNING id";
// Yields the id of the removed row, or no row at all when the document was not there.
constexpr const char* kDeleteDocument =
    "DELETE FROM docstore_documents WHERE path = ?1 RETURNING id";
// In SQLite, CROSS JOIN fixes the join order: the index range is walked first and each hit is then
// looked up by row id. BETWEEN includes both bounds.
constexpr const char* kSelectByParentIndex =
    "SELECT d.id, d.version FROM docstore_field_index i CROSS JOIN docstore_documents d"
    " ON d.id = i.doc_id"
    " WHERE i.parent = ?1 AND i.field = ?2 AND i.key BETWEEN ?3 AND ?4";
constexpr const char* kSelectByCollectionIdIndex =
    "SELECT d.id, d.version FROM docstore_field_index i CROSS JOIN docstore_documents d"
    " ON d.id = i.doc_id"
    " WHERE i.collection_id = ?1 AND i.field = ?2 AND i.key BETWEEN ?3 AND ?4";
constexpr const char* kInsertIndexEntry =
    "INSERT OR IGNORE INTO docstore_field_index (parent, collection_id, field, key, doc_id)"
    " VALUES (?1, ?2, ?3, ?4, ?5)";
// The four columns are the whole primary key, so at most one entry goes.
constexpr const char* kDeleteIndexEntry =
    "DELETE FROM docstore_field_index"
    " WHERE parent = ?1 AND field = ?2 AND key = ?3 AND doc_id = ?4";
constexpr const char* kSelectAllDocuments =
    "SELECT id, parent, collection_id, data FROM docstore_documents";
constexpr const char* kInsertChange =
    "INSERT INTO docstore_changes (seq, ord, path, data, version, create_seconds, create_nanos,"
    " update_seconds, update_nanos) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
constexpr const char* kInsertCommit =
    "INSERT INTO docstore_commits (seq, commit_seconds, commit_nanos) VALUES (?1, ?2, ?3)";
// The row is created with 0 when the file is set up, so the first commit gets number 1.
constexpr const char* kSelectLastSeq = "SELECT value FROM docstore_meta WHERE key = 'last_seq'";
constexpr const char* kUpdateLastSeq = "UPDATE docstore_meta SET value = ?1 WHERE key = 'last_seq'";
// Excludes the lower bound and includes the upper: after 5 up to 8 gives commits 6, 7 and 8. The
// order keeps the rows of one commit together, which processChanges() relies on when it groups
// them.
constexpr const char* kSelectChanges =
    "SELECT seq, path, data, version, create_seconds, create_nanos, update_seconds, update_nanos"
    " FROM docstore_changes WHERE seq > ?1 AND seq <= ?2 ORDER BY seq, ord";
// seq is the primary key, so the count is 0 or 1.
constexpr const char* kHasCommit = "SELECT count(*) FROM docstore_commits WHERE seq = ?1";
// Used only by a debug check, so a release build would otherwise warn about it.
[[maybe_unused]] constexpr const char* kCountCommits =
    "SELECT count(*) FROM docstore_commits WHERE seq > ?1 AND seq <= ?2";
constexpr const char* kPruneChanges = "DELETE FROM docstore_changes WHERE seq <= ?1";
// A lookup by the table's whole primary key, so there is at most one row.
constexpr const char* kSelectCommitId =
    "SELECT seq, commit_seconds, commit_nanos FROM docstore_commit_ids"
    " WHERE client = ?1 AND commit_id = ?2";
constexpr const char* kInsertCommitId =
    "INSERT INTO docstore_commit_ids (client, commit_id, seq, commit_seconds, commit_nanos)"
    " VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kPruneCommitIds = "DELETE FROM docstore_commit_ids WHERE seq <= ?1";
constexpr const char* kPruneCommits = "DELETE FROM docstore_commits WHERE seq <= ?1";

// The calls in openAndCheck() all come before the journal mode and the tables are touched, which
// is what lets the message say the file was left unchanged.
[[noreturn]] void foreignFile(const QString& path, const QString& why) {
    throw StoreError(StoreErrorCode::failedPrecondition,
                     QStringLiteral("The file \"%1\" is not a Velmora document database (%2); it "
                                    "was left unchanged.")
                         .arg(path, why));
}

// The statement must stand on a row of kSelectDocument or kSelectDocumentById. Throws whatever
// parsing the path or decoding the map throws.
StoredDocument decodeDocument(SqliteDatabase::Statement& s) {
    StoredDocument d;
    d.path = ResourcePath::parse(s.text(0));
    d.fields = engine::decodeMap(s.blob(1));
    d.version = s.integer(2);
    d.createTime = Timestamp{s.integer(3), static_cast<qint32>(s.integer(4))};
    d.updateTime = Timestamp{s.integer(5), static_cast<qint32>(s.integer(6))};
    return d;
}

// One row of the change log. state.document stays unset when the commit deleted the document.
struct ChangeRow {
    qint64 seq = 0;
    engine::DocumentState state;
};

} // namespace

// ---- The engine behind LocalStore ----

class LocalStoreEngine {
public:
    // One registered listener. It is in the map from listen() on, but takes part in commits only
    // after initializeListener() has filled its view.
    struct Listener {
        Listener(ListenerId listenerId, ListenTarget target)
            : id(listenerId)
            , view(std::move(target)) {}

        ListenerId id = 0;
        engine::LiveView view;
        // May be empty; deliver() then skips the listener.
        ViewCallback onSnapshot;
        ErrorCallback onError;
        // Set after the first read succeeded. Until then commits pass the listener by, as that
        // read will include them.
        bool initialized = false;
        // The newest commit the view reflects; commits up to and including it are not applied to
        // the view again.
        qint64 seenSeq = 0;
    };

    explicit LocalStoreEngine(const QString& path);
    ~LocalStoreEngine();

    // Throws invalidArgument when the path does not name a document; a missing document is
    // nullopt.
    std::optional<StoredDocument> getDocument(const ResourcePath& path);
    QList<StoredDocument> runQuery(const QuerySpec& query);
    // The result's sequence number is 0 when nothing was stored: an empty list, or writes that
    // only check preconditions.
    CommitResult commit(const QList<Write>& writes,
                        const std::optional<CommitIdentity>& identity = std::nullopt);
    std::optional<CommitResult> findCommit(const CommitIdentity& identity);
    // Throws for an invalid target. The first snapshot comes later from the event loop, not during
    // this call, so the caller has the id before any callback runs.
    ListenerId listen(ListenTarget target, ViewCallback onSnapshot, ErrorCallback onError);
    void unlisten(ListenerId id);
    // The cheap check: goes on to processChanges() only when another connection has changed the
    // file.
    void pollChanges();
    // Reads the change log regardless of who committed, and delivers what it changes for the
    // listeners.
    void processChanges();

    SqliteDatabase m_db;
    // How far this process has worked through the change log. The file's own last_seq can be ahead
    // of it until the next processChanges().
    qint64 m_lastSeq = 0;

private:
    // Holds the listener's id and not a pointer, because a callback earlier in the same round may
    // remove the listener.
    struct Delivery {
        ListenerId id;
        ViewSnapshot snapshot;
    };

    void openAndCheck(const QString& path);
    void rebuildFieldIndex();
    // Brings the index entries of the document in row rowId from before to after.
    void updateFieldIndex(const ResourcePath& path, qint64 rowId,
                          const std::optional<StoredDocument>& before,
                          const std::optional<StoredDocument>& after);
    // The document of the current row (path, data, version, times), decoded once per
    // version: a document's version names its content.
    struct Decoded {
        StoredDocument document;
        // Built again whenever the document is replaced, so the two always belong to the same
        // version.
        engine::FieldTable fields; // of document.fields
    };
    // The reference stays good until trimDecoded() empties the map; reading a newer version of the
    // same row overwrites what it refers to.
    const Decoded& readDocument(SqliteDatabase::Statement& s);
    // The document in row id at this version, from the decoded ones or else read; nullptr
    // when there is no such row.
    const Decoded* documentAt(qint64 id, qint64 version);
    // Appends the documents of the candidate rows (id, version) the statement yields.
    void readCandidates(SqliteDatabase::Statement& s, std::vector<engine::Candidate>& out);
    // Empties the decoded documents when there are many; called before a read starts, so
    // that what one read holds stays valid while it runs.
    void trimDecoded();
    qint64 readLastSeq();
    void initializeListener(ListenerId id);
    // Gives a superset of the result: applyQuery() still has to test each candidate. The pointers
    // inside lead into m_decoded, so they must be used before the next read begins.
    std::vector<engine::Candidate> candidates(const QuerySpec& query);
    // What the target shows now, read from the file.
    QList<StoredDocument> read(const ListenTarget& target);
    // headSeq is the newest commit visible in the caller's transaction, which a view read afresh
    // has caught up with.
    void applyCommit(qint64 seq, const QList<engine::DocumentState>& changes, qint64 headSeq,
                     QList<Delivery>& out);
    void reevaluateAll(qint64 headSeq, QList<Delivery>& out);
    // Brings a listener's view up to date; returns whether its result changed. requeried
    // tells that the view was read afresh (so it reflects the newest commit).
    bool refresh(Listener& l, const QList<engine::DocumentState>* changes, ViewSnapshot& out,
                 bool& requeried);
    void deliver(QList<Delivery>& deliveries);
    // Ends every listener and reports the error to each; none of them receives anything
    // afterwards.
    void failAll(const StoreError& error);
    void updateTimer();
    // Tells the other processes on the file that a commit landed.
    void wakeOthers();
    // Returns false when no watch could be set up; the caller must then start the timer.
    bool watchWakeFile();
    void onWake();

    std::map<ListenerId, std::unique_ptr<Listener>> m_listeners;
    // Finds the listeners that a set of changed paths may concern, so a commit need not visit them
    // all. It must hold the same ids as m_listeners.
    engine::ListenerIndex m_index;
    // unlisten() hands removed listeners over to this rather than destroying them itself, since
    // the call may come from the very callback the listener owns.
    engine::CallbackGuard<Listener> m_callbacks;
    ListenerId m_nextId = 1;
    // True while processChanges() runs, so that a commit made by a callback does not start a
    // second run inside the first.
    bool m_processing = false;
    // Set by such a nested call; the running loop then makes another round and picks up the new
    // commit.
    bool m_processAgain = false;
    qint64 m_dataVersion = -1;
    // Also the context object of the single-shot calls, which are therefore dropped when the timer
    // is destroyed.
    std::unique_ptr<QTimer> m_timer;
    // Every commit writes a byte to this file beside the database; the other processes watch
    // it (inotify) and then read the change log, which stays the source of truth.
    QString m_wakePath;
    // Opened by the first commit that wakes others and kept open for later ones.
    int m_wakeWriteFd = -1;
    bool m_wokeOthers = false; // the last commit's hook woke the other processes
    int m_inotifyFd = -1;
    int m_watch = -1;
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;
    // Decoded documents by row id; a row's id and version name its content (a row id used
    // again after a removal comes with a newer version). Entries stay where they are until
    // trimDecoded() empties the map.
    std::unordered_map<qint64, Decoded> m_decoded;
};

// Starts at the file's current head, so commits made before this process opened the file are not
// replayed. Neither timer nor watch runs until there is a listener.
LocalStoreEngine::LocalStoreEngine(const QString& path)
    : m_timer(std::make_unique<QTimer>()) {
    openAndCheck(path);
    m_lastSeq = readLastSeq();
    m_timer->setInterval(kPollIntervalMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { pollChanges(); });
    m_wakePath = path + QStringLiteral("-wake");
    // The others are woken as soon as a commit is in the log, before a checkpoint follows.
    m_db.setWalCommitHook([this] {
        m_wokeOthers = true;
        wakeOthers();
    });
}

// The notifier goes before the descriptor it watches is closed, and the database is closed last.
LocalStoreEngine::~LocalStoreEngine() {
    m_timer->stop();
    m_wakeNotifier.reset();
#ifdef Q_OS_LINUX
    if (m_inotifyFd >= 0) {
        ::close(m_inotifyFd);
    }
    if (m_wakeWriteFd >= 0) {
        ::close(m_wakeWriteFd);
    }
#endif
    m_listeners.clear();
    m_db.close();
}

// Goes from checks that only read to steps that write: file header, application id, format marker
// and schema version, foreign tables; only then the journal mode and, under the write lock,
// creation or upgrade of the tables. A new check that may refuse a file belongs before the journal
// mode.
void LocalStoreEngine::openAndCheck(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        foreignFile(path, QStringLiteral("it is not a file"));
    }
    // An existing file of size 0 skips the header check: SQLite takes it as an empty database.
    if (info.exists() && info.size() > 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw StoreError(StoreErrorCode::unavailable,
                             QStringLiteral("The document database \"%1\" could not be opened: %2")
                                 .arg(path, file.errorString()));
        }
        const QByteArray header = file.read(16);
        // The explicit length keeps the closing zero byte, which is part of the 16-byte header;
        // without it the constant would end after 15. A file shorter than 16 bytes fails the
        // comparison too.
        if (header != QByteArray("SQLite format 3\0", 16)) {
            foreignFile(path, QStringLiteral("not a SQLite database"));
        }
    } else if (!info.exists()) {
        // The file may come to hold account tables too: keep it private to its owner.
        ensurePrivateFile(path);
    }
    m_db.open(path);

    const qint64 appId = m_db.queryInteger("PRAGMA application_id");
    const bool hasMeta =
        m_db.queryInteger("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                          "'docstore_meta'") > 0;
    if (appId != 0 && appId != kApplicationId) {
        foreignFile(path, QStringLiteral("it belongs to another application"));
    }
    if (hasMeta) {
        SqliteDatabase::Statement s =
            m_db.prepare("SELECT value FROM docstore_meta WHERE key = 'format'");
        // A missing marker row gives a null string, which differs from the marker, so such a file
        // is refused.
        const QString marker = s.step() ? s.text(0) : QString();
        if (marker != QLatin1String(kFormatMarker)) {
            foreignFile(path, QStringLiteral("its document tables were made by something else"));
        }
        const qint64 version =
            m_db.queryInteger("SELECT value FROM docstore_meta WHERE key = 'schema_version'");
        // Only a newer schema is refused. An older one passes and is upgraded below.
        if (version > kSchemaVersion) {
            throw StoreError(StoreErrorCode::failedPrecondition,
                             QStringLiteral("The document database \"%1\" was made by a newer "
                                            "version of Velmora (schema %2).")
                                 .arg(path)
                                 .arg(version));
        }
    } else if (appId == 0) {
        // A file without our tables is taken over only when it holds nothing else than
        // the tables of the accounts library that shares it.
        SqliteDatabase::Statement s = m_db.prepare(
            "SELECT name FROM sqlite_master WHERE type IN ('table', 'view', 'trigger') AND "
            "name NOT LIKE 'sqlite_%'");
        // A file holding only a table such as auth_users is taken over, one with a table named
        // notes is refused. An empty database yields no rows and passes.
        while (s.step()) {
            if (!s.text(0).startsWith(QLatin1String(kCompanionPrefix))) {
                const QString name = s.text(0);
                foreignFile(path,
                            QStringLiteral("it holds other tables, such as \"%1\"").arg(name));
            }
        }
    }

    {
        // The journal mode cannot be switched to the write-ahead log inside a transaction, so this
        // comes before the one below. SQLite answers with the mode now in force instead of an
        // error, hence the comparison. The store works on in another mode, except that commit()
        // must then wake the others without the hook.
        SqliteDatabase::Statement s = m_db.prepare("PRAGMA journal_mode = WAL");
        const QString mode = s.step() ? s.text(0) : QString();
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            debugLog(QStringLiteral("LocalStore"),
                     QStringLiteral("Write-ahead log not available for %1 (journal mode %2).")
                         .arg(path, mode));
        }
    }
    // With the write-ahead log this syncs the log at each commit, so that a reported commit
    // outlasts a power failure.
    m_db.exec("PRAGMA synchronous = FULL");
    // A negative value counts KiB instead of pages: 8 MiB here.
    m_db.exec("PRAGMA cache_size = -8192");

    // Takes the write lock at once, so that processes opening the file together set it up one
    // after the other.
    SqliteDatabase::Transaction transaction(m_db, SqliteDatabase::Transaction::Mode::immediate);
    {
        // Read again under the write lock: another process may have set the file up since.
        const bool hadMeta = m_db.queryInteger("SELECT count(*) FROM sqlite_master WHERE type = "
                                               "'table' AND name = 'docstore_meta'") > 0;
        // A file without tables counts as current: it has no old index to drop and no documents to
        // index.
        const qint64 version =
            hadMeta
                ? m_db.queryInteger("SELECT value FROM docstore_meta WHERE key = 'schema_version'")
                : kSchemaVersion;
        // Dropped before the schema runs, because CREATE TABLE IF NOT EXISTS would leave a table
        // of the old shape in place.
        if (version < 3) {
            // Up to version 2 the field index named documents by path: it is built anew.
            m_db.exec("DROP TABLE IF EXISTS docstore_field_index");
        }
        for (const char* sql : kSchema) {
            m_db.exec(sql);
        }
        // Existing rows are left alone. For an older file this means last_seq keeps its value and
        // schema_version still shows the old number until the upgrade below has finished.
        m_db.exec("INSERT OR IGNORE INTO docstore_meta (key, value) VALUES "
                  "('format', 'velmora-docstore'), ('schema_version', 3), ('last_seq', 0)");
        if (version < kSchemaVersion) {
            // The new version number is written in the same transaction as the rebuilt index, so
            // the file cannot claim version 3 with its index still missing.
            rebuildFieldIndex();
            m_db.exec("UPDATE docstore_meta SET value = 3 WHERE key = 'schema_version'");
        }
        if (appId == 0) {
            m_db.exec("PRAGMA application_id = 1447841092"); // kApplicationId
        }
    }
    transaction.commit();
    static_assert(kApplicationId == 1447841092);
    static_assert(kSchemaVersion == 3);
}

// Decodes every document and writes its index entries from scratch. Runs inside the caller's
// transaction, so other processes do not see the index half filled.
void LocalStoreEngine::rebuildFieldIndex() {
    m_db.exec("DELETE FROM docstore_field_index");
    struct Row {
        qint64 id;
        QString parent;
        QString collectionId;
        Map fields;
    };
    // All rows are collected before the first insert, so that no select is still open while the
    // index is written. This holds every document's fields in memory for the time of the upgrade.
    QList<Row> rows;
    {
        SqliteDatabase::Statement s = m_db.prepare(kSelectAllDocuments);
        while (s.step()) {
            rows.append(Row{s.integer(0), s.text(1), s.text(2), engine::decodeMap(s.blob(3))});
        }
    }
    for (const Row& row : rows) {
        for (const auto& [field, key] : engine::indexEntries(row.fields)) {
            SqliteDatabase::Statement s = m_db.prepare(kInsertIndexEntry);
            s.bind(1, row.parent)
                .bind(2, row.collectionId)
                .bind(3, field)
                .bindBlob(4, key)
                .bind(5, row.id);
            s.run();
        }
    }
}

// Writes only the difference between the old and new entries. When {a: 1, b: 2} becomes {a: 1, b:
// 3}, the entry for b with key 2 is deleted, one with key 3 is inserted and a is not touched.
// before is nullopt for a new document and after for a deleted one. before must be what the file
// held, or stale entries remain.
void LocalStoreEngine::updateFieldIndex(const ResourcePath& path, qint64 rowId,
                                        const std::optional<StoredDocument>& before,
                                        const std::optional<StoredDocument>& after) {
    using Entries = QList<QPair<QString, QByteArray>>;
    const Entries old = before ? engine::indexEntries(before->fields) : Entries();
    const Entries now = after ? engine::indexEntries(after->fields) : Entries();
    const QString parent = path.parent().toString();
    for (const auto& entry : old) {
        // Field and key are compared as a pair, so a changed value counts as one entry gone and
        // one added.
        if (!now.contains(entry)) {
            SqliteDatabase::Statement s = m_db.prepare(kDeleteIndexEntry);
            s.bind(1, parent).bind(2, entry.first).bindBlob(3, entry.second).bind(4, rowId);
            s.run();
        }
    }
    for (const auto& entry : now) {
        if (!old.contains(entry)) {
            SqliteDatabase::Statement s = m_db.prepare(kInsertIndexEntry);
            s.bind(1, parent)
                .bind(2, path.parent().lastSegment())
                .bind(3, entry.first)
                .bindBlob(4, entry.second)
                .bind(5, rowId);
            s.run();
        }
    }
}

// Decodes the current row unless the cache holds this row at this version. Takes rows of
// kSelectDocument and kSelectDocumentById only, because of the column positions.
const LocalStoreEngine::Decoded& LocalStoreEngine::readDocument(SqliteDatabase::Statement& s) {
    const qint64 id = s.integer(7);
    const qint64 version = s.integer(2);
    auto it = m_decoded.find(id);
    if (it != m_decoded.end() && it->second.document.version == version) {
        return it->second;
    }
    // Decoded before the map is touched: if decoding throws, the cache keeps its old entry and
    // gains no empty one.
    StoredDocument d = decodeDocument(s);
    // An outdated entry is overwritten in place. Adding to an unordered_map does not move its
    // elements, so candidates collected earlier in the same read keep valid pointers.
    Decoded& entry = it != m_decoded.end() ? it->second : m_decoded[id];
    entry.document = std::move(d);
    // Built from the document in its final place, not from the local one that was moved away.
    entry.fields = engine::FieldTable(entry.document.fields);
    return entry;
}

// On a cache hit the data blob is not read at all, which is why candidate queries fetch only id
// and version. On a miss the row is read as it stands now; inside one transaction that is the
// version asked for.
const LocalStoreEngine::Decoded* LocalStoreEngine::documentAt(qint64 id, qint64 version) {
    auto it = m_decoded.find(id);
    if (it != m_decoded.end() && it->second.document.version == version) {
        return &it->second;
    }
    SqliteDatabase::Statement s = m_db.prepare(kSelectDocumentById);
    s.bind(1, id);
    if (!s.step()) {
        return nullptr;
    }
    return &readDocument(s);
}

void LocalStoreEngine::readCandidates(SqliteDatabase::Statement& s,
                                      std::vector<engine::Candidate>& out) {
    while (s.step()) {
        // A row that is gone by the time it is looked up is left out.
        if (const Decoded* d = documentAt(s.integer(0), s.integer(1))) {
            out.push_back(engine::Candidate{&d->document, &d->fields});
        }
    }
}

// Empties the whole map instead of picking entries to drop; later reads decode again what they
// need. Calling it while candidates are in use would leave them with dangling pointers.
void LocalStoreEngine::trimDecoded() {
    if (m_decoded.size() >= kDecodedCacheLimit) {
        m_decoded.clear();
    }
}

qint64 LocalStoreEngine::readLastSeq() {
    return m_db.queryInteger(kSelectLastSeq);
}

// Returns a copy, so the result does not depend on the cache. commit() uses this as its reader
// too, and then it sees the state inside the write transaction.
std::optional<StoredDocument> LocalStoreEngine::getDocument(const ResourcePath& path) {
    if (!path.isDocument()) {
        throw StoreError(StoreErrorCode::invalidArgument,
                         QStringLiteral("Invalid document path \"%1\".").arg(path.toString()));
    }
    trimDecoded();
    SqliteDatabase::Statement s = m_db.prepare(kSelectDocument);
    s.bind(1, path.toString());
    if (!s.step()) {
        return std::nullopt;
    }
    return readDocument(s).document;
}

// Narrows by the field index when the query offers a range for it, and otherwise takes every
// document of the collection, or of all collections with that id for an allDescendants query.
std::vector<engine::Candidate> LocalStoreEngine::candidates(const QuerySpec& query) {
    trimDecoded();
    std::vector<engine::Candidate> out;
    if (const std::optional<engine::IndexRange> range = engine::indexRange(query)) {
        SqliteDatabase::Statement s =
            m_db.prepare(query.allDescendants ? kSelectByCollectionIdIndex : kSelectByParentIndex);
        // Both statements number their parameters alike; only the meaning of the first differs, a
        // collection id or the full path of the parent collection.
        s.bind(1, query.allDescendants ? query.collectionId : query.collectionPath().toString())
            .bind(2, range->field)
            .bindBlob(3, range->low)
            .bindBlob(4, range->high);
        readCandidates(s, out);
        return out;
    }
    if (query.allDescendants) {
        SqliteDatabase::Statement s = m_db.prepare(kSelectByCollectionId);
        s.bind(1, query.collectionId);
        readCandidates(s, out);
    } else {
        SqliteDatabase::Statement s = m_db.prepare(kSelectByParent);
        s.bind(1, query.collectionPath().toString());
        readCandidates(s, out);
    }
    return out;
}

QList<StoredDocument> LocalStoreEngine::runQuery(const QuerySpec& query) {
    engine::validateQuery(query);
    // The candidates may include documents that do not match, whether they came from the index or
    // not, so the query is always applied in full.
    return engine::applyQuery(query, candidates(query));
}

// Gives the sequence number and time of the commit recorded under this identity. Identities are
// pruned in time, so nullopt can also mean that the commit was long ago.
std::optional<CommitResult> LocalStoreEngine::findCommit(const CommitIdentity& identity) {
    SqliteDatabase::Statement s = m_db.prepare(kSelectCommitId);
    s.bind(1, identity.client).bind(2, identity.commitId);
    if (!s.step()) {
        return std::nullopt;
    }
    return CommitResult{s.integer(0), Timestamp{s.integer(1), static_cast<qint32>(s.integer(2))},
                        true};
}

// Applies all writes or none. The batch works out the resulting documents in memory first; then
// rows, index entries, log and counters are written in the same transaction, and listeners are
// served once it has committed.
CommitResult LocalStoreEngine::commit(const QList<Write>& writes,
                                      const std::optional<CommitIdentity>& identity) {
    // All writes are checked before the lock is taken, so an invalid one costs other processes no
    // waiting.
    for (const Write& w : writes) {
        engine::validateWrite(w);
    }
    if (writes.isEmpty()) {
        return CommitResult{0, Timestamp::fromDateTime(Clock::instance().now())};
    }
    // The write lock is needed before last_seq is read. With a plain transaction two processes
    // could read the same value and choose the same number.
    SqliteDatabase::Transaction transaction(m_db, SqliteDatabase::Transaction::Mode::immediate);
    if (identity) {
        // Looked up under the lock, so the same commit arriving through two processes at once is
        // still applied once. The second caller gets the first one's number and time.
        if (std::optional<CommitResult> earlier = findCommit(*identity)) {
            transaction.commit();
            return *earlier;
        }
    }
    // One number for the whole batch, and also the version of each document it writes: after
    // last_seq 41, every document written here gets version 42.
    const qint64 seq = readLastSeq() + 1;
    const Timestamp commitTime = Timestamp::fromDateTime(Clock::instance().now());
    engine::WriteBatch batch([this](const ResourcePath& path) { return getDocument(path); }, seq,
                             commitTime);
    // Throws aborted or notFound before any row has been written, so a failed precondition leaves
    // nothing to undo.
    batch.apply(writes);
    if (batch.written().isEmpty()) {
        // Only preconditions, and they hold: nothing to commit.
        transaction.commit();
        return CommitResult{0, commitTime};
    }
    // Numbers the rows within this commit; with seq it forms the log's primary key.
    qint64 ord = 0;
    for (const ResourcePath& path : batch.written()) {
        const std::optional<StoredDocument>& d = batch.after(path);
        QByteArray blob;
        // Stays -1 when a delete finds no row; there are no index entries to bring up to date
        // then.
        qint64 rowId = -1;
        if (d) {
            blob = engine::encodeMap(d->fields);
            SqliteDatabase::Statement s = m_db.prepare(kUpsertDocument);
            s.bind(1, path.toString())
                .bind(2, path.parent().toString())
                .bind(3, path.parent().lastSegment())
                .bindBlob(4, blob)
                .bind(5, d->version)
                .bind(6, d->createTime.seconds)
                .bind(7, static_cast<qint64>(d->createTime.nanos))
                .bind(8, d->updateTime.seconds)
                .bind(9, static_cast<qint64>(d->updateTime.nanos));
            if (s.step()) {
                rowId = s.integer(0);
            }
            s.run();
        } else {
            SqliteDatabase::Statement s = m_db.prepare(kDeleteDocument);
            s.bind(1, path.toString());
            if (s.step()) {
                rowId = s.integer(0);
            }
            s.run();
        }
        if (rowId >= 0) {
            // before() is the state from ahead of the whole batch, which is what the index holds
            // now, even if several writes of the batch touched this document.
            updateFieldIndex(path, rowId, batch.before(path), d);
        }
        SqliteDatabase::Statement c = m_db.prepare(kInsertChange);
        c.bind(1, seq).bind(2, ord++).bind(3, path.toString());
        if (d) {
            c.bindBlob(4, blob)
                .bind(5, d->version)
                .bind(6, d->createTime.seconds)
                .bind(7, static_cast<qint64>(d->createTime.nanos))
                .bind(8, d->updateTime.seconds)
                .bind(9, static_cast<qint64>(d->updateTime.nanos));
        } else {
            // A deletion has no document to take the values from, but the columns are NOT NULL:
            // the version becomes the commit's number and the times 0. processChanges() ignores
            // all of them when data is NULL.
            c.bindNull(4).bind(5, seq).bind(6, 0).bind(7, 0).bind(8, 0).bind(9, 0);
        }
        c.run();
    }
    {
        // Kept besides the change rows so that processChanges() can tell whether the log still
        // reaches back far enough.
        SqliteDatabase::Statement s = m_db.prepare(kInsertCommit);
        s.bind(1, seq).bind(2, commitTime.seconds).bind(3, static_cast<qint64>(commitTime.nanos));
        s.run();
    }
    {
        SqliteDatabase::Statement s = m_db.prepare(kUpdateLastSeq);
        s.bind(1, seq);
        s.run();
    }
    // Recorded in the same transaction as the writes, so an identity is known exactly when its
    // commit took effect.
    if (identity) {
        SqliteDatabase::Statement s = m_db.prepare(kInsertCommitId);
        s.bind(1, identity->client)
            .bind(2, identity->commitId)
            .bind(3, seq)
            .bind(4, commitTime.seconds)
            .bind(5, static_cast<qint64>(commitTime.nanos));
        s.run();
    }
    // The second condition keeps the bound above 0, so nothing is deleted while fewer commits than
    // that exist.
    if (seq % kPruneEvery == 0 && seq > LocalStore::kRetainedCommitIds) {
        SqliteDatabase::Statement s = m_db.prepare(kPruneCommitIds);
        s.bind(1, seq - LocalStore::kRetainedCommitIds);
        s.run();
    }
    // Both tables are cut at the same bound, because a row in docstore_commits is taken as proof
    // that the change rows of that commit are there.
    if (seq % kPruneEvery == 0 && seq > kRetainedCommits) {
        SqliteDatabase::Statement a = m_db.prepare(kPruneChanges);
        a.bind(1, seq - kRetainedCommits);
        a.run();
        SqliteDatabase::Statement b = m_db.prepare(kPruneCommits);
        b.bind(1, seq - kRetainedCommits);
        b.run();
    }
    // Cleared right before the commit, since the hook that sets it runs inside the next call.
    m_wokeOthers = false;
    transaction.commit();
    if (!m_wokeOthers) {
        wakeOthers(); // no write-ahead log: no hook did it
    }
    // data_version does not move for this connection's own commits, so no poll would find this
    // one. Listeners here are therefore usually served before commit() returns; when the commit
    // came from a listener's callback, the round already running serves them afterwards.
    processChanges();
    return CommitResult{seq, commitTime};
}

// ---- Listeners ----

ListenerId LocalStoreEngine::listen(ListenTarget target, ViewCallback onSnapshot,
                                    ErrorCallback onError) {
    // Checked before anything is registered, so a bad target throws to the caller and leaves no
    // listener behind.
    if (target.kind == ListenTarget::Kind::query) {
        engine::validateQuery(target.query);
    } else if (!target.documentPath.isDocument()) {
        throw StoreError(
            StoreErrorCode::invalidArgument,
            QStringLiteral("Invalid document path \"%1\".").arg(target.documentPath.toString()));
    }
    const ListenerId id = m_nextId++;
    auto l = std::make_unique<Listener>(id, std::move(target));
    l->onSnapshot = std::move(onSnapshot);
    l->onError = std::move(onError);
    // The target is taken from the view because the parameter has been moved from by now.
    m_index.add(id, l->view.target());
    m_listeners.emplace(id, std::move(l));
    // Captures the id rather than the listener: if unlisten() comes first, initializeListener()
    // finds nothing and returns.
    QTimer::singleShot(0, m_timer.get(), [this, id] { initializeListener(id); });
    updateTimer();
    return id;
}

// An unknown or already removed id is ignored, so a second call does no harm.
void LocalStoreEngine::unlisten(ListenerId id) {
    auto it = m_listeners.find(id);
    if (it == m_listeners.end()) {
        return;
    }
    // The index needs the listener's target to find its entry, so this comes before the listener
    // is given away.
    m_index.remove(id, it->second->view.target());
    std::unique_ptr<Listener> removed = std::move(it->second);
    m_listeners.erase(it);
    m_callbacks.retire(std::move(removed));
    updateTimer();
}

// Keeps the process waiting for foreign commits only while it has listeners: by the wake file
// where possible, else by the timer. To be called after each change to the set of listeners.
void LocalStoreEngine::updateTimer() {
    if (m_listeners.empty()) {
        m_timer->stop();
        if (m_wakeNotifier) {
            // Only disabled, so the next listener can use the same watch again without setting it
            // up.
            m_wakeNotifier->setEnabled(false);
        }
        return;
    }
    const bool watching = m_wakeNotifier && m_wakeNotifier->isEnabled();
    if (watching || m_timer->isActive()) {
        return;
    }
    // The point from which pollChanges() compares. Commits before it are covered by the first read
    // of the listener that brought us here, which is still to come.
    m_dataVersion = m_db.queryInteger("PRAGMA data_version");
    if (watchWakeFile()) {
        // A commit between the check above and the watch is seen on the next wake or here.
        QTimer::singleShot(0, m_timer.get(), [this] { pollChanges(); });
    } else {
        m_timer->start();
    }
}

// Sets up the inotify watch once and afterwards only enables it again. Each failing step undoes
// what came before it, so a later call can start over.
bool LocalStoreEngine::watchWakeFile() {
#ifdef Q_OS_LINUX
    if (m_wakeNotifier) {
        m_wakeNotifier->setEnabled(true);
        return true;
    }
    try {
        // The file must exist before it can be watched; the first listener may come before anyone
        // has committed.
        ensurePrivateFile(m_wakePath);
    } catch (const std::exception&) {
        return false;
    }
    // Non-blocking, because onWake() reads until nothing is left and would otherwise hang on the
    // last read.
    m_inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotifyFd < 0) {
        return false;
    }
    // A watch follows the file itself and not its name, so a deletion or a move must be reported
    // too: a new file under the same name would not wake us.
    m_watch = ::inotify_add_watch(m_inotifyFd, QFile::encodeName(m_wakePath).constData(),
                                  IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF);
    if (m_watch < 0) {
        ::close(m_inotifyFd);
        m_inotifyFd = -1;
        return false;
    }
    m_wakeNotifier = std::make_unique<QSocketNotifier>(m_inotifyFd, QSocketNotifier::Read);
    QObject::connect(m_wakeNotifier.get(), &QSocketNotifier::activated, m_wakeNotifier.get(),
                     [this] { onWake(); });
    return true;
#else
    return false;
#endif
}

// Empties the queue of events and then polls once, so a burst of commits costs a single look at
// the database.
void LocalStoreEngine::onWake() {
#ifdef Q_OS_LINUX
    // The events are read in place from this buffer, so it needs their alignment.
    alignas(inotify_event) char buffer[4096];
    bool lost = false;
    for (;;) {
        const ssize_t n = ::read(m_inotifyFd, buffer, sizeof buffer);
        // Ends the loop on an error as well, which includes the ordinary case of an empty queue.
        if (n <= 0) {
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // IN_IGNORED tells that the kernel has dropped the watch.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                lost = true;
            }
            // Events vary in length: a fixed header followed by len bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (lost) {
        // The file was replaced: watch the new one (and fall back to polling if that fails).
        m_wakeNotifier.reset();
        ::close(m_inotifyFd);
        m_inotifyFd = -1;
        // This descriptor still leads to the old file. Closing it makes the next commit open the
        // file that other processes now watch.
        if (m_wakeWriteFd >= 0) {
            ::close(m_wakeWriteFd);
            m_wakeWriteFd = -1;
        }
        if (!m_listeners.empty() && !watchWakeFile()) {
            m_timer->start();
        }
    }
#endif
    // Our own commits wake us too; data_version is then unchanged and the call ends after one
    // query.
    pollChanges();
}

// Called from the commit hook or right after a commit. A failure is not reported, since the commit
// itself already stands and the wake file carries no data.
void LocalStoreEngine::wakeOthers() {
#ifdef Q_OS_LINUX
    if (m_wakeWriteFd < 0) {
        try {
            ensurePrivateFile(m_wakePath);
        } catch (const std::exception&) {
            return;
        }
        // O_NOFOLLOW makes the open fail when the name is a symbolic link.
        m_wakeWriteFd =
            ::open(QFile::encodeName(m_wakePath).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_wakeWriteFd < 0) {
            return;
        }
    }
    const char byte = 1;
    // Writing at offset 0 each time keeps the file one byte long, and even an unchanged byte
    // raises a modify event. After a failure the next commit opens the file again.
    if (::pwrite(m_wakeWriteFd, &byte, 1, 0) != 1) {
        ::close(m_wakeWriteFd);
        m_wakeWriteFd = -1;
    }
#endif
}

// Runs from the event loop after listen(): fills the view, then delivers the first snapshot, even
// when it is empty.
void LocalStoreEngine::initializeListener(ListenerId id) {
    auto it = m_listeners.find(id);
    if (it == m_listeners.end() || it->second->initialized) {
        return;
    }
    Listener& l = *it->second;
    ViewSnapshot snapshot;
    try {
        // The sequence number and the documents must come from one transaction. Otherwise a commit
        // landing between the two reads could be missed or applied twice.
        SqliteDatabase::Transaction transaction(m_db);
        l.seenSeq = readLastSeq();
        l.view.replace(read(l.view.target()));
        transaction.commit();
    } catch (const StoreError& error) {
        // Copied first, because unlisten() gives the listener away and the reference l must not be
        // used after it.
        ErrorCallback onError = l.onError;
        unlisten(id);
        if (onError) {
            onError(error);
        }
        return;
    }
    l.initialized = true;
    snapshot.documents = l.view.documents();
    // A document listener gets no change list; for a query every document counts as a change in
    // the first snapshot.
    if (!l.view.isDocument()) {
        snapshot.changes = engine::initialChanges(snapshot.documents);
    }
    QList<Delivery> deliveries{Delivery{id, std::move(snapshot)}};
    deliver(deliveries);
}

// Must run outside a transaction, as callbacks may read, commit, listen or unlisten.
void LocalStoreEngine::deliver(QList<Delivery>& deliveries) {
    const auto scope = m_callbacks.enter();
    for (Delivery& d : deliveries) {
        // Looked up again for each delivery, since an earlier callback may have removed this
        // listener.
        auto it = m_listeners.find(d.id);
        if (it == m_listeners.end() || !it->second->onSnapshot) {
            continue;
        }
        try {
            it->second->onSnapshot(d.snapshot);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("LocalStore"),
                     QStringLiteral("A snapshot listener failed: %1").arg(errorMessage(e)));
        }
    }
}

void LocalStoreEngine::failAll(const StoreError& error) {
    // Callbacks and ids are copied out first because unlisten() changes the map that is being
    // walked.
    QList<ErrorCallback> callbacks;
    std::vector<ListenerId> ids;
    for (const auto& [id, l] : m_listeners) {
        ids.push_back(id);
        callbacks.append(l->onError);
    }
    const auto scope = m_callbacks.enter();
    // All listeners are removed before the first callback runs, so one that a callback registers
    // anew is not swept away with the old ones.
    for (ListenerId id : ids) {
        unlisten(id);
    }
    for (const ErrorCallback& cb : callbacks) {
        if (cb) {
            cb(error);
        }
    }
}

void LocalStoreEngine::pollChanges() {
    // Returns before m_dataVersion is updated, so the change is still noticed at the next poll.
    if (m_processing) {
        return;
    }
    try {
        const qint64 version = m_db.queryInteger("PRAGMA data_version");
        if (version == m_dataVersion) {
            return;
        }
        m_dataVersion = version;
    } catch (const StoreError& error) {
        // If even this query fails, the listeners could no longer be kept current, so they are
        // ended with the error.
        failAll(error);
        return;
    }
    processChanges();
}

// A document target gives a list of one or none, so that a view takes both kinds of target in the
// same form.
QList<StoredDocument> LocalStoreEngine::read(const ListenTarget& target) {
    if (target.kind == ListenTarget::Kind::document) {
        if (auto d = getDocument(target.documentPath)) {
            return {*d};
        }
        return {};
    }
    return runQuery(target.query);
}

// First lets the view work the changes in by itself, and reads from the file only when it cannot
// or when changes is null. out is filled only when the result is true. Reads happen in the
// caller's transaction.
bool LocalStoreEngine::refresh(Listener& l, const QList<engine::DocumentState>* changes,
                               ViewSnapshot& out, bool& requeried) {
    requeried = false;
    engine::LiveView::Update update;
    if (changes) {
        update = l.view.apply(*changes);
    }
    if (!changes || update.outcome == engine::LiveView::Outcome::needsRead) {
        requeried = true;
        update = l.view.replace(read(l.view.target()));
    }
    if (update.outcome != engine::LiveView::Outcome::changed) {
        return false;
    }
    out.documents = l.view.documents();
    out.changes = std::move(update.changes);
    return true;
}

void LocalStoreEngine::applyCommit(qint64 seq, const QList<engine::DocumentState>& changes,
                                   qint64 headSeq, QList<Delivery>& out) {
    QList<ResourcePath> paths;
    paths.reserve(changes.size());
    for (const engine::DocumentState& c : changes) {
        paths.append(c.path);
    }
    // The index may name a listener that turns out not to be affected; refresh() then reports no
    // change and nothing is delivered.
    for (ListenerId id : m_index.affectedBy(paths)) {
        auto it = m_listeners.find(id);
        if (it == m_listeners.end()) {
            continue;
        }
        Listener& l = *it->second;
        // A listener whose first read was at commit 12 skips 11 and 12 here and takes 13. The same
        // test skips commits already contained in a view that was read afresh.
        if (!l.initialized || l.seenSeq >= seq) {
            continue;
        }
        ViewSnapshot snapshot;
        bool requeried = false;
        const bool changed = refresh(l, &changes, snapshot, requeried);
        // A view read afresh already reflects the newest commit.
        l.seenSeq = requeried ? headSeq : seq;
        if (changed) {
            out.append(Delivery{id, std::move(snapshot)});
        }
    }
}

// Used when the log has a gap: each view is read again and compared with what it showed, so
// listeners get the difference in one step and only if there is one.
void LocalStoreEngine::reevaluateAll(qint64 headSeq, QList<Delivery>& out) {
    for (auto& [id, l] : m_listeners) {
        if (!l->initialized) {
            continue;
        }
        ViewSnapshot snapshot;
        bool requeried = false;
        if (refresh(*l, nullptr, snapshot, requeried)) {
            out.append(Delivery{id, std::move(snapshot)});
        }
        l->seenSeq = headSeq;
    }
}

// Collects all deliveries in a read transaction and makes them after it has ended, repeating when
// a callback committed in between.
void LocalStoreEngine::processChanges() {
    if (m_processing) {
        m_processAgain = true;
        return;
    }
    m_processing = true;
    try {
        do {
            m_processAgain = false;
            QList<Delivery> deliveries;
            {
                // Head, log rows and any fresh reads come from the same state of the file, so
                // other processes' commits cannot slip in between them.
                SqliteDatabase::Transaction transaction(m_db);
                const qint64 head = readLastSeq();
                // Without listeners only m_lastSeq moves on and the log is not read.
                if (head > m_lastSeq && !m_listeners.empty()) {
                    // Pruning removes the oldest commits first, so if the next one is present, all
                    // later ones are too. With m_lastSeq at 200 and the log pruned up to 240,
                    // commit 201 is missing and the views are read afresh.
                    SqliteDatabase::Statement has = m_db.prepare(kHasCommit);
                    has.bind(1, m_lastSeq + 1);
                    const bool continuous = has.step() && has.integer(0) > 0;
                    if (!continuous) {
                        // The change log no longer reaches back to what this process saw.
                        reevaluateAll(head, deliveries);
                    } else {
#ifndef QT_NO_DEBUG
                        {
                            // Every sequence number up to the head was committed once (a query
                            // per poll, so only in debug builds).
                            SqliteDatabase::Statement count = m_db.prepare(kCountCommits);
                            count.bind(1, m_lastSeq).bind(2, head);
                            VELMORA_CHECK(count.step() && count.integer(0) == head - m_lastSeq, );
                        }
#endif
                        // Read completely before any is applied, because applying a commit may
                        // itself query the database.
                        QList<ChangeRow> rows;
                        {
                            SqliteDatabase::Statement s = m_db.prepare(kSelectChanges);
                            s.bind(1, m_lastSeq).bind(2, head);
                            while (s.step()) {
                                ChangeRow row;
                                row.seq = s.integer(0);
                                row.state.path = ResourcePath::parse(s.text(1));
                                if (!s.isNull(2)) {
                                    StoredDocument d;
                                    d.path = row.state.path;
                                    d.fields = engine::decodeMap(s.blob(2));
                                    d.version = s.integer(3);
                                    d.createTime =
                                        Timestamp{s.integer(4), static_cast<qint32>(s.integer(5))};
                                    d.updateTime =
                                        Timestamp{s.integer(6), static_cast<qint32>(s.integer(7))};
                                    row.state.document = std::move(d);
                                }
                                rows.append(std::move(row));
                            }
                        }
                        qsizetype begin = 0;
                        // Each run of rows with the same number is one commit: rows numbered 7, 7,
                        // 8 make two calls, the first with two documents. Listeners thus do not
                        // see half of a commit.
                        while (begin < rows.size()) {
                            qsizetype end = begin;
                            QList<engine::DocumentState> states;
                            while (end < rows.size() && rows[end].seq == rows[begin].seq) {
                                states.append(rows[end].state);
                                ++end;
                            }
                            applyCommit(rows[begin].seq, states, head, deliveries);
                            begin = end;
                        }
                    }
                }
                // Moved on before the deliveries, so a commit made by a callback is processed from
                // there and these are not repeated.
                m_lastSeq = std::max(m_lastSeq, head);
                transaction.commit();
            }
            // The transaction has ended by now, which a callback that commits depends on: commit()
            // begins its own.
            deliver(deliveries);
        } while (m_processAgain);
    } catch (const StoreError& error) {
        // Cleared first, so that error callbacks can commit or listen again and have the log
        // processed.
        m_processing = false;
        failAll(error);
        return;
    }
    m_processing = false;
}

// ---- LocalStore ----

std::shared_ptr<LocalStore> LocalStore::open(const QString& path) {
    // Throws StoreError when the file is refused or cannot be opened; no store exists then.
    auto engine = std::make_unique<LocalStoreEngine>(path);
    return std::shared_ptr<LocalStore>(new LocalStore(std::move(engine)));
}

LocalStore::LocalStore(std::unique_ptr<LocalStoreEngine> engine)
    : m_engine(std::move(engine)) {}

// Defined here, where LocalStoreEngine is a complete type, as its unique_ptr requires for
// deletion.
LocalStore::~LocalStore() = default;

QString LocalStore::databasePath() const {
    return m_engine->m_db.path();
}

int LocalStore::schemaVersion() {
    return kSchemaVersion;
}

qint32 LocalStore::applicationId() {
    return kApplicationId;
}

// The newest commit this process has worked through, which can be behind what other processes have
// stored.
qint64 LocalStore::lastSequence() const {
    return m_engine->m_lastSeq;
}

std::optional<StoredDocument> LocalStore::getDocumentNow(const ResourcePath& path) {
    VELMORA_CHECK_THREAD(m_thread);
    return m_engine->getDocument(path);
}

QList<StoredDocument> LocalStore::runQueryNow(const QuerySpec& query) {
    VELMORA_CHECK_THREAD(m_thread);
    return m_engine->runQuery(query);
}

CommitResult LocalStore::commitNow(const QList<Write>& writes,
                                   const std::optional<CommitIdentity>& identity) {
    VELMORA_CHECK_THREAD(m_thread);
    return m_engine->commit(writes, identity);
}

std::optional<CommitResult> LocalStore::findCommit(const CommitIdentity& identity) {
    VELMORA_CHECK_THREAD(m_thread);
    return m_engine->findCommit(identity);
}

// The work is done without suspending, in the thread that runs the coroutine. The source is
// ignored, as the file is the only one. The path is taken by value so that it lives as long as the
// coroutine.
QCoro::Task<std::optional<StoredDocument>> LocalStore::getDocument(ResourcePath path, Source) {
    VELMORA_CHECK_THREAD(m_thread);
    co_return m_engine->getDocument(path);
}

QCoro::Task<QList<StoredDocument>> LocalStore::runQuery(QuerySpec query, Source) {
    VELMORA_CHECK_THREAD(m_thread);
    co_return m_engine->runQuery(query);
}

// Carries no identity, so sending the same writes again applies them again; commitOnce() is the
// way to avoid that.
QCoro::Task<CommitResult> LocalStore::commit(QList<Write> writes) {
    VELMORA_CHECK_THREAD(m_thread);
    co_return m_engine->commit(writes);
}

// All local callers share one client name, so commitId must be unique among them. A repeated id
// returns the earlier result without applying the writes.
QCoro::Task<CommitResult> LocalStore::commitOnce(QList<Write> writes, QString commitId) {
    VELMORA_CHECK_THREAD(m_thread);
    co_return commitNow(writes, CommitIdentity{kLocalClient, commitId});
}

ListenerId LocalStore::listen(ListenTarget target, ViewCallback onSnapshot, ErrorCallback onError) {
    VELMORA_CHECK_THREAD(m_thread);
    return m_engine->listen(std::move(target), std::move(onSnapshot), std::move(onError));
}

void LocalStore::unlisten(ListenerId id) {
    VELMORA_CHECK_THREAD(m_thread);
    m_engine->unlisten(id);
}

// Lets a caller look for other processes' commits at once instead of waiting for the wake file or
// the timer.
void LocalStore::pollChanges() {
    VELMORA_CHECK_THREAD(m_thread);
    m_engine->pollChanges();
}

} // namespace velmora::docstore
