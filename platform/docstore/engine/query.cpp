/*
 * Translates query operators between the enum and their text, both ways, by scanning one table, so
 * error messages spell an operator just as the parser accepts it.
 */
#include "platform/docstore/engine/query.h"

#include "platform/docstore/store_error.h"

namespace velmora::docstore {

namespace {
struct OpName {
    Op op;
    const char* name;
};
constexpr OpName kOpNames[] = {
    {Op::equal, "=="},
    {Op::notEqual, "!="},
    {Op::less, "<"},
    {Op::lessOrEqual, "<="},
    {Op::greater, ">"},
    {Op::greaterOrEqual, ">="},
    {Op::arrayContains, "array-contains"},
    {Op::arrayContainsAny, "array-contains-any"},
    {Op::in, "in"},
    {Op::notIn, "not-in"},
};
} // namespace

// The match is exact and case-sensitive: "IN" or "= =" throws.
Op parseOp(const QString& op) {
    for (const OpName& o : kOpNames) {
        if (op == QLatin1String(o.name)) {
            return o.op;
        }
    }
    throw StoreError(StoreErrorCode::invalidArgument,
                     QStringLiteral("Invalid query: unknown operator '%1'.").arg(op));
}

QString opName(Op op) {
    for (const OpName& o : kOpNames) {
        if (o.op == op) {
            return QLatin1String(o.name);
        }
    }
    // Reached only by an operator without a row in the table.
    return QStringLiteral("?");
}

} // namespace velmora::docstore
