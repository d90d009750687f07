#include "platform/docstore/engine/query_engine.h"

#include "platform/docstore/store_error.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::docstore::engine {

namespace {

constexpr qsizetype kMaxDisjunction = 30;

[[noreturn]] void invalid(const QString& message) {
    throw StoreError(StoreErrorCode::invalidArgument, message);
}

bool isInequality(Op op) {
    switch (op) {
    case Op::notEqual:
    case Op::less:
    case Op::lessOrEqual:
    case Op::greater:
    case Op::greaterOrEqual:
    case Op::notIn:
        return true;
    default:
        return false;
    }
}

bool isNaN(const Value& v) {
    return v.isDouble() && std::isnan(v.toDouble());
}

int compareField(const FieldPath& field, const Value& a, const Value& b) {
    if (field.isDocumentId() && a.isString() && b.isString()) {
        return comparePaths(ResourcePath::parse(a.toString()), ResourcePath::parse(b.toString()));
    }
    return compareValues(a, b);
}

bool containsValue(const Array& values, const Value& v) {
    return std::any_of(values.cbegin(), values.cend(),
                       [&](const Value& e) { return compareValues(e, v) == 0; });
}

bool filterMatches(const Filter& filter, const StoredDocument& document) {
    const std::optional<Value> field = fieldValue(document, filter.field);
    if (!field) {
        return false; // no operator matches a missing field, != and not-in included
    }
    const Value& v = *field;
    switch (filter.op) {
    case Op::equal:
        return compareField(filter.field, v, filter.value) == 0;
    case Op::notEqual:
        // Only documents where the field holds a value other than null.
        return !v.isNull() && compareField(filter.field, v, filter.value) != 0;
    case Op::less:
    case Op::lessOrEqual:
    case Op::greater:
    case Op::greaterOrEqual: {
        if (typeOrder(v) != typeOrder(filter.value) || isNaN(v)) {
            return false; // ranges stay within one type
        }
        const int c = compareField(filter.field, v, filter.value);
        switch (filter.op) {
        case Op::less:
            return c < 0;
        case Op::lessOrEqual:
            return c <= 0;
        case Op::greater:
            return c > 0;
        default:
            return c >= 0;
        }
    }
    case Op::arrayContains:
        return v.isArray() && containsValue(v.toArray(), filter.value);
    case Op::arrayContainsAny: {
        if (!v.isArray()) {
            return false;
        }
        const Array wanted = filter.value.toArray();
        const Array have = v.toArray();
        return std::any_of(have.cbegin(), have.cend(),
                           [&](const Value& e) { return containsValue(wanted, e); });
    }
    case Op::in: {
        const Array values = filter.value.toArray();
        return std::any_of(values.cbegin(), values.cend(),
                           [&](const Value& e) { return compareField(filter.field, v, e) == 0; });
    }
    case Op::notIn: {
        if (v.isNull()) {
            return false; // as for !=: the field must hold a value other than null
        }
        const Array values = filter.value.toArray();
        if (std::any_of(values.cbegin(), values.cend(),
                        [](const Value& e) { return e.isNull(); })) {
            return false;
        }
        return std::none_of(values.cbegin(), values.cend(),
                            [&](const Value& e) { return compareField(filter.field, v, e) == 0; });
    }
    }
    return false;
}

} // namespace

void validateFilter(const QuerySpec& query, const Filter& filter) {
    const QString field = filter.field.toString();
    const QString op = opName(filter.op);
    if (filter.field.isEmpty()) {
        invalid(QStringLiteral("Invalid query: a filter needs a field path."));
    }
    if (filter.value.isTransform()) {
        invalid(QStringLiteral("Invalid query: %1 cannot be used in a filter on \"%2\".")
                    .arg(filter.value.debugString(), field));
    }
    switch (filter.op) {
    case Op::in:
    case Op::notIn:
    case Op::arrayContainsAny: {
        if (!filter.value.isArray()) {
            invalid(
                QStringLiteral("Invalid query: '%1' on \"%2\" needs an array of values, not %3.")
                    .arg(op, field, filter.value.debugString()));
        }
        const Array values = filter.value.toArray();
        if (values.isEmpty()) {
            invalid(QStringLiteral("Invalid query: '%1' on \"%2\" needs a non-empty array.")
                        .arg(op, field));
        }
        if (values.size() > kMaxDisjunction) {
            invalid(QStringLiteral("Invalid query: '%1' on \"%2\" takes at most %3 values, not %4.")
                        .arg(op, field)
                        .arg(kMaxDisjunction)
                        .arg(values.size()));
        }
        for (const Value& v : values) {
            if (v.isTransform()) {
                invalid(QStringLiteral("Invalid query: '%1' on \"%2\" holds %3.")
                            .arg(op, field, v.debugString()));
            }
        }
        break;
    }
    case Op::equal:
    case Op::notEqual:
        break;
    default:
        if (filter.value.isNull() || isNaN(filter.value)) {
            invalid(QStringLiteral("Invalid query: %1 can only be compared with '==' or '!=' "
                                   "(field \"%2\", operator '%3').")
                        .arg(filter.value.debugString(), field, op));
        }
        break;
    }
    if (filter.field.isDocumentId()) {
        auto checkName = [&](const Value& v) {
            if (!v.isString()) {
                invalid(QStringLiteral("Invalid query: a document id filter needs document "
                                       "paths as strings, not %1.")
                            .arg(v.debugString()));
            }
            ResourcePath::parse(v.toString());
        };
        if (filter.op == Op::in || filter.op == Op::notIn) {
            for (const Value& v : filter.value.toArray()) {
                checkName(v);
            }
        } else if (filter.op == Op::arrayContains || filter.op == Op::arrayContainsAny) {
            invalid(
                QStringLiteral("Invalid query: '%1' cannot be used on the document id.").arg(op));
        } else {
            checkName(filter.value);
        }
    }
    auto has = [&](Op o) {
        return std::any_of(query.filters.cbegin(), query.filters.cend(),
                           [&](const Filter& f) { return f.op == o; });
    };
    auto conflict = [&](Op existing) {
        invalid(QStringLiteral("Invalid query: '%1' cannot be combined with '%2' in one query.")
                    .arg(op, opName(existing)));
    };
    switch (filter.op) {
    case Op::arrayContains:
        if (has(Op::arrayContains)) {
            conflict(Op::arrayContains);
        }
        if (has(Op::arrayContainsAny)) {
            conflict(Op::arrayContainsAny);
        }
        break;
    case Op::arrayContainsAny:
        for (Op o : {Op::arrayContains, Op::arrayContainsAny, Op::notIn}) {
            if (has(o)) {
                conflict(o);
            }
        }
        break;
    case Op::in:
        if (has(Op::notIn)) {
            conflict(Op::notIn);
        }
        break;
    case Op::notIn:
        for (Op o : {Op::notIn, Op::in, Op::arrayContainsAny, Op::notEqual}) {
            if (has(o)) {
                conflict(o);
            }
        }
        break;
    case Op::notEqual:
        if (has(Op::notIn)) {
            conflict(Op::notIn);
        }
        break;
    default:
        break;
    }
}

void validateQuery(const QuerySpec& query) {
    if (query.collectionId.isEmpty() || query.collectionId.contains(QLatin1Char('/')) ||
        query.collectionId == QLatin1String(".") || query.collectionId == QLatin1String("..")) {
        invalid(QStringLiteral("Invalid query: \"%1\" is not a collection id.")
                    .arg(query.collectionId.left(200)));
    }
    if (!query.parent.isRoot() && !query.parent.isDocument()) {
        invalid(QStringLiteral("Invalid query: \"%1\" is not a document path.")
                    .arg(query.parent.toString()));
    }
    QuerySpec partial = query;
    partial.filters.clear();
    for (const Filter& f : query.filters) {
        validateFilter(partial, f);
        partial.filters.append(f);
    }
    for (const OrderBy& o : query.orderBy) {
        if (o.field.isEmpty()) {
            invalid(QStringLiteral("Invalid query: orderBy needs a field path."));
        }
    }
    if (query.limit && *query.limit <= 0) {
        invalid(
            QStringLiteral("Invalid query: the limit must be positive, not %1.").arg(*query.limit));
    }
    if (query.startAfter) {
        const QList<OrderBy> orders = normalizedOrderBy(query);
        if (query.startAfter->size() > orders.size()) {
            invalid(QStringLiteral("Invalid query: startAfter has %1 values but the query is "
                                   "ordered by %2 fields.")
                        .arg(query.startAfter->size())
                        .arg(query.orderBy.size()));
        }
        for (qsizetype i = 0; i < query.startAfter->size(); ++i) {
            const Value& v = query.startAfter->at(i);
            if (v.isTransform()) {
                invalid(QStringLiteral("Invalid query: %1 cannot be a cursor value.")
                            .arg(v.debugString()));
            }
            if (orders[i].field.isDocumentId()) {
                if (!v.isString()) {
                    invalid(QStringLiteral("Invalid query: the cursor value for the document "
                                           "id must be a string, not %1.")
                                .arg(v.debugString()));
                }
                ResourcePath::parse(v.toString());
            }
        }
    }
}

QList<OrderBy> normalizedOrderBy(const QuerySpec& query) {
    QList<OrderBy> orders = query.orderBy;
    auto ordered = [&](const FieldPath& f) {
        return std::any_of(orders.cbegin(), orders.cend(),
                           [&](const OrderBy& o) { return o.field == f; });
    };
    QList<FieldPath> inequalityFields;
    for (const Filter& f : query.filters) {
        if (isInequality(f.op) && !f.field.isDocumentId() && !ordered(f.field) &&
            !inequalityFields.contains(f.field)) {
            inequalityFields.append(f.field);
        }
    }
    std::sort(inequalityFields.begin(), inequalityFields.end());
    for (const FieldPath& f : inequalityFields) {
        orders.append(OrderBy{f, Direction::ascending});
    }
    if (!ordered(FieldPath::documentId())) {
        const Direction last =
            query.orderBy.isEmpty() ? Direction::ascending : query.orderBy.last().direction;
        orders.append(OrderBy{FieldPath::documentId(), last});
    }
    return orders;
}

std::optional<Value> fieldValue(const Map& fields, const FieldPath& field) {
    const QStringList& segments = field.segments();
    if (segments.isEmpty()) {
        return std::nullopt;
    }
    auto it = fields.constFind(segments.first());
    if (it == fields.cend()) {
        return std::nullopt;
    }
    Value current = it.value();
    for (qsizetype i = 1; i < segments.size(); ++i) {
        if (!current.isMap()) {
            return std::nullopt;
        }
        const Map m = current.toMap();
        auto next = m.constFind(segments[i]);
        if (next == m.cend()) {
            return std::nullopt;
        }
        current = next.value();
    }
    return current;
}

std::optional<Value> fieldValue(const StoredDocument& document, const FieldPath& field) {
    if (field.isDocumentId()) {
        return Value(document.path.toString());
    }
    return fieldValue(document.fields, field);
}

bool inScope(const QuerySpec& query, const ResourcePath& documentPath) {
    const QStringList& doc = documentPath.segments();
    const QStringList& parent = query.parent.segments();
    if (doc.size() < 2 || doc.size() % 2 != 0 || doc[doc.size() - 2] != query.collectionId) {
        return false;
    }
    if (query.allDescendants ? doc.size() < parent.size() + 2 : doc.size() != parent.size() + 2) {
        return false;
    }
    for (qsizetype i = 0; i < parent.size(); ++i) {
        if (doc[i] != parent[i]) {
            return false;
        }
    }
    return true;
}

bool matches(const QuerySpec& query, const StoredDocument& document) {
    if (!inScope(query, document.path)) {
        return false;
    }
    for (const Filter& f : query.filters) {
        if (!filterMatches(f, document)) {
            return false;
        }
    }
    for (const OrderBy& o : query.orderBy) {
        if (!o.field.isDocumentId() && !fieldValue(document.fields, o.field)) {
            return false;
        }
    }
    return true;
}

DocumentOrder::DocumentOrder(const QuerySpec& query)
    : m_orders(normalizedOrderBy(query)) {}

int DocumentOrder::compare(const StoredDocument& a, const StoredDocument& b) const {
    for (const OrderBy& o : m_orders) {
        int c;
        if (o.field.isDocumentId()) {
            c = comparePaths(a.path, b.path);
        } else {
            const std::optional<Value> x = fieldValue(a.fields, o.field);
            const std::optional<Value> y = fieldValue(b.fields, o.field);
            // Missing fields only reach here for implicit orders; they sort first.
            if (!x || !y) {
                c = (!x && !y) ? 0 : (!x ? -1 : 1);
            } else {
                c = compareValues(*x, *y);
            }
        }
        if (c != 0) {
            return o.direction == Direction::ascending ? c : -c;
        }
    }
    return 0;
}

bool DocumentOrder::isAfterCursor(const StoredDocument& document, const Array& cursor) const {
    const qsizetype n = std::min(cursor.size(), m_orders.size());
    for (qsizetype i = 0; i < n; ++i) {
        const OrderBy& o = m_orders[i];
        int c;
        if (o.field.isDocumentId()) {
            c = comparePaths(document.path, ResourcePath::parse(cursor[i].toString()));
        } else {
            const std::optional<Value> x = fieldValue(document.fields, o.field);
            c = x ? compareValues(*x, cursor[i]) : -1;
        }
        if (c != 0) {
            return (o.direction == Direction::ascending ? c : -c) > 0;
        }
    }
    return false; // equal on every cursor value: the cursor position itself
}

QList<StoredDocument> applyQuery(const QuerySpec& query, QList<StoredDocument> candidates) {
    // Each document's sort key is read once; the sort then compares keys only.
    struct Keyed {
        QVarLengthArray<Value, 4> keys;
        qsizetype index;
    };
    const QList<OrderBy> orders = normalizedOrderBy(query);
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(candidates.size()));
    // The first orders are the explicit ones: a document without such a field is no match
    // (as matches() decides); each field is looked up once for both.
    const qsizetype explicitOrders = query.orderBy.size();
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const StoredDocument& d = candidates[i];
        if (!inScope(query, d.path) ||
            !std::all_of(query.filters.cbegin(), query.filters.cend(),
                         [&](const Filter& f) { return filterMatches(f, d); })) {
            continue;
        }
        Keyed k;
        k.index = i;
        bool missing = false;
        for (qsizetype o = 0; o < orders.size() && !missing; ++o) {
            if (orders[o].field.isDocumentId()) {
                k.keys.append(Value());
                continue;
            }
            std::optional<Value> v = fieldValue(d.fields, orders[o].field);
            // Missing for implicit orders only where their filters exclude the document.
            missing = !v && o < explicitOrders;
            k.keys.append(v ? std::move(*v) : Value());
        }
        if (!missing) {
            keyed.push_back(std::move(k));
        }
    }
    auto compareKeyed = [&](const Keyed& a, const Keyed& b) {
        for (qsizetype i = 0; i < orders.size(); ++i) {
            const int c = orders[i].field.isDocumentId()
                              ? comparePaths(candidates[a.index].path, candidates[b.index].path)
                              : compareValues(a.keys[i], b.keys[i]);
            if (c != 0) {
                return (orders[i].direction == Direction::ascending ? c : -c) < 0;
            }
        }
        return false;
    };
    std::sort(keyed.begin(), keyed.end(), compareKeyed);

    const DocumentOrder order(query);
    auto first = keyed.begin();
    if (query.startAfter) {
        const Array& cursor = *query.startAfter;
        first = std::partition_point(keyed.begin(), keyed.end(), [&](const Keyed& k) {
            return !order.isAfterCursor(candidates[k.index], cursor);
        });
    }
    auto last = keyed.end();
    if (query.limit && last - first > *query.limit) {
        last = first + *query.limit;
    }
    QList<StoredDocument> out;
    out.reserve(last - first);
    for (auto it = first; it != last; ++it) {
        out.append(std::move(candidates[it->index]));
    }
    return out;
}

} // namespace velmora::docstore::engine
