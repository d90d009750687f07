// The synchronous rules of the open-order document: revision, rounds, added-by lists, billing
// merge and subtotal. The database operations are in tables_repository.cpp.
#include "app/features/orders/repositories/tables_repository.h"

#include "app/records/line_values.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"

#include <QHash>

namespace velmora {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

namespace {

// A field that is absent and one stored as null are treated alike, since looking up an absent key
// gives a null value.
bool isMissing(const Value& value) {
    return value.isNull();
}

// Missing gives 0, 7.9 gives 7, and the text "7" throws with the field's name in the message. Text
// is refused rather than read as 0, which would restart a revision or drop a quantity unnoticed.
qint64 integerOf(const Value& value, const QString& field) {
    if (isMissing(value)) {
        return 0;
    }
    const auto number = line_values::truncatedNumber(value);
    if (!number) {
        throw AppError(QStringLiteral("The order field %1 is not a number: %2")
                           .arg(field, value.debugString()));
    }
    return *number;
}

} // namespace

qint64 TablesRepository::orderRevisionFromData(const Map& data) {
    return integerOf(data.value(TableOrderFields::orderRevision), TableOrderFields::orderRevision);
}

// The clock is read once, so all lines that fall back to the current time get the same one.
QList<Map> TablesRepository::flattenGroupsPreservingAddedAt(const Groups& groups) {
    return encodeOrderRounds(groups, Timestamp::fromDateTime(Clock::instance().now()));
}

std::pair<QStringList, QStringList> TablesRepository::appendAddedByUser(const QStringList& ids,
                                                                        const QStringList& names,
                                                                        const QString& id,
                                                                        const QString& name) {
    const QString trimmedId = id.trimmed();
    const QString trimmedName = name.trimmed();
    QStringList outIds = ids;
    QStringList outNames = names;
    // Returns before the padding below, so a blank id or name leaves even lists of unequal length
    // as they were.
    if (trimmedId.isEmpty() || trimmedName.isEmpty()) {
        return {outIds, outNames};
    }
    // An id and its name are matched by index. Without padding, adding a third id to two ids and
    // one name would put the new name beside the second id.
    while (outIds.size() < outNames.size()) {
        outIds.append(QString());
    }
    while (outNames.size() < outIds.size()) {
        outNames.append(QString());
    }
    // A known id keeps the name already stored, even when a different one is passed.
    if (!outIds.contains(trimmedId)) {
        outIds.append(trimmedId);
        outNames.append(trimmedName);
    }
    return {outIds, outNames};
}

QStringList TablesRepository::parseAddedByList(const Value& value, const Value& legacyValue) {
    return decodeAddedByList(value, legacyValue);
}

AddedByUsers TablesRepository::parseAddedByFromData(const Map& data) {
    return decodeAddedBy(data);
}

// Lines come out in the order in which their key first appears. The hash holds positions in
// `merged` rather than pointers, because appending can move the elements.
QList<OrderLine> TablesRepository::mergeTableItemsForBilling(const Value& rawItems) {
    QList<OrderLine> merged;
    QHash<QString, qsizetype> indexByKey;
    for (const OrderLine& line : decodeStoredLines(rawItems)) {
        Map copy = line.fields();
        if (!copy.value(OrderLineFields::addedAt).isTimestamp()) {
            copy.remove(OrderLineFields::addedAt);
        }
        // A merged line may combine several rounds, served and unserved, so neither field would be
        // true of the whole.
        copy.remove(OrderLineFields::groupIndex);
        copy.remove(OrderLineFields::isServed);

        const Value name = copy.value(OrderLineFields::name);
        // "Dal" in category "c1" gives "Dal_c1". Nameless lines share the text "null", so those of
        // one category merge with each other.
        const QString key =
            (name.isNull() ? QStringLiteral("null") : line_values::valueText(name)) + u'_' +
            line_values::valueText(copy.value(OrderLineFields::categoryId));
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.constEnd()) {
            // The size before the append is the index the new line will have.
            indexByKey.insert(key, merged.size());
            merged.append(OrderLine(std::move(copy), 0, static_cast<int>(merged.size())));
            continue;
        }
        OrderLine& first = merged[*found];
        // Each quantity is truncated before adding: 1.5 and 1.5 give 2, not 3. Price and the other
        // fields stay those of the first line, and a line that meets no second one keeps its
        // quantity as stored.
        first.setQuantity(integerOf(first.field(OrderLineFields::qty), OrderLineFields::qty) +
                          integerOf(copy.value(OrderLineFields::qty), OrderLineFields::qty));
        const Value time = copy.value(OrderLineFields::addedAt);
        if (time.isTimestamp()) {
            const auto firstTime = first.addedAt();
            // A line without a time never clears one already found.
            if (!firstTime || *firstTime > time.toTimestamp()) {
                first.setAddedAt(time.toTimestamp());
            }
        }
    }
    return merged;
}

double TablesRepository::orderItemsSubtotal(const QList<OrderLine>& lines) {
    double total = 0.0;
    for (const OrderLine& line : lines) {
        // Only the quantity is truncated; the price keeps its decimals. A missing quantity or
        // price makes the line count as 0.
        const qint64 qty = integerOf(line.field(OrderLineFields::qty), OrderLineFields::qty);
        const Value priceValue = line.field(OrderLineFields::price);
        double price = 0.0;
        if (!isMissing(priceValue)) {
            if (!priceValue.isNumber()) {
                throw AppError(QStringLiteral("The order field price is not a number: %1")
                                   .arg(priceValue.debugString()));
            }
            price = priceValue.toDouble();
        }
        total += static_cast<double>(qty) * price;
    }
    return total;
}

} // namespace velmora
