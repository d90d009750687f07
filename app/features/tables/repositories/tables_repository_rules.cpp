// The synchronous rules of the open-order document: revision, rounds, added-by lists, billing
// merge and subtotal. The database operations are in tables_repository.cpp.
#include "app/features/tables/repositories/tables_repository.h"

#include "app/features/tables/services/table_item_served.h"
#include "app/features/tables/utils/line_values.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"

#include <QHash>
#include <QSet>

namespace velmora {

using docstore::Map;
using docstore::Timestamp;
using docstore::Value;

namespace {

const QString kQty = QStringLiteral("qty");
const QString kPrice = QStringLiteral("price");
const QString kAddedAt = QStringLiteral("addedAt");

bool isMissing(const Value& value) {
    return value.isNull();
}

// A missing value counts as 0, but a value of another type throws, so a damaged document stops the
// operation instead of being counted as zero. Fractions are cut off.
qint64 integerOf(const Value& value, const QString& field) {
    if (isMissing(value)) {
        return 0;
    }
    const auto number = tables_detail::truncatedNumber(value);
    if (!number) {
        throw AppError(QStringLiteral("The order field %1 is not a number: %2")
                           .arg(field, value.debugString()));
    }
    return *number;
}

} // namespace

// A document without the field has revision 0.
qint64 TablesRepository::orderRevisionFromData(const Map& data) {
    return integerOf(data.value(QStringLiteral("orderRevision")), QStringLiteral("orderRevision"));
}

// Turns rounds into the flat list that is stored. The round number is rewritten from the position
// in groups, so an empty round leaves a gap: [A], [], [B] gives groupIndex 0 and 2.
QList<Map> TablesRepository::flattenGroupsPreservingAddedAt(const Groups& groups) {
    QList<Map> items;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QList<Map>& round = groups[i];
        // The first timestamp in the round stands in for lines that have none, so a line without
        // its own time gets that of its round.
        std::optional<Timestamp> roundTime;
        for (const Map& line : round) {
            const Value addedAt = line.value(kAddedAt);
            if (addedAt.isTimestamp()) {
                roundTime = addedAt.toTimestamp();
                break;
            }
        }
        // The clock is read once per round, and only when none of its lines has a time, so those
        // lines all get the same one.
        if (!roundTime && !round.isEmpty()) {
            roundTime = Timestamp::fromDateTime(Clock::instance().now());
        }
        for (const Map& line : round) {
            Map copy = line;
            // The readers' in-memory position keys are never stored.
            copy.remove(QLatin1String(TableItemServed::kFirestoreGroupIndexKey));
            copy.remove(QLatin1String(TableItemServed::kItemIndexKey));
            copy.insert(QStringLiteral("groupIndex"), Value(static_cast<qint64>(i)));
            const Value own = line.value(kAddedAt);
            // roundTime is set whenever this runs: a round with lines got either a line's time or
            // the current one.
            copy.insert(kAddedAt, own.isTimestamp() ? own : Value(*roundTime));
            items.append(std::move(copy));
        }
    }
    return items;
}

// Ids and names are parallel lists. Nothing is added when either text is blank, and an id already
// present keeps its stored name even if the new name differs.
std::pair<QStringList, QStringList> TablesRepository::appendAddedByUser(const QStringList& ids,
                                                                        const QStringList& names,
                                                                        const QString& id,
                                                                        const QString& name) {
    const QString trimmedId = id.trimmed();
    const QString trimmedName = name.trimmed();
    QStringList outIds = ids;
    QStringList outNames = names;
    if (trimmedId.isEmpty() || trimmedName.isEmpty()) {
        return {outIds, outNames};
    }
    // The shorter list is padded first so that the new id and name land at the same index. Ids
    // [u1] with no names, plus u2 and "Ravi", give [u1, u2] and ["", "Ravi"].
    while (outIds.size() < outNames.size()) {
        outIds.append(QString());
    }
    while (outNames.size() < outIds.size()) {
        outNames.append(QString());
    }
    if (!outIds.contains(trimmedId)) {
        outIds.append(trimmedId);
        outNames.append(trimmedName);
    }
    return {outIds, outNames};
}

// Accepts a list or a single text. Entries are trimmed, and blanks and repeats are dropped,
// keeping the first.
QStringList TablesRepository::parseAddedByList(const Value& value, const Value& legacyValue) {
    QStringList result;
    if (value.isArray()) {
        QSet<QString> seen;
        for (const Value& element : value.toArray()) {
            const QString text = tables_detail::valueText(element).trimmed();
            if (!text.isEmpty() && !seen.contains(text)) {
                seen.insert(text);
                result.append(text);
            }
        }
    } else if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (!text.isEmpty()) {
            result.append(text);
        }
    }
    // The legacy field counts only when the newer one gave nothing, which includes a list of blank
    // entries.
    if (!result.isEmpty()) {
        return result;
    }
    const QString legacy = tables_detail::valueText(legacyValue).trimmed();
    if (!legacy.isEmpty()) {
        return {legacy};
    }
    return {};
}

AddedByUsers TablesRepository::parseAddedByFromData(const Map& data) {
    return {parseAddedByList(data.value(QStringLiteral("addedByUserIds")),
                             data.value(QStringLiteral("addedByUserId"))),
            parseAddedByList(data.value(QStringLiteral("addedByUserNames")),
                             data.value(QStringLiteral("addedByUserName")))};
}

// Joins lines of the same name and category for a bill, in order of first appearance. Quantities
// are added and the earliest time is kept; other fields, such as the price, stay those of the
// first line.
QList<Map> TablesRepository::mergeTableItemsForBilling(const Value& rawItems) {
    QList<Map> merged;
    QHash<QString, qsizetype> indexByKey;
    for (const Map& line : TableItemServed::parseItemList(rawItems)) {
        Map copy = line;
        // After this, addedAt is either a timestamp or absent, so the comparison below never meets
        // another type.
        if (!copy.value(kAddedAt).isTimestamp()) {
            copy.remove(kAddedAt);
        }
        // Round, served state and position describe a single stored line and have no meaning once
        // lines are joined.
        copy.remove(QStringLiteral("groupIndex"));
        copy.remove(QStringLiteral("isServed"));
        copy.remove(QLatin1String(TableItemServed::kItemIndexKey));

        const Value name = copy.value(QStringLiteral("name"));
        const QString key =
            (name.isNull() ? QStringLiteral("null") : tables_detail::valueText(name)) + u'_' +
            tables_detail::valueText(copy.value(QStringLiteral("categoryId")));
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.constEnd()) {
            // The size before the append is the index the new line will get. An index stays valid
            // when the list grows, where a pointer to the element might not.
            indexByKey.insert(key, merged.size());
            merged.append(std::move(copy));
            continue;
        }
        Map& first = merged[*found];
        // A missing quantity adds 0, and one that is not a number throws.
        first.insert(kQty,
                     Value(integerOf(first.value(kQty), kQty) + integerOf(copy.value(kQty), kQty)));
        const Value time = copy.value(kAddedAt);
        if (time.isTimestamp()) {
            const Value firstTime = first.value(kAddedAt);
            if (!firstTime.isTimestamp() || firstTime.toTimestamp() > time.toTimestamp()) {
                first.insert(kAddedAt, time);
            }
        }
    }
    return merged;
}

// Adds quantity times price: 3 at 100 and a line without a price give 300. Quantities are cut to
// whole numbers, but prices keep their fraction.
double TablesRepository::orderItemsSubtotal(const QList<Map>& lines) {
    double total = 0.0;
    for (const Map& line : lines) {
        const qint64 qty = integerOf(line.value(kQty), kQty);
        const Value priceValue = line.value(kPrice);
        double price = 0.0;
        if (!isMissing(priceValue)) {
            // A price of the wrong type throws, since counting it as 0 would quietly lower the
            // bill.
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
