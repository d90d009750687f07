/*
 * Validates queries and runs them in memory over candidate documents. Validation replays the
 * filters one by one, each against those before it, and the matching code relies on it, for
 * instance when it reads the value of an "in" filter as an array. The requested order is first
 * completed so that the document path breaks ties; sorting, cursor checks and cursor validation
 * all use that completed order. Both forms of applyQuery share one routine that filters, sorts,
 * and then cuts by cursor and limit. The test for a single document repeats the same matching
 * rules, so a change to them belongs in both places.
 */
#include "platform/docstore/engine/query_engine.h"

#include "platform/docstore/engine/value_codec.h"
#include "platform/docstore/store_error.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace velmora::docstore::engine {

namespace {

// The most values "in" and "array-contains-any" accept; "not-in" has its own, lower bound.
constexpr qsizetype kMaxDisjunction = 30;
constexpr qsizetype kMaxNotIn = 10;

[[noreturn]] void invalid(const QString& message) {
    throw StoreError(StoreErrorCode::invalidArgument, message);
}

// The operators whose field joins the sort order when the query does not order by it. "!=" and
// "not-in" belong here, while "in" and the array operators do not.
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

// Document ids travel as path strings, so both sides are parsed and compared as paths. That gives
// a filter on the id the same order as the sort in DocumentOrder, which a comparison of plain
// strings would not promise.
int compareField(const FieldPath& field, const Value& a, const Value& b) {
    if (field.isDocumentId() && a.isString() && b.isString()) {
        return comparePaths(ResourcePath::parse(a.toString()), ResourcePath::parse(b.toString()));
    }
    return compareValues(a, b);
}

// Equality is a comparison result of 0, so membership in an array follows the same rule as sorting
// and "==".
bool containsValue(const Array& values, const Value& v) {
    return std::any_of(values.cbegin(), values.cend(),
                       [&](const Value& e) { return compareValues(e, v) == 0; });
}

// A field's value inside the map, not copied; nullptr when missing. Nested maps are shared
// with the document, so the pointer stays valid as long as the document's fields do.
const Value* findField(const Map& fields, const FieldPath& field) {
    const QStringList& segments = field.segments();
    if (segments.isEmpty()) {
        return nullptr;
    }
    auto it = fields.constFind(segments.first());
    if (it == fields.cend()) {
        return nullptr;
    }
    const Value* current = &it.value();
    for (qsizetype i = 1; i < segments.size(); ++i) {
        // A path that leads through something other than a map, such as a.b where a is an integer,
        // counts as missing.
        if (!current->isMap()) {
            return nullptr;
        }
        // m dies at the end of each round while current points into its data. That works only
        // because the data is shared with the document: a change that detached m would leave the
        // pointer dangling.
        const Map m = current->toMap(); // shares the nested map's data
        auto next = m.constFind(segments[i]);
        if (next == m.cend()) {
            return nullptr;
        }
        current = &next.value();
    }
    return current;
}

// Whether the filter holds for the field's value (nullptr: the field is missing).
bool filterMatches(const Filter& filter, const Value* field) {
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
        // A string "5" does not satisfy n < 100, and neither does null, as their types differ. NaN
        // in a document satisfies no range; NaN as the filter's value is refused by
        // validateFilter().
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
        // Only greaterOrEqual is left here, as the outer case lets just four operators in.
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
        // One shared element is enough: [1, 2] matches wanted values [2, 3].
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
        // A null in the list makes the filter match nothing: not-in [1, null] refuses a field
        // holding 2 as well.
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

bool filterMatches(const Filter& filter, const StoredDocument& document) {
    if (filter.field.isDocumentId()) {
        // The id is not among the fields, so a temporary value is made from the path. It only has
        // to live for this call, since the pointer is not kept.
        const Value id(document.path.toString());
        return filterMatches(filter, &id);
    }
    return filterMatches(filter, findField(document.fields, filter.field));
}

// One value of a document's sort key; integers, the most common keys, compare directly.
struct SortKey {
    // Points into the document's fields without copying, so a key may not outlive them.
    const Value* value = nullptr; // nullptr: missing (sorts first)
    qint64 integer = 0;
    bool isInt = false;

    static SortKey of(const Value* v) {
        SortKey k;
        k.value = v;
        if (v && v->isInt()) {
            k.isInt = true;
            k.integer = v->toInt();
        }
        return k;
    }
    static int compare(const SortKey& a, const SortKey& b) {
        // Compared rather than subtracted, because the difference of two 64-bit integers can
        // overflow.
        if (a.isInt && b.isInt) {
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        }
        // Two missing values are equal, and a missing one sorts before a present one, even a
        // present null. An integer against a double goes on to compareValues().
        if (!a.value || !b.value) {
            return (!a.value && !b.value) ? 0 : (!a.value ? -1 : 1);
        }
        return compareValues(*a.value, *b.value);
    }
};

// inScope() for many documents of one query: a document of one collection is told by its
// path's text (segments are never empty and never hold '/').
class ScopeCheck {
public:
    // Keeps a reference to the query, which must outlive the check.
    explicit ScopeCheck(const QuerySpec& query)
        : m_query(query) {
        if (!query.allDescendants) {
            // The closing slash keeps similar names apart: with "orders/" the path "orders2/x"
            // fails on the prefix. "orders/o1" passes, while "orders/o1/lines/l1" has another
            // slash after the prefix and is out.
            m_prefix = query.collectionPath().toString() + QLatin1Char('/');
        }
    }
    bool operator()(const ResourcePath& path) const {
        // With descendants the collection may lie at any depth, which one text prefix cannot
        // express, so the path is checked by its segments.
        if (m_query.allDescendants) {
            return inScope(m_query, path);
        }
        const QString& text = path.toString();
        return text.size() > m_prefix.size() && text.startsWith(m_prefix) &&
               text.indexOf(QLatin1Char('/'), m_prefix.size()) < 0;
    }

private:
    const QuerySpec& m_query;
    QString m_prefix;
};

} // namespace

// Checks one filter by itself and against those already in the query, and throws at the first
// problem. The query must not hold the filter yet: a lone "not-in" would otherwise conflict with
// itself, and the count asks for room for one more.
void validateFilter(const QuerySpec& query, const Filter& filter) {
    if (query.filters.size() >= kMaxFilters) {
        invalid(
            QStringLiteral("Invalid query: a query takes at most %1 filters.").arg(kMaxFilters));
    }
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
        // Eleven values are too many for "not-in" but fine for "in", which takes up to thirty.
        const qsizetype most = filter.op == Op::notIn ? kMaxNotIn : kMaxDisjunction;
        if (values.size() > most) {
            invalid(QStringLiteral("Invalid query: '%1' on \"%2\" takes at most %3 values, not %4.")
                        .arg(op, field)
                        .arg(most)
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
    // Covers "array-contains" along with the four ranges, so searching an array for null or NaN is
    // refused too.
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
            // The parsed path is dropped; the call is made for what parse() itself refuses, before
            // compareField() parses the same text for each document.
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
    // Looks at operators only: two filters conflict even when they are on different fields.
    auto has = [&](Op o) {
        return std::any_of(query.filters.cbegin(), query.filters.cend(),
                           [&](const Filter& f) { return f.op == o; });
    };
    auto conflict = [&](Op existing) {
        invalid(QStringLiteral("Invalid query: '%1' cannot be combined with '%2' in one query.")
                    .arg(op, opName(existing)));
    };
    // Filters may come in either order, so a forbidden pair is listed under both operators: "in"
    // checks for "not-in" and "not-in" for "in". A second "in" is allowed, while the other
    // operators named below cannot be repeated.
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
        for (Op o : {Op::notEqual, Op::notIn}) {
            if (has(o)) {
                conflict(o);
            }
        }
        break;
    default:
        break;
    }
}

// Throws at the first problem found. The cursor comes last because it is measured against the
// completed order, which is built from the filters and orders checked before it.
void validateQuery(const QuerySpec& query) {
    if (query.collectionId.isEmpty() || query.collectionId.contains(QLatin1Char('/')) ||
        query.collectionId == QLatin1String(".") || query.collectionId == QLatin1String("..")) {
        // The id is cut to 200 characters so that the message stays short for any input.
        invalid(QStringLiteral("Invalid query: \"%1\" is not a collection id.")
                    .arg(query.collectionId.left(200)));
    }
    if (!query.parent.isRoot() && !query.parent.isDocument()) {
        invalid(QStringLiteral("Invalid query: \"%1\" is not a document path.")
                    .arg(query.parent.toString()));
    }
    // Counted first: every filter is checked against the ones before it.
    if (query.filters.size() > kMaxFilters) {
        invalid(QStringLiteral("Invalid query: a query takes at most %1 filters, not %2.")
                    .arg(kMaxFilters)
                    .arg(query.filters.size()));
    }
    if (query.orderBy.size() > kMaxOrderBy) {
        invalid(QStringLiteral("Invalid query: a query takes at most %1 orderBy clauses, not %2.")
                    .arg(kMaxOrderBy)
                    .arg(query.orderBy.size()));
    }
    // Starts without filters and grows by one per round, so a filter meets only its predecessors.
    // For a != 1 followed by b not-in [2], the first passes against an empty list and the second
    // throws because of the first.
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
    // No limit means no bound; 0 is refused rather than read as either "none" or "all".
    if (query.limit && *query.limit <= 0) {
        invalid(
            QStringLiteral("Invalid query: the limit must be positive, not %1.").arg(*query.limit));
    }
    if (query.startAfter) {
        // Counted against the completed order, so a query ordered by n alone may give two cursor
        // values: one for n and one for the document path. Fewer values than orders are fine.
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

// Completes the order: first the explicit clauses, then the fields of inequality filters not yet
// ordered, then the document id unless already there. With orderBy n descending and filters b > 1
// and a < 5 the result is n descending, a ascending, b ascending, id descending.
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
    // Sorted by field, so the result does not depend on the order in which the filters were added.
    std::sort(inequalityFields.begin(), inequalityFields.end());
    for (const FieldPath& f : inequalityFields) {
        orders.append(OrderBy{f, Direction::ascending});
    }
    if (!ordered(FieldPath::documentId())) {
        // Taken from the last explicit clause, not from the inequality fields just appended, which
        // are ascending whatever the query says.
        const Direction last =
            query.orderBy.isEmpty() ? Direction::ascending : query.orderBy.last().direction;
        orders.append(OrderBy{FieldPath::documentId(), last});
    }
    return orders;
}

// Returns a copy, which may outlive the document, unlike the pointer from findField(). An empty
// result means the field is missing; a field holding null gives a null value.
std::optional<Value> fieldValue(const Map& fields, const FieldPath& field) {
    if (const Value* v = findField(fields, field)) {
        return *v;
    }
    return std::nullopt;
}

std::optional<Value> fieldValue(const StoredDocument& document, const FieldPath& field) {
    if (field.isDocumentId()) {
        return Value(document.path.toString());
    }
    return fieldValue(document.fields, field);
}

// A document path has an even number of segments, the last but one naming its collection. With
// parent orders/o1 and collection "lines", orders/o1/lines/l1 has 4 segments, the parent's 2 plus
// 2, and is in scope; with allDescendants longer paths count too.
bool inScope(const QuerySpec& query, const ResourcePath& documentPath) {
    const QStringList& doc = documentPath.segments();
    const QStringList& parent = query.parent.segments();
    // The size test comes first because it protects the index size - 2 from short paths.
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

// Decides on scope, filters and explicit orders only; the cursor and the limit depend on the rest
// of the result and are not looked at.
bool matches(const QuerySpec& query, const StoredDocument& document) {
    if (!inScope(query, document.path)) {
        return false;
    }
    for (const Filter& f : query.filters) {
        if (!filterMatches(f, document)) {
            return false;
        }
    }
    // A document without an explicitly ordered field drops out of the result. Fields ordered only
    // because of an inequality need no test, as their filter has already refused documents that
    // lack them.
    for (const OrderBy& o : query.orderBy) {
        if (!o.field.isDocumentId() && !findField(document.fields, o.field)) {
            return false;
        }
    }
    return true;
}

DocumentOrder::DocumentOrder(const QuerySpec& query)
    : m_orders(normalizedOrderBy(query)) {
    for (const OrderBy& o : m_orders) {
        // Remembered per order, at the same index, so that compare() need not ask the field path
        // each time it runs.
        m_byDocumentId.push_back(o.field.isDocumentId());
    }
}

// The first order that differs decides. As the document id is among the orders, documents with
// different paths do not end up equal.
int DocumentOrder::compare(const StoredDocument& a, const StoredDocument& b) const {
    for (qsizetype i = 0; i < m_orders.size(); ++i) {
        const OrderBy& o = m_orders[i];
        int c;
        if (m_byDocumentId[static_cast<size_t>(i)]) {
            c = comparePaths(a.path, b.path);
        } else {
            // Missing fields only reach here for implicit orders; they sort first.
            c = SortKey::compare(SortKey::of(findField(a.fields, o.field)),
                                 SortKey::of(findField(b.fields, o.field)));
        }
        if (c != 0) {
            return o.direction == Direction::ascending ? c : -c;
        }
    }
    return 0;
}

// Compares just as many orders as the cursor has values. Ordered by n ascending, the cursor [2]
// skips all documents with n = 2, since they are equal on each value given; the cursor [2, "c/b"]
// still lets c/x with n = 2 through.
bool DocumentOrder::isAfterCursor(const StoredDocument& document, const Array& cursor) const {
    const qsizetype n = std::min(cursor.size(), m_orders.size());
    for (qsizetype i = 0; i < n; ++i) {
        const OrderBy& o = m_orders[i];
        int c;
        if (o.field.isDocumentId()) {
            c = comparePaths(document.path, ResourcePath::parse(cursor[i].toString()));
        } else {
            const Value* x = findField(document.fields, o.field);
            // A missing field lies before any cursor value, as in the sort, so in a descending
            // order it counts as after the cursor.
            c = x ? compareValues(*x, cursor[i]) : -1;
        }
        if (c != 0) {
            return (o.direction == Direction::ascending ? c : -c) > 0;
        }
    }
    return false; // equal on every cursor value: the cursor position itself
}

namespace {

// The indexes of the query's result among the candidates, in the query's order; at(i) is the
// i-th of count candidates, tableAt(i) its field table (or nullptr).
template <typename At, typename TableAt>
std::vector<qsizetype> resultIndexes(const QuerySpec& query, qsizetype count, const At& at,
                                     const TableAt& tableAt) {
    const QList<OrderBy> orders = normalizedOrderBy(query);
    const size_t width = static_cast<size_t>(orders.size());
    // Every distinct field the filters and orders read is looked up once per document, by
    // its slot (-1: the document id).
    QList<FieldPath> fields;
    // Gives equal fields one slot: with the filter n < 100 and an order by n, both read slot 0 and
    // n is looked up once per document. New fields are appended, so all slots must be handed out
    // before the arrays below are sized.
    auto slotOf = [&](const FieldPath& f) {
        if (f.isDocumentId()) {
            return -1;
        }
        qsizetype slot = fields.indexOf(f);
        if (slot < 0) {
            fields.append(f);
            slot = fields.size() - 1;
        }
        // Cast to int so that both returns of the lambda have one type.
        return static_cast<int>(slot);
    };
    std::vector<int> filterSlots;
    for (const Filter& f : query.filters) {
        filterSlots.push_back(slotOf(f.field));
    }
    std::vector<int> orderSlots;
    for (const OrderBy& o : orders) {
        orderSlots.push_back(slotOf(o.field));
    }
    // The first orders are the explicit ones: a document without such a field is no match
    // (as matches() decides).
    const size_t explicitOrders = static_cast<size_t>(query.orderBy.size());
    // Top-level fields are found in a field table by their shared names.
    QVarLengthArray<const QChar*, 8> sharedNames(fields.size());
    QVarLengthArray<bool, 8> topLevel(fields.size());
    for (qsizetype f = 0; f < fields.size(); ++f) {
        // A field table knows names of the top level only; a nested path is looked up through
        // findField() for each document.
        topLevel[f] = fields[f].segments().size() == 1;
        sharedNames[f] = topLevel[f] ? sharedFieldName(fields[f].segments().first()) : nullptr;
    }

    std::vector<qsizetype> matched; // candidate indexes
    std::vector<SortKey> keys;      // width keys per matched document
    matched.reserve(static_cast<size_t>(count));
    keys.reserve(static_cast<size_t>(count) * width);
    // Reused for each document; only the pointers that serve as sort keys are copied out.
    QVarLengthArray<const Value*, 8> values(fields.size());
    const ScopeCheck inQueryScope(query);
    for (qsizetype i = 0; i < count; ++i) {
        // The references from at() must stay valid until the sort is done, because the keys point
        // into these documents.
        const StoredDocument& d = at(i);
        if (!inQueryScope(d.path)) {
            continue;
        }
        const FieldTable* table = tableAt(i);
        // Asked per document, since some candidates may come with a table and others without.
        const bool byTable = table && table->usable();
        for (qsizetype f = 0; f < fields.size(); ++f) {
            values[f] = byTable && topLevel[f] ? table->find(sharedNames[f])
                                               : findField(d.fields, fields[f]);
        }
        bool in = true;
        for (size_t f = 0; f < filterSlots.size() && in; ++f) {
            const Filter& filter = query.filters[static_cast<qsizetype>(f)];
            in = filterSlots[f] < 0 ? filterMatches(filter, d)
                                    : filterMatches(filter, values[filterSlots[f]]);
        }
        for (size_t o = 0; o < explicitOrders && in; ++o) {
            in = orderSlots[o] < 0 || values[orderSlots[o]];
        }
        if (!in) {
            continue;
        }
        matched.push_back(i);
        for (size_t o = 0; o < width; ++o) {
            // An order by document id gets an empty key as a placeholder. It is not compared, but
            // it keeps the keys of each match exactly width apart.
            keys.push_back(orderSlots[o] < 0 ? SortKey{} : SortKey::of(values[orderSlots[o]]));
        }
    }

    // Sorted by position in matched; a position's keys start at position * width.
    std::vector<size_t> positions(matched.size());
    for (size_t p = 0; p < positions.size(); ++p) {
        positions[p] = p;
    }
    // Compares as DocumentOrder::compare() does, but on the prepared keys. With width 2, match 3
    // has its keys at 6 and 7. The path settles ties, so a sort that is not stable still gives one
    // fixed order for distinct paths.
    auto before = [&](size_t a, size_t b) {
        for (size_t o = 0; o < width; ++o) {
            const int c = orderSlots[o] < 0
                              ? comparePaths(at(matched[a]).path, at(matched[b]).path)
                              : SortKey::compare(keys[a * width + o], keys[b * width + o]);
            if (c != 0) {
                return (orders[static_cast<qsizetype>(o)].direction == Direction::ascending
                            ? c
                            : -c) < 0;
            }
        }
        return false;
    };
    std::sort(positions.begin(), positions.end(), before);

    auto first = positions.begin();
    if (query.startAfter) {
        const DocumentOrder order(query);
        const Array& cursor = *query.startAfter;
        // A binary search, valid because the positions are already sorted by the order the cursor
        // is tested against: documents up to the cursor come first, all later ones after it.
        first = std::partition_point(positions.begin(), positions.end(), [&](size_t p) {
            return !order.isAfterCursor(at(matched[p]), cursor);
        });
    }
    auto last = positions.end();
    // The limit counts from the cursor, not from the first match: with 10 matches, 4 of them up to
    // the cursor, and a limit of 3, positions 4 to 6 are kept.
    if (query.limit && last - first > *query.limit) {
        last = first + *query.limit;
    }
    std::vector<qsizetype> result;
    result.reserve(static_cast<size_t>(last - first));
    for (auto it = first; it != last; ++it) {
        result.push_back(matched[*it]);
    }
    return result;
}

} // namespace

// Owns its list, so the matching documents can be moved out instead of copied. There are no field
// tables here, so fields are looked up in the documents themselves.
QList<StoredDocument> applyQuery(const QuerySpec& query, QList<StoredDocument> candidates) {
    const std::vector<qsizetype> result = resultIndexes(
        query, candidates.size(),
        [&](qsizetype i) -> const StoredDocument& { return std::as_const(candidates)[i]; },
        [](qsizetype) -> const FieldTable* { return nullptr; });
    QList<StoredDocument> out;
    out.reserve(static_cast<qsizetype>(result.size()));
    for (qsizetype i : result) {
        // The indexes are distinct, so no document is moved from twice.
        out.append(std::move(candidates[i]));
    }
    return out;
}

// The documents stay with the caller and may be in use elsewhere, so the matches are copied.
QList<StoredDocument> applyQuery(const QuerySpec& query, const std::vector<Candidate>& candidates) {
    const std::vector<qsizetype> result = resultIndexes(
        query, static_cast<qsizetype>(candidates.size()),
        [&](qsizetype i) -> const StoredDocument& {
            return *candidates[static_cast<size_t>(i)].document;
        },
        [&](qsizetype i) { return candidates[static_cast<size_t>(i)].fields; });
    QList<StoredDocument> out;
    out.reserve(static_cast<qsizetype>(result.size()));
    for (qsizetype i : result) {
        out.append(*candidates[static_cast<size_t>(i)].document);
    }
    return out;
}

// ---- FieldTable ----

FieldTable::FieldTable(const Map& fields) {
    // A scan of pointers beats a tree of names only while it is short.
    constexpr qsizetype kMaxEntries = 32;
    // A map with more than 32 fields gets no table, and its lookups go through the map instead.
    bool shared = fields.size() <= kMaxEntries;
    for (auto it = fields.cbegin(); it != fields.cend() && shared; ++it) {
        const QChar* name = it.key().constData();
        // Compares addresses, not text: the key itself must use the shared characters, because
        // find() looks for that pointer. One key that does not ends the loop and makes the whole
        // table unusable.
        shared = sharedFieldName(it.key()) == name;
        m_entries.append(Entry{name, &it.value()});
    }
    if (shared) {
        // Records which set of shared names the pointers belong to, for usable() to compare later.
        m_names = sharedFieldNamesId();
    } else {
        // Drops the entries gathered before the first name that was not shared.
        m_entries.clear();
    }
}

// Once the id of the shared names has changed, the stored pointers may no longer match those of a
// query, and a search would wrongly report fields as missing. The caller then falls back to
// findField().
bool FieldTable::usable() const {
    return m_names != 0 && m_names == sharedFieldNamesId();
}

const Value* FieldTable::find(const QChar* sharedName) const {
    // No shared copy of the name exists. A usable table holds shared names only, so the field
    // cannot be in it and counts as missing.
    if (!sharedName) {
        return nullptr;
    }
    for (const Entry& e : m_entries) {
        if (e.name == sharedName) {
            return e.value;
        }
    }
    return nullptr;
}

} // namespace velmora::docstore::engine
