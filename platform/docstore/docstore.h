#pragma once

// The document store's client API: collections of documents, documents with
// sub-collections, queries, live snapshots, batches and transactions.
//
//   auto db = Firestore::instance();
//   auto tables = db.collection("restaurants").doc(id).collection("tables");
//   const Map order{{"name", "T1"}, {"createdAt", FieldValue::serverTimestamp()}};
//   co_await tables.doc(orderId).set(order);
//   QuerySnapshot open = co_await tables.orderBy("createdAt").get(Source::server);
//   ListenerRegistration live = tables.snapshots([](const QuerySnapshot& s) {...},
//                                                [](const StoreError& e) {...});
//
// Note for coroutines: g++ 12 rejects a braced list inside a co_await expression
// ("array used as initializer"), so `co_await ref.set({{"a", 1}})` does not compile there.
// Build the Map in a local variable first, as above. Outside coroutines braces are fine.
//
// Threading contract: every handle, task and listener is used from the GUI (event-loop)
// thread; tasks complete and callbacks run on that thread. Handles are cheap values that
// share their Store.
//
// Errors: invalid paths, empty ids, bad field paths, unsupported query combinations and
// values of the wrong type throw StoreError(invalidArgument) at once (before any task is
// returned), naming the problem; nothing is written. Failures of the store itself travel
// through the returned task (or to a listener's onError).

#include "platform/docstore/store.h"
#include "platform/docstore/value.h"

#include <QHash>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velmora::docstore {

class CollectionReference;
class DocumentReference;
class DocumentSnapshot;
class Query;
class QuerySnapshot;
class Transaction;
class WriteBatch;

struct SnapshotMetadata {
    bool hasPendingWrites = false; // the snapshot holds local writes not yet committed
    bool fromCache = false;        // served from the local cache, maybe out of date

    friend bool operator==(const SnapshotMetadata&, const SnapshotMetadata&) = default;
};

class SetOptions {
public:
    SetOptions() = default;
    static SetOptions merge() {
        SetOptions o;
        o.m_merge = true;
        return o;
    }
    bool isMerge() const { return m_merge; }

private:
    bool m_merge = false;
};

// RAII handle of a live listener: it stops when remove() is called or the handle is
// destroyed. Move-only.
class ListenerRegistration {
public:
    ListenerRegistration() = default;
    ListenerRegistration(std::weak_ptr<Store> store, ListenerId id);
    ~ListenerRegistration();
    ListenerRegistration(ListenerRegistration&& other) noexcept;
    ListenerRegistration& operator=(ListenerRegistration&& other) noexcept;
    ListenerRegistration(const ListenerRegistration&) = delete;
    ListenerRegistration& operator=(const ListenerRegistration&) = delete;

    void remove();
    bool isActive() const { return m_id != 0; }

private:
    std::weak_ptr<Store> m_store;
    ListenerId m_id = 0;
};

class DocumentSnapshot {
public:
    DocumentSnapshot() = default;
    DocumentSnapshot(std::shared_ptr<Store> store, ResourcePath path,
                     std::optional<StoredDocument> document, SnapshotMetadata metadata);

    QString id() const { return m_path.lastSegment(); }
    DocumentReference reference() const;
    bool exists() const { return m_document.has_value(); }
    Map data() const; // empty when the document does not exist
    // A field by dotted path, or FieldPath::documentId(); null when missing.
    Value get(const QString& fieldPath) const;
    Value get(const FieldPath& field) const;
    bool contains(const QString& fieldPath) const;
    SnapshotMetadata metadata() const { return m_metadata; }

    const ResourcePath& path() const { return m_path; }
    const std::optional<StoredDocument>& stored() const { return m_document; }

private:
    std::shared_ptr<Store> m_store;
    ResourcePath m_path;
    std::optional<StoredDocument> m_document;
    SnapshotMetadata m_metadata;
};

class DocumentChange {
public:
    using Type = DocumentChangeType;

    DocumentChange() = default;
    DocumentChange(Type type, DocumentSnapshot document, int oldIndex, int newIndex)
        : m_type(type)
        , m_document(std::move(document))
        , m_oldIndex(oldIndex)
        , m_newIndex(newIndex) {}

    Type type() const { return m_type; }
    const DocumentSnapshot& doc() const { return m_document; }
    int oldIndex() const { return m_oldIndex; } // -1 for added
    int newIndex() const { return m_newIndex; } // -1 for removed

private:
    Type m_type = Type::added;
    DocumentSnapshot m_document;
    int m_oldIndex = -1;
    int m_newIndex = -1;
};

class QuerySnapshot {
public:
    QuerySnapshot() = default;
    QuerySnapshot(QList<DocumentSnapshot> docs, QList<DocumentChange> changes,
                  SnapshotMetadata metadata)
        : m_docs(std::move(docs))
        , m_changes(std::move(changes))
        , m_metadata(metadata) {}

    const QList<DocumentSnapshot>& docs() const { return m_docs; }
    // For a one-shot read every document is "added"; for a live query the changes since
    // the listener's previous snapshot.
    const QList<DocumentChange>& docChanges() const { return m_changes; }
    int size() const { return static_cast<int>(m_docs.size()); }
    bool empty() const { return m_docs.isEmpty(); }
    SnapshotMetadata metadata() const { return m_metadata; }

private:
    QList<DocumentSnapshot> m_docs;
    QList<DocumentChange> m_changes;
    SnapshotMetadata m_metadata;
};

using QuerySnapshotCallback = std::function<void(const QuerySnapshot&)>;
using DocumentSnapshotCallback = std::function<void(const DocumentSnapshot&)>;
using StoreErrorCallback = std::function<void(const StoreError&)>;

// Query rules (the engine in engine/query_engine.h decides them for every host):
// - Only documents that have a filtered or ordered field take part: no operator, != and
//   not-in included, matches a missing field; a null value is a value (it matches != 5).
// - Ranges (<, <=, >, >=) stay within one type: numbers with numbers (ints and doubles
//   compare by value), strings with strings, timestamps with timestamps.
// - Order: the orderBy fields, then the fields of inequality filters not ordered yet
//   (ascending), then the document path in the direction of the last orderBy.
// - Inequalities on several fields are allowed. Not allowed: two array-contains,
//   array-contains with array-contains-any, not-in with in / array-contains-any / !=.
class Query {
public:
    Query() = default;
    Query(std::shared_ptr<Store> store, QuerySpec spec);

    // Every method below returns a new query and throws StoreError(invalidArgument) at
    // once for a bad field path, a wrong value type (in / not-in / array-contains-any take
    // a non-empty array of at most 30 values) or an unsupported combination.
    Query where(const QString& field, Op op, const Value& value) const;
    Query where(const FieldPath& field, Op op, const Value& value) const;
    Query where(const QString& field, const QString& op, const Value& value) const;
    Query orderBy(const QString& field, Direction direction = Direction::ascending) const;
    Query orderBy(const FieldPath& field, Direction direction = Direction::ascending) const;
    Query limit(qint64 count) const; // count must be positive
    // Starts after the position given by values of the orderBy fields, in order.
    Query startAfter(const Array& values) const;
    // Starts after the given document (it must have every orderBy field).
    Query startAfterDocument(const DocumentSnapshot& snapshot) const;

    QCoro::Task<QuerySnapshot> get(Source source = Source::defaultSource) const;
    ListenerRegistration snapshots(QuerySnapshotCallback onNext,
                                   StoreErrorCallback onError = {}) const;

    const QuerySpec& spec() const { return m_spec; }
    const std::shared_ptr<Store>& store() const { return m_store; }

protected:
    std::shared_ptr<Store> m_store;
    QuerySpec m_spec;
};

class CollectionReference : public Query {
public:
    CollectionReference() = default;
    CollectionReference(std::shared_ptr<Store> store, ResourcePath path);

    QString id() const { return m_path.lastSegment(); }
    QString path() const { return m_path.toString(); }
    const ResourcePath& resourcePath() const { return m_path; }
    // The document that holds this collection; nullopt for a top-level collection.
    std::optional<DocumentReference> parent() const;

    DocumentReference doc(const QString& pathOrId) const; // may be "id/sub/id2"
    DocumentReference doc() const;                        // new random 20-character id
    QCoro::Task<DocumentReference> add(const Map& data) const;

private:
    ResourcePath m_path;
};

class DocumentReference {
public:
    DocumentReference() = default;
    DocumentReference(std::shared_ptr<Store> store, ResourcePath path);

    QString id() const { return m_path.lastSegment(); }
    QString path() const { return m_path.toString(); }
    const ResourcePath& resourcePath() const { return m_path; }
    CollectionReference parent() const;
    CollectionReference collection(const QString& path) const;

    QCoro::Task<DocumentSnapshot> get(Source source = Source::defaultSource) const;
    QCoro::Task<void> set(const Map& data, SetOptions options = {}) const;
    // Keys are dotted field paths ("totals.cash"); fails with notFound when the document
    // does not exist.
    QCoro::Task<void> update(const Map& fields) const;
    QCoro::Task<void> remove() const;
    QCoro::Task<void> delete_() const { return remove(); }

    ListenerRegistration snapshots(DocumentSnapshotCallback onNext,
                                   StoreErrorCallback onError = {}) const;

    const std::shared_ptr<Store>& store() const { return m_store; }

    friend bool operator==(const DocumentReference& a, const DocumentReference& b) {
        return a.m_store == b.m_store && a.m_path == b.m_path;
    }

private:
    std::shared_ptr<Store> m_store;
    ResourcePath m_path;
};

// Writes that land together or not at all.
class WriteBatch {
public:
    explicit WriteBatch(std::shared_ptr<Store> store);

    WriteBatch& set(const DocumentReference& ref, const Map& data, SetOptions options = {});
    WriteBatch& update(const DocumentReference& ref, const Map& fields);
    WriteBatch& remove(const DocumentReference& ref);
    WriteBatch& delete_(const DocumentReference& ref) { return remove(ref); }

    QCoro::Task<void> commit();
    // Under an id of the caller's, applied once however often it is sent (Store::commitOnce).
    QCoro::Task<void> commitOnce(QString commitId);
    qsizetype size() const { return m_writes.size(); }

private:
    std::shared_ptr<Store> m_store;
    QList<Write> m_writes;
    bool m_committed = false;
};

// Reads first, then writes. The commit fails with aborted when a document that was read
// changed in the meantime; runTransaction then runs the function again.
class Transaction {
public:
    explicit Transaction(std::shared_ptr<Store> store);

    QCoro::Task<DocumentSnapshot> get(const DocumentReference& ref);
    Transaction& set(const DocumentReference& ref, const Map& data, SetOptions options = {});
    Transaction& update(const DocumentReference& ref, const Map& fields);
    Transaction& remove(const DocumentReference& ref);
    Transaction& delete_(const DocumentReference& ref) { return remove(ref); }

    // Used by runTransaction.
    QCoro::Task<void> commit();

private:
    void recordRead(const ResourcePath& path, qint64 version);

    std::shared_ptr<Store> m_store;
    QHash<QString, qint64> m_readVersions;
    QList<Write> m_writes;
};

namespace detail {
void checkStore(const std::shared_ptr<Store>& store);
ResourcePath parseDocumentPath(const QString& path);
ResourcePath parseCollectionPath(const QString& path);

template <typename T>
QCoro::Task<T> runTransaction(std::shared_ptr<Store> store,
                              std::function<QCoro::Task<T>(Transaction&)> body, int maxAttempts) {
    for (int attempt = 1;; ++attempt) {
        Transaction transaction(store);
        bool retry = false;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await body(transaction);
                co_await transaction.commit();
                co_return;
            } catch (const StoreError& error) {
                if (error.code() != StoreErrorCode::aborted || attempt >= maxAttempts) {
                    throw;
                }
                retry = true;
            }
        } else {
            std::optional<T> result;
            try {
                result.emplace(co_await body(transaction));
                co_await transaction.commit();
            } catch (const StoreError& error) {
                if (error.code() != StoreErrorCode::aborted || attempt >= maxAttempts) {
                    throw;
                }
                retry = true;
            }
            if (!retry) {
                co_return std::move(*result);
            }
        }
        Q_UNUSED(retry);
    }
}
} // namespace detail

// The database: the entry to collections, documents, batches and transactions.
class Firestore {
public:
    explicit Firestore(std::shared_ptr<Store> store);

    // The process-wide database. Throws StoreError(failedPrecondition) when none is set.
    static Firestore instance();
    static void setInstance(std::shared_ptr<Store> store);
    static bool hasInstance();

    CollectionReference collection(const QString& path) const;
    DocumentReference doc(const QString& path) const;
    // Every collection with this id, wherever it is.
    Query collectionGroup(const QString& collectionId) const;
    WriteBatch batch() const { return WriteBatch(m_store); }

    // Runs body with a fresh Transaction and commits its writes; on a conflict (aborted)
    // runs it again, up to maxAttempts times in all. Other errors end it at once.
    template <typename T>
    QCoro::Task<T> runTransaction(std::function<QCoro::Task<T>(Transaction&)> body,
                                  int maxAttempts = 5) const {
        return detail::runTransaction<T>(m_store, std::move(body), maxAttempts);
    }

    void setSettings(const StoreSettings& settings) const { m_store->setSettings(settings); }
    StoreSettings settings() const { return m_store->settings(); }

    const std::shared_ptr<Store>& store() const { return m_store; }

private:
    std::shared_ptr<Store> m_store;
};

// A new random document id: 20 characters of [A-Za-z0-9].
QString generateDocumentId();

} // namespace velmora::docstore
