#pragma once

#include "platform/docstore/path.h"
#include "platform/docstore/value.h"

#include <QList>

#include <optional>

namespace velmora::docstore {

enum class Op {
    equal,          // ==
    notEqual,       // !=
    less,           // <
    lessOrEqual,    // <=
    greater,        // >
    greaterOrEqual, // >=
    arrayContains,
    arrayContainsAny,
    in,
    notIn,
};

// Parses "==", "!=", "<", "<=", ">", ">=", "array-contains", "array-contains-any", "in",
// "not-in"; throws StoreError(invalidArgument) for anything else.
Op parseOp(const QString& op);
QString opName(Op op);

enum class Direction { ascending, descending };

struct Filter {
    FieldPath field;
    Op op = Op::equal;
    Value value;
};

struct OrderBy {
    FieldPath field;
    Direction direction = Direction::ascending;
};

// What a query asks for, independent of any host. The candidates are the documents of the
// collection `parent/collectionId`, or with allDescendants every collection named
// collectionId anywhere below `parent` (the root for a collection group).
struct QuerySpec {
    ResourcePath parent;
    QString collectionId;
    bool allDescendants = false;
    QList<Filter> filters;
    QList<OrderBy> orderBy;
    std::optional<qint64> limit;
    // Cursor: values for the normalised order (see normalizedOrderBy), the document path
    // (as a string value) standing for "__name__".
    std::optional<Array> startAfter;

    ResourcePath collectionPath() const { return parent.child(collectionId); }
};

} // namespace velmora::docstore
