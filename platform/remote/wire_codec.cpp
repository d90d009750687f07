/*
 * Translates between the docstore types and the CBOR maps exchanged with the server, in both
 * directions. The larger encoders are built from smaller ones down to encodeValueAt, and the
 * matching decoders read the same keys back, so a key, tag or enum number changed on one side must
 * change on the other. Bytes become a map in decodeFrame, and the decoders for documents, queries,
 * writes, targets and commit events then take such maps apart. Structural damage found by those
 * decoders is thrown as StoreError, while decodeFrame reports failure through its result and
 * decodeError falls back to empty strings. The functions share no mutable state; nesting depth
 * travels as a parameter.
 */
#include "platform/remote/wire_codec.h"

#include <QCborStreamReader>

namespace velmora::remote::wire {

using docstore::Array;
using docstore::FieldPath;
using docstore::Map;
using docstore::ResourcePath;
using docstore::StoredDocument;
using docstore::StoreError;
using docstore::StoreErrorCode;
using docstore::Timestamp;
using docstore::TransformKind;
using docstore::Value;
using docstore::ValueType;

namespace {

// Part of the wire format: encodeTimestamp and encodeValueAt write these tags and decodeValueAt
// matches on them. A peer that does not know a tag refuses the value, so both ends must agree on
// the numbers.
constexpr quint64 kTimestampTag = 40100;
constexpr quint64 kTransformTag = 40101;
// Deepest level decodeValueAt accepts, counting the outermost value as 0. In a document the field
// map is level 0, a field's value level 1 and the elements of an array in that field level 2;
// level 64 still decodes and level 65 is refused.
constexpr int kMaxDepth = 64;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Must stay [[noreturn]] and must throw: callers use it as a guard without a return after it, and
// several non-void functions end in a call to it. The text passed in completes the sentence, as in
// "Malformed request: a path must be text."
[[noreturn]] void malformed(const QString& what) {
    throw StoreError(StoreErrorCode::invalidArgument,
                     QStringLiteral("Malformed request: %1.").arg(what));
}

// Declared ahead because the array helpers and the value functions call each other.
QCborValue encodeValueAt(const Value& value, int depth);
Value decodeValueAt(const QCborValue& value, int depth);

// Takes the depth of the array itself and encodes its elements one level below, the same counting
// decodeArray uses.
QCborArray encodeArray(const Array& values, int depth) {
    QCborArray out;
    for (const Value& v : values) {
        out.append(encodeValueAt(v, depth + 1));
    }
    return out;
}

QCborValue encodeValueAt(const Value& value, int depth) {
    switch (value.type()) {
    case ValueType::null:
        return QCborValue(QCborValue::Null);
    case ValueType::boolean:
        return QCborValue(value.toBool());
    case ValueType::integer:
        return QCborValue(value.toInt());
    // Integers and doubles go out as different CBOR types, so 1 and 1.0 come back as different
    // Value types. decodeTransform relies on this to choose between an integer and a
    // floating-point increment.
    case ValueType::real:
        return QCborValue(value.toDouble());
    case ValueType::timestamp:
        return encodeTimestamp(value.toTimestamp());
    case ValueType::string:
        return QCborValue(value.toString());
    case ValueType::bytes:
        return QCborValue(value.toBytes());
    case ValueType::array:
        return encodeArray(value.toArray(), depth);
    case ValueType::map: {
        QCborMap out;
        const Map m = value.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            out.insert(it.key(), encodeValueAt(it.value(), depth + 1));
        }
        return out;
    }
    // A transform travels as a tagged array of exactly three parts: kind number, operand,
    // elements. All three are written whatever the kind, since decodeTransform checks for a size
    // of 3. The kind is the enumerator's number, so reordering TransformKind changes the wire
    // format.
    case ValueType::transform: {
        const docstore::Transform* t = value.transform();
        QCborArray parts{static_cast<qint64>(t->kind), encodeValueAt(t->operand, depth + 1),
                         encodeArray(t->elements, depth)};
        return QCborValue(QCborTag(kTransformTag), parts);
    }
    }
    // Reached only by a type the switch does not list. Such a value would be sent as null, so a
    // new ValueType needs its own case here as well as one in decodeValueAt.
    return QCborValue(QCborValue::Null);
}

// The type is tested first because QCborValue::toArray() returns an empty array for other types,
// which would turn a missing or wrong member into an empty list without an error.
Array decodeArray(const QCborValue& value, int depth) {
    if (!value.isArray()) {
        malformed(QStringLiteral("an array was expected"));
    }
    Array out;
    const QCborArray a = value.toArray();
    out.reserve(a.size());
    for (const QCborValue& v : a) {
        out.append(decodeValueAt(v, depth + 1));
    }
    return out;
}

// Expects the content of the tag, not the tagged value; decodeValueAt has already matched the tag.
// The result is rebuilt through the FieldValue factories instead of filling in a Transform
// directly.
Value decodeTransform(const QCborValue& value, int depth) {
    if (!value.isArray() || value.toArray().size() != 3 || !value.toArray().at(0).isInteger()) {
        malformed(QStringLiteral("a field transform is damaged"));
    }
    const QCborArray parts = value.toArray();
    const qint64 kind = parts.at(0).toInteger();
    // The range check comes before the cast to the enum. Its upper bound is arrayRemove, so a kind
    // numbered after that is refused until the bound is moved.
    if (kind < 0 || kind > static_cast<qint64>(TransformKind::arrayRemove)) {
        malformed(QStringLiteral("unknown field transform %1").arg(kind));
    }
    // Decoded for every kind, even those that ignore it, so a damaged operand fails the whole
    // transform. The elements in part 2 are decoded only for arrayUnion and arrayRemove.
    const Value operand = decodeValueAt(parts.at(1), depth + 1);
    switch (static_cast<TransformKind>(kind)) {
    case TransformKind::serverTimestamp:
        return docstore::FieldValue::serverTimestamp();
    case TransformKind::deleteField:
        return docstore::FieldValue::deleteField();
    case TransformKind::increment:
        if (operand.isInt()) {
            return docstore::FieldValue::increment(operand.toInt());
        }
        if (operand.isDouble()) {
            return docstore::FieldValue::increment(operand.toDouble());
        }
        // Throws, so control does not fall through into arrayUnion when the operand is neither an
        // integer nor a double, such as null or text.
        malformed(QStringLiteral("an increment needs a number"));
    case TransformKind::arrayUnion:
        return docstore::FieldValue::arrayUnion(decodeArray(parts.at(2), depth));
    case TransformKind::arrayRemove:
        return docstore::FieldValue::arrayRemove(decodeArray(parts.at(2), depth));
    }
    // Reached only when a number within the checked range has no case above.
    malformed(QStringLiteral("unknown field transform %1").arg(kind));
}

// Recursive counterpart of encodeValueAt. The depth check stands at the top so that arrays, maps
// and transform operands all pass it on their way back into this function.
Value decodeValueAt(const QCborValue& value, int depth) {
    if (depth > kMaxDepth) {
        malformed(QStringLiteral("values are nested more than %1 levels deep").arg(kMaxDepth));
    }
    switch (value.type()) {
    case QCborValue::Null:
        return Value();
    case QCborValue::False:
        return Value(false);
    case QCborValue::True:
        return Value(true);
    case QCborValue::Integer:
        return Value(value.toInteger());
    case QCborValue::Double:
        return Value(value.toDouble());
    case QCborValue::String:
        return Value(value.toString());
    case QCborValue::ByteArray:
        return Value::fromBytes(value.toByteArray());
    case QCborValue::Array:
        return Value(decodeArray(value, depth));
    case QCborValue::Map: {
        Map out;
        const QCborMap m = value.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            // CBOR allows keys of any type, but a field name is a string. Without this test
            // toString() would turn an integer key such as 5 into an empty name.
            if (!it.key().isString()) {
                malformed(QStringLiteral("a field name is not text"));
            }
            out.insert(it.key().toString(), decodeValueAt(it.value(), depth + 1));
        }
        return Value(out);
    }
    case QCborValue::Tag:
        if (value.tag() == QCborTag(kTimestampTag)) {
            return Value(decodeTimestamp(value));
        }
        if (value.tag() == QCborTag(kTransformTag)) {
            return decodeTransform(value.taggedValue(), depth);
        }
        malformed(QStringLiteral("unknown value tag %1").arg(quint64(value.tag())));
    // Takes in every remaining CBOR type, including undefined, which is what QCborMap::value()
    // returns for an absent key. A missing value is therefore an error here and is not read as
    // null.
    default:
        malformed(QStringLiteral("a value of an unsupported type"));
    }
}

// Segments are sent as separate array items and not joined with dots, so a segment that itself
// contains a dot survives: ["a.b", "c"] stays two segments.
QCborArray encodeFieldPath(const FieldPath& path) {
    QCborArray out;
    for (const QString& s : path.segments()) {
        out.append(s);
    }
    return out;
}

// An absent path arrives as undefined and fails the array test. An empty array is refused too, so
// a decoded path has at least one segment.
FieldPath decodeFieldPath(const QCborValue& value) {
    if (!value.isArray() || value.toArray().isEmpty()) {
        malformed(QStringLiteral("a field path is missing"));
    }
    QStringList segments;
    for (const QCborValue& s : value.toArray()) {
        if (!s.isString() || s.toString().isEmpty()) {
            malformed(QStringLiteral("a field path has an empty segment"));
        }
        segments.append(s.toString());
    }
    // Only the single segment "__name__" stands for the document id. In a longer path, such as
    // ["a", "__name__"], it is an ordinary segment.
    if (segments == QStringList{QStringLiteral("__name__")}) {
        return FieldPath::documentId();
    }
    return FieldPath::fromSegments(segments);
}

ResourcePath parsePath(const QString& text) {
    return ResourcePath::parse(text); // throws invalidArgument for bad segments
}

} // namespace

QCborValue encodeValue(const Value& value) {
    return encodeValueAt(value, 0);
}

Value decodeValue(const QCborValue& value) {
    return decodeValueAt(value, 0);
}

// Wrapping the map in a Value sends it through the map case of encodeValueAt, so toMap() gets a
// real map back. It also makes the map itself level 0, as in decodeFields.
QCborMap encodeFields(const Map& fields) {
    return encodeValue(Value(fields)).toMap();
}

Map decodeFields(const QCborValue& value) {
    // decodeValue accepts other types as well, so the map test has to come first. An absent member
    // is undefined and is refused here, whereas a document without fields must send an empty map.
    if (!value.isMap()) {
        malformed(QStringLiteral("document fields must be a map"));
    }
    return decodeValue(value).toMap();
}

QCborValue encodeTimestamp(Timestamp timestamp) {
    return QCborValue(QCborTag(kTimestampTag),
                      QCborArray{timestamp.seconds, static_cast<qint64>(timestamp.nanos)});
}

// Takes both the tagged form written by encodeTimestamp and a bare two-item array. The tag number
// is not compared here; decodeValueAt does that before it calls this function.
Timestamp decodeTimestamp(const QCborValue& value) {
    const QCborValue inner = value.isTag() ? value.taggedValue() : value;
    const QCborArray parts = inner.toArray();
    // A missing timestamp is undefined and fails the array test. Seconds may be negative, but
    // nanos must lie in 0 to 999'999'999, which also keeps the cast to qint32 below from losing
    // bits: 1'000'000'000 is refused.
    if (!inner.isArray() || parts.size() != 2 || !parts.at(0).isInteger() ||
        !parts.at(1).isInteger() || parts.at(1).toInteger() < 0 ||
        parts.at(1).toInteger() > 999'999'999) {
        malformed(QStringLiteral("a timestamp is damaged"));
    }
    return Timestamp{parts.at(0).toInteger(), static_cast<qint32>(parts.at(1).toInteger())};
}

QCborMap encodeDocument(const docstore::StoredDocument& document) {
    QCborMap out;
    out.insert(key("p"), document.path.toString());
    out.insert(key("f"), encodeFields(document.fields));
    out.insert(key("v"), document.version);
    out.insert(key("c"), encodeTimestamp(document.createTime));
    out.insert(key("u"), encodeTimestamp(document.updateTime));
    return out;
}

// Path, fields and both times are required, because their decoders throw on an absent member. An
// absent version does not throw and reads as 0.
docstore::StoredDocument decodeDocument(const QCborValue& value) {
    if (!value.isMap()) {
        malformed(QStringLiteral("a document must be a map"));
    }
    const QCborMap m = value.toMap();
    docstore::StoredDocument d;
    d.path = decodePath(m.value(key("p")));
    if (!d.path.isDocument()) {
        malformed(QStringLiteral("\"%1\" is not a document path").arg(d.path.toString()));
    }
    d.fields = decodeFields(m.value(key("f")));
    d.version = m.value(key("v")).toInteger();
    d.createTime = decodeTimestamp(m.value(key("c")));
    d.updateTime = decodeTimestamp(m.value(key("u")));
    return d;
}

QCborArray encodeDocuments(const QList<docstore::StoredDocument>& documents) {
    QCborArray out;
    for (const auto& d : documents) {
        out.append(encodeDocument(d));
    }
    return out;
}

QList<docstore::StoredDocument> decodeDocuments(const QCborValue& value) {
    if (!value.isArray()) {
        malformed(QStringLiteral("a list of documents was expected"));
    }
    QList<docstore::StoredDocument> out;
    for (const QCborValue& v : value.toArray()) {
        out.append(decodeDocument(v));
    }
    return out;
}

ResourcePath decodePath(const QCborValue& value) {
    if (!value.isString()) {
        malformed(QStringLiteral("a path must be text"));
    }
    return parsePath(value.toString());
}

// Filters and orders are written even when empty, whereas limit and cursor appear only when set.
// decodeQuery tells "not set" from "set" by whether the key is present.
QCborMap encodeQuery(const docstore::QuerySpec& query) {
    QCborMap out;
    out.insert(key("parent"), query.parent.toString());
    out.insert(key("cid"), query.collectionId);
    out.insert(key("all"), query.allDescendants);
    QCborArray filters;
    for (const docstore::Filter& f : query.filters) {
        filters.append(
            QCborArray{encodeFieldPath(f.field), docstore::opName(f.op), encodeValue(f.value)});
    }
    out.insert(key("where"), filters);
    QCborArray orders;
    for (const docstore::OrderBy& o : query.orderBy) {
        // The direction is sent as a flag, true for descending, and not as the enum's number, so
        // the order of the Direction enumerators does not matter on the wire.
        orders.append(
            QCborArray{encodeFieldPath(o.field), o.direction == docstore::Direction::descending});
    }
    out.insert(key("order"), orders);
    if (query.limit) {
        out.insert(key("limit"), *query.limit);
    }
    if (query.startAfter) {
        out.insert(key("after"), encodeValue(Value(*query.startAfter)));
    }
    return out;
}

docstore::QuerySpec decodeQuery(const QCborValue& value) {
    if (!value.isMap()) {
        malformed(QStringLiteral("a query must be a map"));
    }
    const QCborMap m = value.toMap();
    docstore::QuerySpec q;
    const QCborValue parent = m.value(key("parent"));
    if (!parent.isString()) {
        malformed(QStringLiteral("the query has no parent path"));
    }
    // Empty text stands for the root and leaves the parent as QuerySpec constructs it. Any other
    // text has to name a document.
    if (!parent.toString().isEmpty()) {
        q.parent = parsePath(parent.toString());
        if (!q.parent.isDocument()) {
            malformed(QStringLiteral("a query's parent must be a document"));
        }
    }
    const QCborValue cid = m.value(key("cid"));
    // The collection id is a single path segment, so "a/b" is refused. The levels above it belong
    // in the parent path.
    if (!cid.isString() || cid.toString().isEmpty() || cid.toString().contains(QLatin1Char('/'))) {
        malformed(QStringLiteral("the query has no valid collection id"));
    }
    q.collectionId = cid.toString();
    q.allDescendants = m.value(key("all")).toBool();
    if (q.allDescendants && !q.parent.isRoot()) {
        // Collection-group queries below a document are fine; nothing to check here.
    }
    // An absent list reads as an empty array, so a query without filters or orders is valid. An
    // entry that is present must have its exact number of parts; one damaged entry fails the whole
    // query.
    for (const QCborValue& f : m.value(key("where")).toArray()) {
        const QCborArray parts = f.toArray();
        if (!f.isArray() || parts.size() != 3 || !parts.at(1).isString()) {
            malformed(QStringLiteral("a query filter is damaged"));
        }
        q.filters.append(docstore::Filter{decodeFieldPath(parts.at(0)),
                                          docstore::parseOp(parts.at(1).toString()),
                                          decodeValue(parts.at(2))});
    }
    for (const QCborValue& o : m.value(key("order")).toArray()) {
        const QCborArray parts = o.toArray();
        if (!o.isArray() || parts.size() != 2) {
            malformed(QStringLiteral("a query order is damaged"));
        }
        q.orderBy.append(docstore::OrderBy{decodeFieldPath(parts.at(0)),
                                           parts.at(1).toBool() ? docstore::Direction::descending
                                                                : docstore::Direction::ascending});
    }
    if (m.contains(key("limit"))) {
        const QCborValue limit = m.value(key("limit"));
        // Zero is refused along with negative numbers. A query without a limit leaves the key out
        // instead of sending 0.
        if (!limit.isInteger() || limit.toInteger() <= 0) {
            malformed(QStringLiteral("the query limit must be a positive integer"));
        }
        q.limit = limit.toInteger();
    }
    if (m.contains(key("after"))) {
        // Starts at depth 0 because encodeQuery wraps the cursor in a Value, which makes the array
        // level 0 and its elements level 1.
        q.startAfter = decodeArray(m.value(key("after")), 0);
    }
    return q;
}

// The kind decides which payload is written: "data" for set and merge, "fu" for update, neither
// for the others. The kind goes out as the enumerator's number, so reordering Write::Kind changes
// the wire format.
QCborMap encodeWrite(const docstore::Write& write) {
    QCborMap out;
    out.insert(key("k"), static_cast<qint64>(write.kind));
    out.insert(key("p"), write.path.toString());
    if (write.kind == docstore::Write::Kind::set || write.kind == docstore::Write::Kind::merge) {
        out.insert(key("data"), encodeFields(write.data));
    }
    if (write.kind == docstore::Write::Kind::update) {
        QCborArray updates;
        for (const auto& [field, value] : write.fieldUpdates) {
            // Pairs in an array keep the order of fieldUpdates and allow a path of several
            // segments, which a text key could not carry without joining them.
            updates.append(QCborArray{encodeFieldPath(field), encodeValue(value)});
        }
        out.insert(key("fu"), updates);
    }
    // Tests whether a version is set, not whether it is nonzero, so an expected version of 0 is
    // sent too.
    if (write.expectedVersion) {
        out.insert(key("ev"), *write.expectedVersion);
    }
    return out;
}

// Payload members are read when present, whatever the kind. An absent "fu" yields no field
// updates, and an absent "ev" leaves the write without a precondition.
docstore::Write decodeWrite(const QCborValue& value) {
    if (!value.isMap()) {
        malformed(QStringLiteral("a write must be a map"));
    }
    const QCborMap m = value.toMap();
    docstore::Write w;
    const QCborValue kind = m.value(key("k"));
    // The bounds are checked before the cast below. verify is the upper one, so a kind numbered
    // after it is refused until this line changes.
    if (!kind.isInteger() || kind.toInteger() < 0 ||
        kind.toInteger() > static_cast<qint64>(docstore::Write::Kind::verify)) {
        malformed(QStringLiteral("a write has an unknown kind"));
    }
    w.kind = static_cast<docstore::Write::Kind>(kind.toInteger());
    w.path = decodePath(m.value(key("p")));
    if (m.contains(key("data"))) {
        w.data = decodeFields(m.value(key("data")));
    }
    for (const QCborValue& u : m.value(key("fu")).toArray()) {
        const QCborArray parts = u.toArray();
        if (!u.isArray() || parts.size() != 2) {
            malformed(QStringLiteral("a field update is damaged"));
        }
        w.fieldUpdates.append({decodeFieldPath(parts.at(0)), decodeValue(parts.at(1))});
    }
    if (m.contains(key("ev"))) {
        const QCborValue ev = m.value(key("ev"));
        // 0 is a valid version here and -1 is not, and a value that is no integer is refused, so a
        // damaged precondition stops the write instead of being dropped.
        if (!ev.isInteger() || ev.toInteger() < 0) {
            malformed(QStringLiteral("a precondition must be a version number"));
        }
        w.expectedVersion = ev.toInteger();
    }
    return w;
}

QCborMap encodeTarget(const docstore::ListenTarget& target) {
    QCborMap out;
    if (target.kind == docstore::ListenTarget::Kind::document) {
        out.insert(key("doc"), target.documentPath.toString());
    } else {
        out.insert(key("query"), encodeQuery(target.query));
    }
    return out;
}

// The key present selects the kind of target, and "doc" wins if both are there. With neither,
// decodeQuery receives undefined and throws, so an empty map is not a valid target.
docstore::ListenTarget decodeTarget(const QCborValue& value) {
    if (!value.isMap()) {
        malformed(QStringLiteral("a listen target must be a map"));
    }
    const QCborMap m = value.toMap();
    docstore::ListenTarget t;
    if (m.contains(key("doc"))) {
        t.kind = docstore::ListenTarget::Kind::document;
        t.documentPath = decodePath(m.value(key("doc")));
        if (!t.documentPath.isDocument()) {
            malformed(
                QStringLiteral("\"%1\" is not a document path").arg(t.documentPath.toString()));
        }
        return t;
    }
    t.kind = docstore::ListenTarget::Kind::query;
    t.query = decodeQuery(m.value(key("query")));
    return t;
}

QCborMap encodeError(const QString& kind, const QString& code, const QString& message) {
    QCborMap out;
    out.insert(member::kErrorKind, kind);
    out.insert(member::kErrorCode, code);
    out.insert(member::kMessage, message);
    return out;
}

// Does not throw: a value that is no map, or one lacking members, gives empty strings. Callers
// have to cope with an empty kind or code.
ErrorInfo decodeError(const QCborValue& value) {
    const QCborMap m = value.toMap();
    return ErrorInfo{m.value(member::kErrorKind).toString(), m.value(member::kErrorCode).toString(),
                     m.value(member::kMessage).toString()};
}

// The code travels by name, not by number, and storeErrorCodeFromName turns it back. Renumbering
// StoreErrorCode is therefore harmless on the wire, while renaming a code is not.
QCborMap encodeStoreError(const StoreError& error) {
    return encodeError(QStringLiteral("store"), docstore::storeErrorCodeName(error.code()),
                       error.message());
}

// Compares against storeErrorCodeName for each listed code, so the names are not spelled out a
// second time. The match is exact, and a code missing from this list yields nullopt even if it has
// a name.
std::optional<StoreErrorCode> storeErrorCodeFromName(const QString& name) {
    for (StoreErrorCode code :
         {StoreErrorCode::invalidArgument, StoreErrorCode::notFound, StoreErrorCode::alreadyExists,
          StoreErrorCode::permissionDenied, StoreErrorCode::aborted, StoreErrorCode::unavailable,
          StoreErrorCode::failedPrecondition, StoreErrorCode::cancelled,
          StoreErrorCode::resourceExhausted, StoreErrorCode::internal}) {
        if (docstore::storeErrorCodeName(code) == name) {
            return code;
        }
    }
    return std::nullopt;
}

QByteArray encodeFrame(const QCborMap& frame) {
    return QCborValue(frame).toCbor();
}

// Returns nullopt for bytes that do not parse and for a top-level value other than a map; error
// may be null when the caller does not want the text. The members are not checked, which is left
// to the decoder that reads them.
std::optional<QCborMap> decodeFrame(const QByteArray& bytes, QString* error) {
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(bytes, &parseError);
    if (parseError.error != QCborError::NoError) {
        if (error) {
            *error =
                QStringLiteral("the frame is not valid CBOR (%1)").arg(parseError.errorString());
        }
        return std::nullopt;
    }
    if (!value.isMap()) {
        if (error) {
            *error = QStringLiteral("a frame must be a CBOR map");
        }
        return std::nullopt;
    }
    return value.toMap();
}

// An empty encode function selects encodeDocument. A caller that supplies its own must return the
// same layout, since decodeCommitEvent reads the result with decodeDocument.
QCborMap encodeCommitEvent(const CommitEvent& event,
                           const std::function<QCborMap(const StoredDocument&)>& encode) {
    QCborArray snapshots;
    for (const ListenerSnapshot& snapshot : event.snapshots) {
        QCborArray changes;
        for (const ViewChange& change : snapshot.changes) {
            QCborMap entry;
            entry.insert(member::kChangePath, change.path.toString());
            entry.insert(member::kInView, change.inView);
            // A document and the gone flag exclude each other on the wire, and the document wins.
            // A change with neither key says only whether the path is in the view.
            if (change.document) {
                entry.insert(member::kChangedDocument,
                             encode ? encode(*change.document) : encodeDocument(*change.document));
            } else if (change.gone) {
                entry.insert(member::kGone, true);
            }
            changes.append(entry);
        }
        QCborMap snap;
        snap.insert(member::kListenerId, snapshot.listenerId);
        snap.insert(member::kChanges, changes);
        snapshots.append(snap);
    }
    // The qualification is needed because the parameter named event hides the function of that
    // name.
    QCborMap frame = wire::event(ev::kCommit);
    frame.insert(member::kSequence, event.sequence);
    frame.insert(member::kTime, encodeTimestamp(event.time));
    frame.insert(member::kSnapshots, snapshots);
    if (event.acknowledges) {
        frame.insert(member::kAcknowledges, *event.acknowledges);
    }
    return frame;
}

// More lenient than the request decoders about the frame itself: an absent time, snapshot list or
// acknowledgement leaves that part unset or empty. Paths, documents and a time that is present are
// still checked, and one damaged entry throws away the whole event.
CommitEvent decodeCommitEvent(const QCborMap& frame) {
    CommitEvent event;
    event.sequence = integer(frame, member::kSequence);
    if (frame.contains(member::kTime)) {
        event.time = decodeTimestamp(frame.value(member::kTime));
    }
    for (const QCborValue& value : frame.value(member::kSnapshots).toArray()) {
        const QCborMap snap = value.toMap();
        ListenerSnapshot snapshot;
        snapshot.listenerId = integer(snap, member::kListenerId);
        for (const QCborValue& c : snap.value(member::kChanges).toArray()) {
            const QCborMap m = c.toMap();
            ViewChange change;
            change.path = decodePath(m.value(member::kChangePath));
            change.inView = m.value(member::kInView).toBool();
            if (m.contains(member::kChangedDocument)) {
                change.document = decodeDocument(m.value(member::kChangedDocument));
            } else {
                change.gone = m.value(member::kGone).toBool();
            }
            snapshot.changes.append(std::move(change));
        }
        event.snapshots.append(std::move(snapshot));
    }
    // An absent key is undefined and so fails the integer test, leaving acknowledges empty, which
    // differs from acknowledging request 0.
    if (frame.value(member::kAcknowledges).isInteger()) {
        event.acknowledges = frame.value(member::kAcknowledges).toInteger();
    }
    return event;
}

QCborMap request(const char* operation, qint64 requestId) {
    QCborMap frame;
    frame.insert(member::kOp, QString::fromLatin1(operation));
    frame.insert(member::kId, requestId);
    return frame;
}

QCborMap event(const char* kind) {
    QCborMap frame;
    frame.insert(member::kEvent, QString::fromLatin1(kind));
    return frame;
}

// An absent member and one that is not text both give an empty string, so the caller cannot tell
// them from empty text.
QString text(const QCborMap& frame, QLatin1String name) {
    return frame.value(name).toString();
}

// The type test matters because toInteger() would convert a double: 3.7 yields defaultValue here,
// not 3.
qint64 integer(const QCborMap& frame, QLatin1String name, qint64 defaultValue) {
    const QCborValue v = frame.value(name);
    return v.isInteger() ? v.toInteger() : defaultValue;
}

} // namespace velmora::remote::wire
