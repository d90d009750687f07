#pragma once

#include "platform/docstore/engine/document.h"
#include "platform/docstore/engine/query.h"

#include <QVarLengthArray>

#include <optional>
#include <utility>
#include <vector>

namespace velmora::docstore::engine {

// The one place that decides what a query matches and in what order. Hosts may narrow the
// candidates (by collection, by collection id) but always let this code decide.

// Bounds of one query (a listen target's included), checked before anything runs.
constexpr qsizetype kMaxFilters = 100;
constexpr qsizetype kMaxOrderBy = 100;

// Throws StoreError(invalidArgument) when the filter cannot be added to the query: the query
// holds kMaxFilters already, a value of the wrong type (in / array-contains-any need a
// non-empty array of at most 30 values, not-in of at most 10; NaN and null only with == and
// !=), or a combination the store does not support (two array-contains, array-contains with
// array-contains-any, two != or not-in, not-in with in, array-contains-any or !=).
void validateFilter(const QuerySpec& query, const Filter& filter);
// Checks a whole query (hosts re-check what clients send).
void validateQuery(const QuerySpec& query);

// The query's ordering as it is applied: the explicit orderBy, then the fields of
// inequality filters not ordered yet (ascending, by field path), then the document path in
// the direction of the last explicit order.
QList<OrderBy> normalizedOrderBy(const QuerySpec& query);

// The value of a field (nullopt when missing). FieldPath::documentId() gives the document
// path as a string.
std::optional<Value> fieldValue(const StoredDocument& document, const FieldPath& field);
std::optional<Value> fieldValue(const Map& fields, const FieldPath& field);

// Whether a document of this path is one of the query's candidates.
bool inScope(const QuerySpec& query, const ResourcePath& documentPath);
// Scope, filters, and presence of every explicitly ordered field.
bool matches(const QuerySpec& query, const StoredDocument& document);

// Compares two documents in the query's order (<0, 0, >0).
class DocumentOrder {
public:
    explicit DocumentOrder(const QuerySpec& query);
    int compare(const StoredDocument& a, const StoredDocument& b) const;
    bool operator()(const StoredDocument& a, const StoredDocument& b) const {
        return compare(a, b) < 0;
    }
    // True when the document sorts strictly after the cursor position.
    bool isAfterCursor(const StoredDocument& document, const Array& cursor) const;

private:
    QList<OrderBy> m_orders;
    std::vector<bool> m_byDocumentId; // per order: ordered by the document path
};

// A decoded document's top-level fields by their shared names (engine/value_codec.h), so that a
// query finds them by comparing pointers instead of names. It points into the map, which must
// outlive it unchanged. Built on the thread that decoded the map; elsewhere it tells nothing.
class FieldTable {
public:
    FieldTable() = default;
    explicit FieldTable(const Map& fields);
    FieldTable(const FieldTable&) = default;
    FieldTable(FieldTable&&) = default;
    FieldTable& operator=(const FieldTable&) = default;
    // Copies: QVarLengthArray's move assignment (Qt 6.4) loses the heap buffer it replaces,
    // and a document's table is replaced on every new version.
    FieldTable& operator=(FieldTable&& other) { return *this = std::as_const(other); }
    // Whether find() can answer for this thread's shared names.
    bool usable() const;
    // The value of the top-level field whose shared name is this (nullptr when the name has
    // none, which no shared key has either): nullptr when missing.
    const Value* find(const QChar* sharedName) const;

private:
    struct Entry {
        const QChar* name;
        const Value* value;
    };
    QVarLengthArray<Entry, 8> m_entries;
    quint64 m_names = 0; // sharedFieldNamesId() when every key is shared, else 0
};

// A document a host keeps, with its field table if it has one.
struct Candidate {
    const StoredDocument* document = nullptr;
    const FieldTable* fields = nullptr;
};

// Filters, sorts, applies the cursor and the limit. Candidates may hold anything.
QList<StoredDocument> applyQuery(const QuerySpec& query, QList<StoredDocument> candidates);
// The same over documents the host keeps: only those in the result are copied.
QList<StoredDocument> applyQuery(const QuerySpec& query, const std::vector<Candidate>& candidates);

} // namespace velmora::docstore::engine
