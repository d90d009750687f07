/*
 * Checks writes and computes what they make of a document. validateWrite() looks at the write
 * alone and refuses bad paths, names, values and overlapping updates; applyWrite() then builds the
 * new fields, resolving transforms against the fields from before the write, and
 * applyWriteToDocument() adds version and times. WriteBatch runs a list of writes over documents
 * it reads once each, keeping the state before and after, so later writes see the results of
 * earlier ones. applyWrite() does not validate, so validateWrite() has to come first.
 */
#include "platform/docstore/engine/write_applier.h"

#include "platform/docstore/engine/query_engine.h"
#include "platform/docstore/store_error.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace velmora::docstore::engine {

namespace {

[[noreturn]] void invalid(const QString& message) {
    throw StoreError(StoreErrorCode::invalidArgument, message);
}

// Whether a delete marker may appear in the data being checked. Only merge allows it there; update
// handles its own deletes before checking values.
enum class DeleteRule { forbidden, allowed };

// Names of the form __...__ are kept for the store itself.
bool isReserved(const QString& name) {
    // The length test keeps the two pairs of underscores from overlapping: "___" is an ordinary
    // name, "____" is reserved.
    return name.size() >= 4 && name.startsWith(QLatin1String("__")) &&
           name.endsWith(QLatin1String("__"));
}

void checkFieldName(const QString& name, const QString& where) {
    if (name.isEmpty()) {
        invalid(
            QStringLiteral("Invalid data at \"%1\": a field name must not be empty.").arg(where));
    }
    if (isReserved(name)) {
        invalid(QStringLiteral("Invalid data at \"%1\": field names of the form __...__ are "
                               "reserved (\"%2\").")
                    .arg(where, name));
    }
}

// The location is cut to 200 characters because it grows with every nested key.
void arrayInArray(const QString& where) {
    invalid(QStringLiteral("Invalid data at \"%1\": an array cannot hold another array directly "
                           "(put the inner array in a map).")
                .arg(where.left(200)));
}

void tooDeep(const QString& where) {
    invalid(QStringLiteral("Invalid data at \"%1\": maps and arrays nest at most %2 levels deep.")
                .arg(where.left(200))
                .arg(kMaxNesting));
}

// depth: the level the value sits at (a top-level field is at level 1).
void checkValue(const Value& v, const QString& where, DeleteRule deletes, bool inArray,
                int depth = 1) {
    // Only containers are limited, so a plain value may sit one level below the deepest map.
    // Throwing here also stops the recursion.
    if ((v.isMap() || v.isArray()) && depth > kMaxNesting) {
        tooDeep(where);
    }
    if (v.isTimestamp()) {
        const qint64 seconds = v.toTimestamp().seconds;
        if (seconds < kMinTimestampSeconds || seconds > kMaxTimestampSeconds) {
            invalid(QStringLiteral("Invalid data at \"%1\": a timestamp must lie in the years 1 "
                                   "to 9999.")
                        .arg(where));
        }
    }
    if (const Transform* t = v.transform()) {
        // resolve() does not look for transforms inside arrays, so one let through here would stay
        // unresolved and be encoded as null. The flag is passed on through maps, so a map within
        // an array is covered too.
        if (inArray) {
            invalid(QStringLiteral("Invalid data at \"%1\": %2 cannot be used inside an array.")
                        .arg(where, v.debugString()));
        }
        if (t->kind == TransformKind::deleteField && deletes == DeleteRule::forbidden) {
            invalid(QStringLiteral("Invalid data at \"%1\": FieldValue.delete() can only be used "
                                   "in update() or set() with merge, at the top of a field.")
                        .arg(where));
        }
        // applyTransform() relies on this: it returns the operand as the field's value when there
        // is no number to add to.
        if (t->kind == TransformKind::increment && !t->operand.isNumber()) {
            invalid(QStringLiteral("Invalid data at \"%1\": increment needs a number.").arg(where));
        }
        // The elements of a union or removal are compared with and added to array elements, so the
        // rules for those hold: no direct arrays and no transforms.
        for (const Value& e : t->elements) {
            if (e.isArray()) {
                arrayInArray(where);
            }
            checkValue(e, where, DeleteRule::forbidden, true);
        }
        return;
    }
    if (v.isArray()) {
        const Array a = v.toArray();
        for (const Value& e : a) {
            if (e.isArray()) {
                arrayInArray(where);
            }
            checkValue(e, where, DeleteRule::forbidden, true, depth + 1);
        }
    } else if (v.isMap()) {
        const Map m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            checkFieldName(it.key(), where);
            // The location grows into a dotted path such as a.b.c, and the delete rule is handed
            // down, so a merge may delete nested fields as well.
            checkValue(it.value(), where + QLatin1Char('.') + it.key(), deletes, inArray,
                       depth + 1);
        }
    }
}

void checkFields(const Map& data, DeleteRule deletes) {
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        // Checked apart from checkFieldName() because the key is itself the location, and an empty
        // one would leave the message pointing nowhere.
        if (it.key().isEmpty()) {
            invalid(QStringLiteral("Invalid data: a field name must not be empty."));
        }
        checkFieldName(it.key(), it.key());
        checkValue(it.value(), it.key(), deletes, false);
    }
}

// Computes a field's new value from the one it had; previous is nullopt when the field is missing
// or the write ignores old content.
Value applyTransform(const Transform& t, const std::optional<Value>& previous,
                     Timestamp commitTime) {
    switch (t.kind) {
    case TransformKind::serverTimestamp:
        return commitTime;
    case TransformKind::increment: {
        // A missing or non-numeric field counts as a fresh start, so increment by 5 over a string
        // gives 5.
        if (!previous || !previous->isNumber()) {
            return t.operand;
        }
        if (previous->isInt() && t.operand.isInt()) {
            const qint64 a = previous->toInt();
            const qint64 b = t.operand.toInt();
            qint64 sum;
            // Integers stop at the limits instead of wrapping: the maximum plus 1 stays the
            // maximum. A sum overflows only when both numbers have the same sign, so the sign of b
            // tells which limit was passed.
            if (__builtin_add_overflow(a, b, &sum)) {
                return b > 0 ? std::numeric_limits<qint64>::max()
                             : std::numeric_limits<qint64>::min();
            }
            return sum;
        }
        // One real operand makes the result real: 2 plus 0.5 gives 2.5.
        return previous->toDouble() + t.operand.toDouble();
    }
    case TransformKind::arrayUnion: {
        Array result = (previous && previous->isArray()) ? previous->toArray() : Array();
        // Each element is looked up in the growing result, so repeats among the new elements go in
        // once: [1] with 2 and 2 gives [1, 2]. Repeats already stored are left alone.
        for (const Value& e : t.elements) {
            const bool present = std::any_of(result.cbegin(), result.cend(), [&](const Value& r) {
                return compareValues(r, e) == 0;
            });
            if (!present) {
                result.append(e);
            }
        }
        return result;
    }
    case TransformKind::arrayRemove: {
        Array result = (previous && previous->isArray()) ? previous->toArray() : Array();
        // Every equal element goes, not just the first: removing 1 from [1, 2, 1] leaves [2]. A
        // field that held no array ends up as an empty one.
        result.removeIf([&](const Value& r) {
            return std::any_of(t.elements.cbegin(), t.elements.cend(),
                               [&](const Value& e) { return compareValues(r, e) == 0; });
        });
        return result;
    }
    case TransformKind::deleteField:
        // mergeInto() and applyWrite() take deletes out before resolving, and validateWrite()
        // refuses them elsewhere.
        break;
    }
    return {};
}

// Timestamps are kept to the microsecond.
Timestamp truncated(Timestamp t) {
    // 123456789 ns becomes 123456000; the seconds are untouched.
    t.nanos -= t.nanos % 1000;
    return t;
}

Value truncatedTimestamps(const Value& v) {
    if (v.isTimestamp()) {
        return truncated(v.toTimestamp());
    }
    if (v.isArray()) {
        Array a = v.toArray();
        for (Value& e : a) {
            e = truncatedTimestamps(e);
        }
        return a;
    }
    return v;
}

// A value with every transform in it resolved against the previous value at that place.
Value resolve(const Value& v, const std::optional<Value>& previous, Timestamp commitTime) {
    if (const Transform* t = v.transform()) {
        return truncatedTimestamps(applyTransform(*t, previous, truncated(commitTime)));
    }
    if (v.isMap()) {
        const Map m = v.toMap();
        // When the old value was not a map, the transforms below find no previous value and start
        // fresh.
        const Map before = (previous && previous->isMap()) ? previous->toMap() : Map();
        Map out;
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            // Each key is paired with its own old value, so {n: increment(1)} over {n: 4} gives
            // {n: 5}. Old keys absent from the new map are not carried over; only mergeInto()
            // keeps them.
            auto b = before.constFind(it.key());
            out.insert(it.key(),
                       resolve(it.value(),
                               b == before.cend() ? std::nullopt : std::optional<Value>(b.value()),
                               commitTime));
        }
        return out;
    }
    return truncatedTimestamps(v);
}

// Recursive over the path, which validateWrite() bounds; deeper paths are refused here too.
void setAt(Map& fields, const QStringList& path, qsizetype index, const Value& value) {
    if (path.size() > kMaxNesting + 1) {
        tooDeep(path.join(QLatin1Char('.')));
    }
    // The path must have at least one segment. validateWrite() refuses empty update paths, and
    // mergeInto() appends a key before each call.
    const QString& key = path[index];
    if (index == path.size() - 1) {
        fields.insert(key, value);
        return;
    }
    Map child = fields.value(key).toMap(); // a non-map is replaced by a map
    setAt(child, path, index + 1, value);
    // The child is a separate copy, so it has to be written back at each level. Setting a.b in {a:
    // {c: 1}} gives {a: {b: ..., c: 1}}.
    fields.insert(key, Value(child));
}

void removeAt(Map& fields, const QStringList& path, qsizetype index) {
    if (path.size() > kMaxNesting + 1) {
        tooDeep(path.join(QLatin1Char('.')));
    }
    const QString& key = path[index];
    if (index == path.size() - 1) {
        fields.remove(key);
        return;
    }
    auto it = fields.find(key);
    // Unlike setAt(), a delete creates nothing on its way: if a parent is missing or is no map,
    // there is nothing to remove.
    if (it == fields.end() || !it.value().isMap()) {
        return;
    }
    Map child = it.value().toMap();
    removeAt(child, path, index + 1);
    // The parent stays even when it is now empty: removing a.b from {a: {b: 1}} leaves {a: {}}.
    it.value() = Value(child);
}

// Merge-set: every leaf of data (a non-map value or an empty map) is written at its path.
void mergeInto(Map& target, const Map& current, const Map& data, QStringList& prefix,
               Timestamp commitTime) {
    // Results go into target while old values are read from current, so no transform sees the
    // outcome of another field of the same write. Merging {a: {y: 3}} into {a: {x: 1}, b: 2} gives
    // {a: {x: 1, y: 3}, b: 2}.
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        prefix.append(it.key());
        const Value& v = it.value();
        const Transform* t = v.transform();
        if (t && t->kind == TransformKind::deleteField) {
            removeAt(target, prefix, 0);
        } else if (v.isMap() && !v.toMap().isEmpty()) {
            // Only a map with content is merged key by key; an empty one takes the last branch and
            // replaces whatever the field held.
            mergeInto(target, current, v.toMap(), prefix, commitTime);
        } else {
            setAt(target, prefix, 0,
                  resolve(v, fieldValue(current, FieldPath::fromSegments(prefix)), commitTime));
        }
        // One list serves the whole recursion as the current path, so each append needs this
        // matching removal.
        prefix.removeLast();
    }
}

} // namespace

// Throws invalidArgument for the first problem found. It never sees the stored document, so a
// missing document or a version mismatch shows only when the write is applied.
void validateWrite(const Write& write) {
    if (!write.path.isDocument()) {
        invalid(QStringLiteral("Invalid document path \"%1\": a document path needs an even "
                               "number of segments.")
                    .arg(write.path.toString()));
    }
    // Collections and document ids alternate, so the ids sit at the odd positions: 1 and 3 in a
    // path of four segments.
    for (qsizetype i = 1; i < write.path.segments().size(); i += 2) {
        if (isReserved(write.path.segments()[i])) {
            invalid(QStringLiteral("Invalid document path \"%1\": document ids of the form "
                                   "__...__ are reserved.")
                        .arg(write.path.toString()));
        }
    }
    switch (write.kind) {
    case Write::Kind::set:
        checkFields(write.data, DeleteRule::forbidden);
        break;
    case Write::Kind::merge:
        checkFields(write.data, DeleteRule::allowed);
        break;
    case Write::Kind::update: {
        // Tested first, which bounds the work of the loops and the sort below.
        if (write.fieldUpdates.size() > kMaxFieldPaths) {
            invalid(QStringLiteral("Invalid update: at most %1 fields can be given, not %2.")
                        .arg(kMaxFieldPaths)
                        .arg(write.fieldUpdates.size()));
        }
        for (const auto& [path, value] : write.fieldUpdates) {
            if (path.isEmpty() || path.isDocumentId()) {
                invalid(QStringLiteral("Invalid field path \"%1\" in update.")
                            .arg(path.toString().left(200)));
            }
            // A path one segment longer than the nesting limit is fine: its last segment names a
            // value, and only those before it are maps.
            if (path.segments().size() > kMaxNesting + 1) {
                tooDeep(path.toString());
            }
            for (const QString& segment : path.segments()) {
                checkFieldName(segment, path.toString());
            }
            const Transform* t = value.transform();
            // A delete standing for the whole field is legal here but checkValue() would refuse
            // it, so it is skipped. One nested inside a value still reaches that check and fails.
            if (t && t->kind == TransformKind::deleteField) {
                continue;
            }
            // The value sits as deep as its path is long.
            checkValue(value, path.toString(), DeleteRule::forbidden, false,
                       static_cast<int>(path.segments().size()));
        }
        // A field given twice (or inside another given field): sorted, a path's extensions
        // follow it directly.
        QList<qsizetype> order(write.fieldUpdates.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts positions rather than the updates, which applyWrite() applies in the order given.
        // Being stable, it keeps equal paths in that order.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return write.fieldUpdates[a].first < write.fieldUpdates[b].first;
        });
        auto isDelete = [&](qsizetype i) {
            const Transform* t = write.fieldUpdates[i].second.transform();
            return t && t->kind == TransformKind::deleteField;
        };
        // Comparing neighbours is enough: with a, a.b and a.c the pair a and a.b already clashes.
        // A delete does not count as covering what lies inside it, so deleting a while setting a.b
        // passes, but setting a while deleting a.b is refused.
        for (qsizetype k = 0; k + 1 < order.size(); ++k) {
            const qsizetype a = order[k];
            const qsizetype b = order[k + 1];
            const FieldPath& pa = write.fieldUpdates[a].first;
            const FieldPath& pb = write.fieldUpdates[b].first;
            const bool clash =
                (!isDelete(a) && pa.isPrefixOf(pb)) || (!isDelete(b) && pb.isPrefixOf(pa));
            if (clash) {
                // Puts the covering field first in the message, whichever way round the pair was
                // sorted.
                const bool aFirst = !isDelete(a) && pa.isPrefixOf(pb);
                invalid(QStringLiteral("Invalid update: field \"%1\" is given twice (also as "
                                       "\"%2\").")
                            .arg((aFirst ? pa : pb).toString(), (aFirst ? pb : pa).toString()));
            }
        }
        break;
    }
    case Write::Kind::remove:
    case Write::Kind::verify:
        break;
    }
}

// Takes and returns the fields alone, with nullopt for a document that does not exist. The input
// is not changed, so a caller can keep it as the state before the write.
std::optional<Map> applyWrite(const std::optional<Map>& current, const Write& write,
                              Timestamp commitTime) {
    switch (write.kind) {
    case Write::Kind::set:
        // No previous value is passed, so transforms ignore the replaced document: increment by 5
        // gives 5 even where the field held 3.
        return resolve(Value(write.data), std::nullopt, commitTime).toMap();
    case Write::Kind::merge: {
        const Map before = current.value_or(Map());
        Map result = before;
        QStringList prefix;
        mergeInto(result, before, write.data, prefix, commitTime);
        return result;
    }
    case Write::Kind::update: {
        if (!current) {
            throw StoreError(
                StoreErrorCode::notFound,
                QStringLiteral("No document to update: %1").arg(write.path.toString()));
        }
        Map result = *current;
        for (const auto& [path, value] : write.fieldUpdates) {
            const Transform* t = value.transform();
            if (t && t->kind == TransformKind::deleteField) {
                removeAt(result, path.segments(), 0);
            } else {
                // Old values come from current, not from the partly updated result. With {a: {m:
                // 1, n: 4}}, deleting a and then incrementing a.n by 1 gives {a: {n: 5}}.
                setAt(result, path.segments(), 0,
                      resolve(value, fieldValue(*current, path), commitTime));
            }
        }
        return result;
    }
    case Write::Kind::remove:
        return std::nullopt;
    case Write::Kind::verify:
        return current;
    }
    return current;
}

void checkExpectedVersion(const Write& write, const std::optional<StoredDocument>& current) {
    // A missing document counts as version 0, which is how an expected 0 means that it must not
    // exist. Without an expectation nothing is checked.
    if (write.expectedVersion && (current ? current->version : 0) != *write.expectedVersion) {
        throw StoreError(StoreErrorCode::aborted,
                         QStringLiteral("The document \"%1\" was changed by another writer; the "
                                        "transaction was not applied.")
                             .arg(write.path.toString()));
    }
}

// Returns nullopt when the write leaves no document. Otherwise even a write that changes no field
// gets the new version and update time.
std::optional<StoredDocument> applyWriteToDocument(const std::optional<StoredDocument>& current,
                                                   const Write& write, qint64 version,
                                                   Timestamp writeTime) {
    std::optional<Map> fields =
        applyWrite(current ? std::optional<Map>(current->fields) : std::nullopt, write, writeTime);
    if (!fields) {
        return std::nullopt;
    }
    StoredDocument d;
    d.path = write.path;
    d.fields = std::move(*fields);
    d.version = version;
    // The creation time survives every write but not a removal: a document set again after being
    // deleted, even within one batch, starts with the new time.
    d.createTime = current ? current->createTime : writeTime;
    d.updateTime = writeTime;
    return d;
}

// ---- WriteBatch ----

WriteBatch::WriteBatch(DocumentReader read, std::optional<qint64> version, Timestamp writeTime)
    : m_read(std::move(read))
    , m_version(version)
    , m_time(writeTime) {}

// The reader is asked once per path, on first mention; from then on the batch works on its own
// copy. m_named records the paths in that order, including those only verified.
WriteBatch::Entry& WriteBatch::entry(const ResourcePath& path) {
    const QString key = path.toString();
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        Entry e;
        e.before = m_read(path);
        e.after = e.before;
        it = m_entries.insert(key, std::move(e));
        m_named.append(path);
    }
    return it.value();
}

// Loads a document into the batch without writing it, so that before() and after() can answer for
// it.
void WriteBatch::name(const ResourcePath& path) {
    entry(path);
}

// If a write throws, the earlier ones remain in the entries, so a failed batch has to be dropped
// as a whole.
void WriteBatch::apply(const QList<Write>& writes) {
    for (const Write& w : writes) {
        Entry& e = entry(w.path);
        // Checked against the state so far, not the one first read. In a batch of version 8 over a
        // document at 5, the first write may expect 5, but a second one to the same document must
        // expect 8.
        checkExpectedVersion(w, e.after);
        if (w.kind == Write::Kind::verify) {
            // Going on would give an existing document a new version and update time and list it
            // as written.
            continue;
        }
        // Without a batch version, a document keeps the version it has and a new one gets 0.
        const qint64 version = m_version ? *m_version : (e.after ? e.after->version : 0);
        e.after = applyWriteToDocument(e.after, w, version, m_time);
        // Lists each path once, in the order of first writes, however many follow; removals are
        // listed too.
        if (!e.written) {
            e.written = true;
            m_written.append(w.path);
        }
    }
}

const std::optional<StoredDocument>& WriteBatch::before(const ResourcePath& path) const {
    // Gives the returned reference something lasting to point at. A path the batch never loaded
    // therefore looks the same as a document that does not exist.
    static const std::optional<StoredDocument> none;
    auto it = m_entries.constFind(path.toString());
    return it == m_entries.cend() ? none : it->before;
}

const std::optional<StoredDocument>& WriteBatch::after(const ResourcePath& path) const {
    static const std::optional<StoredDocument> none;
    auto it = m_entries.constFind(path.toString());
    return it == m_entries.cend() ? none : it->after;
}

} // namespace velmora::docstore::engine
