/*
 * Turns calls on references, queries, batches and transactions into Write lists, QuerySpecs and
 * listen targets for a shared Store, and wraps what comes back in snapshots. Paths, filters and
 * writes are checked while they are built, before the store sees them. Refining a query copies its
 * spec, so the query it came from stays usable. A batch or transaction gathers writes in memory
 * and hands them over in one commit; a transaction also remembers the version of each document it
 * read and makes the commit depend on it. Snapshots and references share ownership of the store,
 * while listeners hold it weakly.
 */
#include "platform/docstore/docstore.h"

#include "platform/docstore/engine/query_engine.h"
#include "platform/docstore/engine/view_differ.h"
#include "platform/docstore/engine/write_applier.h"

#include <QRandomGenerator>

namespace velmora::docstore {

namespace {

// A function-local static is built on first use, so code that runs during static initialisation
// can call this too. It returns a reference because setInstance() assigns through it.
std::shared_ptr<Store>& defaultStore() {
    static std::shared_ptr<Store> store;
    return store;
}

[[noreturn]] void invalid(const QString& message) {
    throw StoreError(StoreErrorCode::invalidArgument, message);
}

SnapshotMetadata metadataOf(const ViewSnapshot& view) {
    return SnapshotMetadata{view.hasPendingWrites, view.fromCache};
}

DocumentSnapshot toSnapshot(const std::shared_ptr<Store>& store, StoredDocument doc,
                            SnapshotMetadata metadata) {
    // The path is copied before doc is moved from. Inside the constructor call the order of the
    // two arguments would be unspecified, and the path could be read from an emptied document.
    ResourcePath path = doc.path;
    return DocumentSnapshot(store, std::move(path), std::move(doc), metadata);
}

// A view has one pair of metadata flags, so each document and each change in the snapshot repeats
// the flags of the whole view.
QuerySnapshot toQuerySnapshot(const std::shared_ptr<Store>& store, const ViewSnapshot& view) {
    const SnapshotMetadata metadata = metadataOf(view);
    QList<DocumentSnapshot> docs;
    docs.reserve(view.documents.size());
    for (const StoredDocument& d : view.documents) {
        docs.append(toSnapshot(store, d, metadata));
    }
    QList<DocumentChange> changes;
    changes.reserve(view.changes.size());
    for (const ViewChange& c : view.changes) {
        changes.append(DocumentChange(c.type, toSnapshot(store, c.document, metadata), c.oldIndex,
                                      c.newIndex));
    }
    return QuerySnapshot(std::move(docs), std::move(changes), metadata);
}

// The keys of an update are parsed as field paths, unlike the keys of a set, which makeSet passes
// on as they stand.
QList<QPair<FieldPath, Value>> toFieldUpdates(const Map& fields) {
    QList<QPair<FieldPath, Value>> updates;
    updates.reserve(fields.size());
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        updates.append({FieldPath::parse(it.key()), it.value()});
    }
    return updates;
}

Write makeSet(const ResourcePath& path, const Map& data, SetOptions options) {
    Write w;
    w.kind = options.isMerge() ? Write::Kind::merge : Write::Kind::set;
    w.path = path;
    w.data = data;
    engine::validateWrite(w);
    return w;
}

Write makeUpdate(const ResourcePath& path, const Map& fields) {
    Write w;
    w.kind = Write::Kind::update;
    w.path = path;
    w.fieldUpdates = toFieldUpdates(fields);
    engine::validateWrite(w);
    return w;
}

Write makeRemove(const ResourcePath& path) {
    Write w;
    w.kind = Write::Kind::remove;
    w.path = path;
    engine::validateWrite(w);
    return w;
}

// Stores are compared by pointer, so two Store objects count as different databases even if they
// were opened on the same data. The first test has to come first: a reference without a store
// would otherwise be reported as belonging to another database.
void checkRef(const DocumentReference& ref, const std::shared_ptr<Store>& store) {
    if (!ref.store() || ref.resourcePath().isRoot()) {
        invalid(QStringLiteral("Invalid document reference: it does not name a document."));
    }
    if (ref.store() != store) {
        invalid(QStringLiteral("Invalid document reference \"%1\": it belongs to another database.")
                    .arg(ref.path()));
    }
}

// The parameters are taken by value so that the coroutine frame owns them. The reference or batch
// that started the commit may be gone before it resumes, and the store stays alive until the
// commit has finished.
QCoro::Task<void> commitWrites(std::shared_ptr<Store> store, QList<Write> writes) {
    co_await store->commit(std::move(writes));
}

// A missing document is not an error: the snapshot then has the path and no stored document. The
// flags come from the requested source, so a cache read is marked fromCache, and pending writes
// are reported as false.
QCoro::Task<DocumentSnapshot> getDocumentTask(std::shared_ptr<Store> store, ResourcePath path,
                                              Source source) {
    std::optional<StoredDocument> doc = co_await store->getDocument(path, source);
    co_return DocumentSnapshot(store, path, std::move(doc),
                               SnapshotMetadata{false, source == Source::cache});
}

QCoro::Task<QuerySnapshot> runQueryTask(std::shared_ptr<Store> store, QuerySpec spec,
                                        Source source) {
    QList<StoredDocument> docs = co_await store->runQuery(spec, source);
    ViewSnapshot view;
    view.fromCache = source == Source::cache;
    // The changes are derived before the list is moved into the view on the next line. This gives
    // a one-time query a change list as well, so it can go through the same conversion as a
    // listener's view.
    view.changes = engine::initialChanges(docs);
    view.documents = std::move(docs);
    co_return toQuerySnapshot(store, view);
}

// The reference is returned after the commit has finished, so a caller that awaits it does not get
// one for a write that failed; the failure is thrown instead.
QCoro::Task<DocumentReference> addTask(std::shared_ptr<Store> store, ResourcePath path,
                                       Write write) {
    QList<Write> writes{std::move(write)};
    co_await store->commit(std::move(writes));
    co_return DocumentReference(store, path);
}

} // namespace

namespace detail {

void checkStore(const std::shared_ptr<Store>& store) {
    if (!store) {
        throw StoreError(StoreErrorCode::failedPrecondition,
                         QStringLiteral("The document store is not open."));
    }
}

// Segments alternate between collection and document ids, so "shops/s1" (2 segments) names a
// document and "shops/s1/bills" (3) a collection, which is refused here.
ResourcePath parseDocumentPath(const QString& path) {
    const ResourcePath p = ResourcePath::parse(path);
    if (!p.isDocument()) {
        invalid(QStringLiteral("Invalid document path \"%1\": a document path needs an even "
                               "number of segments.")
                    .arg(path));
    }
    return p;
}

ResourcePath parseCollectionPath(const QString& path) {
    const ResourcePath p = ResourcePath::parse(path);
    if (!p.isCollection()) {
        invalid(QStringLiteral("Invalid collection path \"%1\": a collection path needs an odd "
                               "number of segments.")
                    .arg(path));
    }
    return p;
}

} // namespace detail

QString generateDocumentId() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(20);
    for (int i = 0; i < 20; ++i) {
        // The alphabet has 26 + 26 + 10 = 62 characters and bounded(62) gives 0 to 61, so the
        // terminating null is not picked. Nothing looks for an existing document with the id;
        // 62^20, about 7 * 10^35, possible ids make a repeat negligible.
        id.append(QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(62)]));
    }
    return id;
}

// ---- ListenerRegistration ----

ListenerRegistration::ListenerRegistration(std::weak_ptr<Store> store, ListenerId id)
    : m_store(std::move(store))
    , m_id(id) {}

ListenerRegistration::~ListenerRegistration() {
    remove();
}

// Taking the id and leaving 0 behind passes on the duty to unlisten. The destructor of the
// moved-from registration then finds 0 and does nothing.
ListenerRegistration::ListenerRegistration(ListenerRegistration&& other) noexcept
    : m_store(std::move(other.m_store))
    , m_id(std::exchange(other.m_id, 0)) {}

ListenerRegistration& ListenerRegistration::operator=(ListenerRegistration&& other) noexcept {
    // Without this test a self-assignment would end its own listener in remove(). For another
    // source, the listener held so far is ended before the new one is taken over.
    if (this != &other) {
        remove();
        m_store = std::move(other.m_store);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

// Id 0 means that no listener is held, so repeated calls do nothing. The id is cleared before
// unlisten(), so a call that comes back here meanwhile returns at once. If the store is already
// gone there is nothing to tell.
void ListenerRegistration::remove() {
    if (m_id == 0) {
        return;
    }
    const ListenerId id = std::exchange(m_id, 0);
    if (auto store = m_store.lock()) {
        store->unlisten(id);
    }
    m_store.reset();
}

// ---- DocumentSnapshot ----

DocumentSnapshot::DocumentSnapshot(std::shared_ptr<Store> store, ResourcePath path,
                                   std::optional<StoredDocument> document,
                                   SnapshotMetadata metadata)
    : m_store(std::move(store))
    , m_path(std::move(path))
    , m_document(std::move(document))
    , m_metadata(metadata) {}

DocumentReference DocumentSnapshot::reference() const {
    return DocumentReference(m_store, m_path);
}

Map DocumentSnapshot::data() const {
    return m_document ? m_document->fields : Map();
}

// The document id comes from the path and is answered even for a missing document. A missing
// document and a missing field both give a default Value; contains() tells whether the field is
// there.
Value DocumentSnapshot::get(const FieldPath& field) const {
    if (field.isDocumentId()) {
        return Value(id());
    }
    if (!m_document) {
        return {};
    }
    return engine::fieldValue(m_document->fields, field).value_or(Value());
}

Value DocumentSnapshot::get(const QString& fieldPath) const {
    return get(FieldPath::parse(fieldPath));
}

bool DocumentSnapshot::contains(const QString& fieldPath) const {
    return m_document && engine::fieldValue(m_document->fields, FieldPath::parse(fieldPath));
}

// ---- Query ----

Query::Query(std::shared_ptr<Store> store, QuerySpec spec)
    : m_store(std::move(store))
    , m_spec(std::move(spec)) {}

Query Query::where(const QString& field, Op op, const Value& value) const {
    // "__name__" stands for the document id and has to be caught before parsing, which would treat
    // it as an ordinary field name. orderBy() does the same.
    if (field == QLatin1String("__name__")) {
        return where(FieldPath::documentId(), op, value);
    }
    return where(FieldPath::parse(field), op, value);
}

Query Query::where(const QString& field, const QString& op, const Value& value) const {
    return where(field, parseOp(op), value);
}

// Returns a new query with one more filter. Document ids are first completed to full paths: in the
// collection "shops/s1/bills" the value "b7" becomes "shops/s1/bills/b7". An array is converted
// element by element, and values that are not strings pass unchanged to validateFilter.
Query Query::where(const FieldPath& field, Op op, const Value& value) const {
    Filter filter{field, op, value};
    if (field.isDocumentId()) {
        // Plain ids name documents of this collection; full paths stay as they are.
        auto toPath = [&](const Value& v) -> Value {
            if (!v.isString()) {
                return v;
            }
            const QString s = v.toString();
            if (s.isEmpty()) {
                invalid(QStringLiteral("Invalid query: a document id must not be empty."));
            }
            if (!s.contains(QLatin1Char('/'))) {
                // A collection group spans many parents, so there is no single collection path
                // that could complete a plain id.
                if (m_spec.allDescendants) {
                    invalid(QStringLiteral("Invalid query: a collection-group filter on the "
                                           "document id needs a full document path, not \"%1\".")
                                .arg(s));
                }
                return Value(m_spec.collectionPath().child(s).toString());
            }
            return v;
        };
        if (value.isArray()) {
            Array converted;
            for (const Value& v : value.toArray()) {
                converted.append(toPath(v));
            }
            filter.value = converted;
        } else {
            filter.value = toPath(value);
        }
    }
    // The filter is checked against the spec as it was before the filter is added, so
    // validateFilter sees the earlier filters and the new one separately.
    engine::validateFilter(m_spec, filter);
    QuerySpec spec = m_spec;
    spec.filters.append(filter);
    return Query(m_store, std::move(spec));
}

Query Query::orderBy(const QString& field, Direction direction) const {
    if (field == QLatin1String("__name__")) {
        return orderBy(FieldPath::documentId(), direction);
    }
    return orderBy(FieldPath::parse(field), direction);
}

Query Query::orderBy(const FieldPath& field, Direction direction) const {
    // Cursor values are matched to the order fields by position. Another field added afterwards
    // would change the list that the cursor was checked against.
    if (m_spec.startAfter) {
        invalid(QStringLiteral("Invalid query: orderBy(\"%1\") must come before startAfter.")
                    .arg(field.toString()));
    }
    QuerySpec spec = m_spec;
    spec.orderBy.append(OrderBy{field, direction});
    return Query(m_store, std::move(spec));
}

// A query has a single limit, so a later call replaces the earlier one.
Query Query::limit(qint64 count) const {
    if (count <= 0) {
        invalid(QStringLiteral("Invalid query: the limit must be positive, not %1.").arg(count));
    }
    QuerySpec spec = m_spec;
    spec.limit = count;
    return Query(m_store, std::move(spec));
}

Query Query::startAfter(const Array& values) const {
    QuerySpec spec = m_spec;
    const QList<OrderBy> orders = engine::normalizedOrderBy(spec);
    Array cursor = values;
    // The loop ends with the shorter list. A cursor may thus be shorter than the order, and extra
    // values stay in it for validateQuery below to see. Plain document ids are completed to full
    // paths as in where().
    for (qsizetype i = 0; i < cursor.size() && i < orders.size(); ++i) {
        if (orders[i].field.isDocumentId() && cursor[i].isString()) {
            const QString s = cursor[i].toString();
            if (s.isEmpty()) {
                invalid(QStringLiteral("Invalid query: a document id must not be empty."));
            }
            if (!s.contains(QLatin1Char('/'))) {
                if (spec.allDescendants) {
                    invalid(QStringLiteral("Invalid query: a collection-group cursor needs a "
                                           "full document path, not \"%1\".")
                                .arg(s));
                }
                cursor[i] = Value(spec.collectionPath().child(s).toString());
            }
        }
    }
    spec.startAfter = cursor;
    engine::validateQuery(spec);
    return Query(m_store, std::move(spec));
}

// Builds the cursor from the snapshot, one value for each order field in the same order. With the
// orders (date, document id), a snapshot of "bills/b7" whose date is 5 gives [5, "bills/b7"]. A
// document without one of the fields has no place in that order and is refused.
Query Query::startAfterDocument(const DocumentSnapshot& snapshot) const {
    if (!snapshot.exists()) {
        invalid(QStringLiteral("Invalid query: cannot start after the missing document \"%1\".")
                    .arg(snapshot.path().toString()));
    }
    Array cursor;
    for (const OrderBy& o : engine::normalizedOrderBy(m_spec)) {
        if (o.field.isDocumentId()) {
            cursor.append(Value(snapshot.path().toString()));
            continue;
        }
        const std::optional<Value> v = engine::fieldValue(snapshot.stored()->fields, o.field);
        if (!v) {
            invalid(QStringLiteral("Invalid query: the document \"%1\" has no field \"%2\" to "
                                   "start after.")
                        .arg(snapshot.path().toString(), o.field.toString()));
        }
        cursor.append(*v);
    }
    QuerySpec spec = m_spec;
    spec.startAfter = cursor;
    return Query(m_store, std::move(spec));
}

// This is a plain function that returns a task, so a missing store throws here at the call. The
// task gets copies of the store pointer and the spec and does not need the query any more.
QCoro::Task<QuerySnapshot> Query::get(Source source) const {
    detail::checkStore(m_store);
    return runQueryTask(m_store, m_spec, source);
}

// The caller has to keep the returned registration, because its destructor ends the listening.
// Either callback may be empty; its events are then dropped.
ListenerRegistration Query::snapshots(QuerySnapshotCallback onNext,
                                      StoreErrorCallback onError) const {
    detail::checkStore(m_store);
    ListenTarget target;
    target.kind = ListenTarget::Kind::query;
    target.query = m_spec;
    // The callback is handed to the store, so a strong pointer in it could keep the store alive
    // through its own listener. It is locked for the length of a call, because the snapshots need
    // a shared pointer.
    std::weak_ptr<Store> weak = m_store;
    const ListenerId id = m_store->listen(
        std::move(target),
        [weak, onNext = std::move(onNext)](const ViewSnapshot& view) {
            if (auto store = weak.lock(); store && onNext) {
                onNext(toQuerySnapshot(store, view));
            }
        },
        [onError = std::move(onError)](const StoreError& error) {
            if (onError) {
                onError(error);
            }
        });
    return ListenerRegistration(m_store, id);
}

// ---- CollectionReference ----

static QuerySpec collectionSpec(const ResourcePath& path) {
    // This runs while the base class is being initialised, so a bad path throws before a
    // CollectionReference exists. "shops/s1/bills" is split into the parent "shops/s1" and the
    // collection id "bills".
    if (!path.isCollection()) {
        invalid(QStringLiteral("Invalid collection path \"%1\": a collection path needs an odd "
                               "number of segments.")
                    .arg(path.toString()));
    }
    QuerySpec spec;
    spec.parent = path.parent();
    spec.collectionId = path.lastSegment();
    return spec;
}

// The base is initialised before m_path, so collectionSpec reads the path before it is moved from.
CollectionReference::CollectionReference(std::shared_ptr<Store> store, ResourcePath path)
    : Query(std::move(store), collectionSpec(path))
    , m_path(std::move(path)) {}

// A top-level collection has one segment and no document above it. A longer collection path has at
// least three, which leaves a valid document path once the last is dropped.
std::optional<DocumentReference> CollectionReference::parent() const {
    if (m_path.size() < 2) {
        return std::nullopt;
    }
    return DocumentReference(m_store, m_path.parent());
}

DocumentReference CollectionReference::doc(const QString& pathOrId) const {
    if (pathOrId.isEmpty()) {
        invalid(QStringLiteral("Invalid document id: a document id must not be empty (in "
                               "collection \"%1\").")
                    .arg(m_path.toString()));
    }
    // The argument may have several segments: under "shops", "s1/bills/b7" gives 4 segments and is
    // accepted, while "s1/bills" gives 3 and names a collection.
    const ResourcePath full = m_path.child(ResourcePath::parse(pathOrId));
    if (!full.isDocument()) {
        invalid(QStringLiteral("Invalid document path \"%1\": a document path needs an even "
                               "number of segments.")
                    .arg(full.toString()));
    }
    return DocumentReference(m_store, full);
}

// Makes up an id without touching the store; the document comes into being when something is
// written to it.
DocumentReference CollectionReference::doc() const {
    return DocumentReference(m_store, m_path.child(generateDocumentId()));
}

QCoro::Task<DocumentReference> CollectionReference::add(const Map& data) const {
    detail::checkStore(m_store);
    const ResourcePath path = m_path.child(generateDocumentId());
    // The write is built and validated before the task starts, so bad data throws from add()
    // itself and not when the task is awaited.
    Write w = makeSet(path, data, SetOptions());
    return addTask(m_store, path, std::move(w));
}

// ---- DocumentReference ----

DocumentReference::DocumentReference(std::shared_ptr<Store> store, ResourcePath path)
    : m_store(std::move(store))
    , m_path(std::move(path)) {
    // With this check, later code can rely on an even number of segments: parent() drops one and
    // always has a collection path left.
    if (!m_path.isDocument()) {
        invalid(QStringLiteral("Invalid document path \"%1\": a document path needs an even "
                               "number of segments.")
                    .arg(m_path.toString()));
    }
}

CollectionReference DocumentReference::parent() const {
    return CollectionReference(m_store, m_path.parent());
}

CollectionReference DocumentReference::collection(const QString& path) const {
    if (path.isEmpty()) {
        invalid(QStringLiteral("Invalid collection id: it must not be empty (under \"%1\").")
                    .arg(m_path.toString()));
    }
    const ResourcePath full = m_path.child(ResourcePath::parse(path));
    // The result needs no check here, since the CollectionReference constructor refuses a path
    // with an even number of segments.
    return CollectionReference(m_store, full);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get(Source source) const {
    detail::checkStore(m_store);
    return getDocumentTask(m_store, m_path, source);
}

// A single write goes through the same commit as a batch, as a list of one. update() and remove()
// work alike.
QCoro::Task<void> DocumentReference::set(const Map& data, SetOptions options) const {
    detail::checkStore(m_store);
    return commitWrites(m_store, {makeSet(m_path, data, options)});
}

QCoro::Task<void> DocumentReference::update(const Map& fields) const {
    detail::checkStore(m_store);
    return commitWrites(m_store, {makeUpdate(m_path, fields)});
}

QCoro::Task<void> DocumentReference::remove() const {
    detail::checkStore(m_store);
    return commitWrites(m_store, {makeRemove(m_path)});
}

ListenerRegistration DocumentReference::snapshots(DocumentSnapshotCallback onNext,
                                                  StoreErrorCallback onError) const {
    detail::checkStore(m_store);
    ListenTarget target;
    target.kind = ListenTarget::Kind::document;
    target.documentPath = m_path;
    std::weak_ptr<Store> weak = m_store;
    // The callback keeps its own copy of the path because a view without documents cannot supply
    // one. Such a view still reaches the caller, as a snapshot of a missing document.
    const ResourcePath path = m_path;
    const ListenerId id = m_store->listen(
        std::move(target),
        [weak, path, onNext = std::move(onNext)](const ViewSnapshot& view) {
            auto store = weak.lock();
            if (!store || !onNext) {
                return;
            }
            std::optional<StoredDocument> doc;
            if (!view.documents.isEmpty()) {
                doc = view.documents.first();
            }
            onNext(DocumentSnapshot(store, path, std::move(doc), metadataOf(view)));
        },
        [onError = std::move(onError)](const StoreError& error) {
            if (onError) {
                onError(error);
            }
        });
    return ListenerRegistration(m_store, id);
}

// ---- WriteBatch ----

WriteBatch::WriteBatch(std::shared_ptr<Store> store)
    : m_store(std::move(store)) {}

// The reference and the data are checked before anything is appended, so a call that throws leaves
// the writes gathered so far as they were. update() and remove() keep to the same order.
WriteBatch& WriteBatch::set(const DocumentReference& ref, const Map& data, SetOptions options) {
    checkRef(ref, m_store);
    m_writes.append(makeSet(ref.resourcePath(), data, options));
    return *this;
}

WriteBatch& WriteBatch::update(const DocumentReference& ref, const Map& fields) {
    checkRef(ref, m_store);
    m_writes.append(makeUpdate(ref.resourcePath(), fields));
    return *this;
}

WriteBatch& WriteBatch::remove(const DocumentReference& ref) {
    checkRef(ref, m_store);
    m_writes.append(makeRemove(ref.resourcePath()));
    return *this;
}

QCoro::Task<void> WriteBatch::commit() {
    detail::checkStore(m_store);
    if (m_committed) {
        throw StoreError(StoreErrorCode::failedPrecondition,
                         QStringLiteral("This write batch was already committed."));
    }
    // Set before the commit starts and not undone when it fails. The writes are moved out on the
    // next line, so a retry needs a new batch.
    m_committed = true;
    return commitWrites(m_store, std::move(m_writes));
}

// Unlike commit(), this is a coroutine itself, so the errors thrown below are kept in the task and
// reach the caller when it is awaited.
QCoro::Task<void> WriteBatch::commitOnce(QString commitId) {
    detail::checkStore(m_store);
    if (m_committed) {
        throw StoreError(StoreErrorCode::failedPrecondition,
                         QStringLiteral("This write batch was already committed."));
    }
    m_committed = true;
    // The local pointer lives in the coroutine frame and keeps the store alive if the batch is
    // destroyed during the wait.
    std::shared_ptr<Store> store = m_store;
    co_await store->commitOnce(std::move(m_writes), std::move(commitId));
}

// ---- Transaction ----

Transaction::Transaction(std::shared_ptr<Store> store)
    : m_store(std::move(store)) {}

static QCoro::Task<DocumentSnapshot>
transactionRead(std::shared_ptr<Store> store, ResourcePath path, QHash<QString, qint64>* versions) {
    // The pointer leads to the map inside the Transaction, so the transaction must outlive this
    // read.
    std::optional<StoredDocument> doc = co_await store->getDocument(path, Source::server);
    // Version 0 records that the document was missing, so the commit can also depend on its
    // absence. A repeated read must find the version of the first one: 3 and then 4 aborts the
    // transaction, since the caller would be working with two states of one document.
    const qint64 version = doc ? doc->version : 0;
    auto it = versions->constFind(path.toString());
    if (it != versions->cend() && it.value() != version) {
        throw StoreError(StoreErrorCode::aborted,
                         QStringLiteral("The document \"%1\" changed during the transaction.")
                             .arg(path.toString()));
    }
    versions->insert(path.toString(), version);
    co_return DocumentSnapshot(store, path, std::move(doc), SnapshotMetadata{});
}

QCoro::Task<DocumentSnapshot> Transaction::get(const DocumentReference& ref) {
    checkRef(ref, m_store);
    // Reads go to the store, where the gathered writes do not exist yet, so a read after a write
    // would return the old state.
    if (!m_writes.isEmpty()) {
        invalid(QStringLiteral("A transaction must read every document before it writes "
                               "(read of \"%1\" after a write).")
                    .arg(ref.path()));
    }
    return transactionRead(m_store, ref.resourcePath(), &m_readVersions);
}

// Sets the version without comparing it with an earlier read, so a later call for the same path
// replaces what was recorded.
void Transaction::recordRead(const ResourcePath& path, qint64 version) {
    m_readVersions.insert(path.toString(), version);
}

Transaction& Transaction::set(const DocumentReference& ref, const Map& data, SetOptions options) {
    checkRef(ref, m_store);
    m_writes.append(makeSet(ref.resourcePath(), data, options));
    return *this;
}

Transaction& Transaction::update(const DocumentReference& ref, const Map& fields) {
    checkRef(ref, m_store);
    m_writes.append(makeUpdate(ref.resourcePath(), fields));
    return *this;
}

Transaction& Transaction::remove(const DocumentReference& ref) {
    checkRef(ref, m_store);
    m_writes.append(makeRemove(ref.resourcePath()));
    return *this;
}

// Joins the gathered writes with the versions read. Suppose A was read at version 3 and B was
// missing (0), and A is written twice. The first write to A then expects version 3, the second
// expects nothing because the first has changed A by then, and a verify step for B expects 0.
QCoro::Task<void> Transaction::commit() {
    QList<Write> writes = m_writes;
    // Every document that was read must still be as it was read: written ones carry the
    // precondition, the others get a verify step.
    QSet<QString> covered;
    for (Write& w : writes) {
        auto it = m_readVersions.constFind(w.path.toString());
        if (it != m_readVersions.cend() && !covered.contains(w.path.toString())) {
            w.expectedVersion = it.value();
            covered.insert(w.path.toString());
        }
    }
    for (auto it = m_readVersions.cbegin(); it != m_readVersions.cend(); ++it) {
        if (!covered.contains(it.key())) {
            Write verify;
            verify.kind = Write::Kind::verify;
            verify.path = ResourcePath::parse(it.key());
            verify.expectedVersion = it.value();
            // Verify steps go in front, so they stand before the writes of the transaction in the
            // commit list.
            writes.prepend(verify);
        }
    }
    m_writes.clear();
    // Nothing was read or written, so a finished task is returned without a call to the store. A
    // transaction that only read still commits its verify steps.
    if (writes.isEmpty()) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return commitWrites(m_store, std::move(writes));
}

// ---- Firestore ----

Firestore::Firestore(std::shared_ptr<Store> store)
    : m_store(std::move(store)) {
    // A null store is refused here, so the references and queries made from this object start with
    // a store.
    detail::checkStore(m_store);
}

Firestore Firestore::instance() {
    const std::shared_ptr<Store>& store = defaultStore();
    if (!store) {
        throw StoreError(StoreErrorCode::failedPrecondition,
                         QStringLiteral("The document store has not been opened yet."));
    }
    return Firestore(store);
}

// Replaces the shared default; a null pointer clears it, and instance() then throws. Objects made
// from the earlier store keep their own pointer and go on using that store.
void Firestore::setInstance(std::shared_ptr<Store> store) {
    defaultStore() = std::move(store);
}

bool Firestore::hasInstance() {
    return defaultStore() != nullptr;
}

CollectionReference Firestore::collection(const QString& path) const {
    return CollectionReference(m_store, detail::parseCollectionPath(path));
}

DocumentReference Firestore::doc(const QString& path) const {
    return DocumentReference(m_store, detail::parseDocumentPath(path));
}

Query Firestore::collectionGroup(const QString& collectionId) const {
    // A collection group is chosen by one collection id wherever it occurs, so a path has no
    // meaning here. The parent in the spec is left unset.
    if (collectionId.isEmpty() || collectionId.contains(QLatin1Char('/'))) {
        invalid(QStringLiteral("Invalid collection group id \"%1\": it must be a non-empty id "
                               "without \"/\".")
                    .arg(collectionId));
    }
    QuerySpec spec;
    spec.collectionId = collectionId;
    spec.allDescendants = true;
    return Query(m_store, std::move(spec));
}

} // namespace velmora::docstore
