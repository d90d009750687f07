#pragma once

#include "platform/common/check.h"
#include "platform/docstore/store.h"

#include <QObject>
#include <QString>

#include <memory>

namespace velmora::docstore {

class LocalStoreEngine;

// The embedded host: documents in one SQLite file (WAL, synchronous=FULL, so a returned
// commit is durable). Several processes may open the same file; each one's listeners see
// the others' commits at once: every commit writes a byte to "<file>-wake", which the other
// processes watch (inotify), and each then follows the file's change log, whose commit
// sequence numbers are gap-free. Where the file cannot be watched, listeners check the log
// every few milliseconds instead. Own commits reach own listeners before the
// commit's task completes. Server timestamps take the commit's time from Clock::instance().
//
// Other libraries may keep their own tables in the same file (names not starting with
// "docstore_"): they open their own connection to databasePath(), set a busy timeout and
// keep their transactions short.
//
// Threading: used on the thread that opened it only (see store.h), which runs an event loop.
class LocalStore : public QObject, public Store {
    Q_OBJECT
public:
    // Opens the file, creating it (and its folder) when missing. Throws StoreError:
    // failedPrecondition for a file that is not a SQLite database, or a database made by
    // something else (never modified then); unavailable when it cannot be opened.
    static std::shared_ptr<LocalStore> open(const QString& path);

    ~LocalStore() override;

    QString databasePath() const;
    // Schema version of the file's document tables.
    static int schemaVersion();
    // The SQLite application_id of files made by this store.
    static qint32 applicationId();
    // Sequence number of the newest commit this process has seen.
    qint64 lastSequence() const;

    QCoro::Task<std::optional<StoredDocument>> getDocument(ResourcePath path,
                                                           Source source) override;
    QCoro::Task<QList<StoredDocument>> runQuery(QuerySpec query, Source source) override;
    QCoro::Task<CommitResult> commit(QList<Write> writes) override;
    // Kept under the identity (kLocalClient, commitId).
    QCoro::Task<CommitResult> commitOnce(QList<Write> writes, QString commitId) override;
    static inline const QString kLocalClient = QStringLiteral("device");
    ListenerId listen(ListenTarget target, ViewCallback onSnapshot, ErrorCallback onError) override;
    void unlisten(ListenerId id) override;

    // Synchronous forms of the calls above (the tasks complete at once anyway).
    std::optional<StoredDocument> getDocumentNow(const ResourcePath& path);
    QList<StoredDocument> runQueryNow(const QuerySpec& query);
    // With an identity, the identity is stored in the commit's transaction; a commit under
    // an identity already stored (of the last kRetainedCommitIds commits) writes nothing and
    // returns the earlier result, marked repeated.
    CommitResult commitNow(const QList<Write>& writes,
                           const std::optional<CommitIdentity>& identity = std::nullopt);
    // The commit stored under this identity, if it is still retained.
    std::optional<CommitResult> findCommit(const CommitIdentity& identity);
    static constexpr qint64 kRetainedCommitIds = 10000;

    // Checks the change log for other processes' commits now (a wake from another process,
    // or where there is none a timer, does it while listeners are active).
    void pollChanges();

private:
    explicit LocalStore(std::unique_ptr<LocalStoreEngine> engine);

    std::unique_ptr<LocalStoreEngine> m_engine;
    ThreadAffinity m_thread;
};

} // namespace velmora::docstore
