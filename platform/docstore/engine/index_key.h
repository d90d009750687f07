#pragma once

#include "platform/docstore/engine/query.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace velmora::docstore::engine {

// Order-preserving byte keys for top-level scalar fields (null, booleans, numbers,
// timestamps, strings, bytes), so a host can narrow a query's candidates with an index.
// The keys only narrow: numbers are keyed as doubles and long texts by their first bytes,
// so a key range read with inclusive bounds always holds every match (and maybe more);
// the engine still decides what matches.

// The key of a value, or nullopt for values that are not indexed (arrays, maps).
std::optional<QByteArray> indexKey(const Value& value);

// Every indexed (field name, key) of a document's fields.
QList<QPair<QString, QByteArray>> indexEntries(const Map& fields);

struct IndexRange {
    QString field;
    QByteArray low;  // inclusive
    QByteArray high; // inclusive
};

// The narrowest index range the query's filters allow: an equality on a top-level field
// first, else the range filters on one top-level field. nullopt when no filter can use
// the index.
std::optional<IndexRange> indexRange(const QuerySpec& query);

} // namespace velmora::docstore::engine
