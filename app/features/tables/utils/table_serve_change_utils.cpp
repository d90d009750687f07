/*
 * Compares two states of an order's lines to find what was newly served and whether serving was
 * the only change. Each line gets a content key that leaves out the served flag, so the key stays
 * the same when a line is served and changes when it is edited. Whole-order checks compare the
 * sorted keys first and then look for lines that went from unserved to served. Rounds must be
 * flattened before this, as that gives each line the position its key is built from.
 */
#include "app/features/tables/utils/table_serve_change_utils.h"

#include "app/features/tables/services/table_item_served.h"
#include "app/features/tables/utils/line_values.h"

#include <QHash>

#include <algorithm>

namespace velmora {

using docstore::Map;
using docstore::Value;

namespace {

// The round key added in memory goes first; the stored groupIndex is read only when that key is
// missing or not a number.
int roundOf(const Map& line) {
    if (const auto round = tables_detail::truncatedNumber(
            line.value(QLatin1String(TableItemServed::kFirestoreGroupIndexKey)))) {
        return static_cast<int>(*round);
    }
    return TableItemServed::parseGroupIndex(line.value(QStringLiteral("groupIndex")));
}

// Without a position key the line counts as position 0, so equal lines of one round can be told
// apart only after flattenTableGroups() has numbered them.
int positionOf(const Map& line) {
    return static_cast<int>(
        tables_detail::truncatedNumber(line.value(QLatin1String(TableItemServed::kItemIndexKey)))
            .value_or(0));
}

// The served state per content key; a later line with the same key replaces the earlier one.
QHash<QString, bool> stateHash(const TableServeChangeUtils::Lines& lines) {
    QHash<QString, bool> states;
    for (const Value& element : lines) {
        if (const auto line = TableItemServed::asItemMap(element)) {
            states.insert(TableServeChangeUtils::itemContentKey(*line),
                          TableItemServed::isServed(*line));
        }
    }
    return states;
}

} // namespace

// Roti in round 1 at position 0, with no quantity and the remark "hot", gives "1~0~Roti~1~hot". A
// missing quantity reads as 1, so writing out that default later is not taken for an edit.
QString TableServeChangeUtils::itemContentKey(const Map& line) {
    const Value qty = line.value(QStringLiteral("qty"));
    return QStringList{QString::number(roundOf(line)), QString::number(positionOf(line)),
                       tables_detail::valueText(line.value(QStringLiteral("name"))),
                       qty.isNull() ? QStringLiteral("1") : tables_detail::valueText(qty),
                       tables_detail::valueText(line.value(QStringLiteral("remarks")))}
        .join(u'~');
}

QStringList TableServeChangeUtils::newlyServedItemKeys(const Lines& oldLines,
                                                       const Lines& newLines) {
    const QHash<QString, bool> oldStates = stateHash(oldLines);
    QStringList keys;
    for (const Value& element : newLines) {
        const auto line = TableItemServed::asItemMap(element);
        if (!line || !TableItemServed::isServed(*line)) {
            continue;
        }
        const QString key = itemContentKey(*line);
        // A key unknown to the old lines counts as unserved, so a line that is added or edited and
        // already served is also reported.
        if (!oldStates.value(key, false)) {
            keys.append(key);
        }
    }
    return keys;
}

qsizetype TableServeChangeUtils::newlyServedCount(const Lines& oldLines, const Lines& newLines) {
    return newlyServedItemKeys(oldLines, newLines).size();
}

QString TableServeChangeUtils::contentSignature(const Lines& lines) {
    QStringList keys;
    for (const Value& element : lines) {
        if (const auto line = TableItemServed::asItemMap(element)) {
            keys.append(itemContentKey(*line));
        }
    }
    // Sorting makes the signature independent of line order, while repeated keys stay in it and
    // still count.
    std::sort(keys.begin(), keys.end());
    return keys.join(u'|');
}

// Copies each line and adds its round and position where they are missing. Values already present
// are kept, so lines numbered by a reader hold on to their original place.
TableServeChangeUtils::Lines TableServeChangeUtils::flattenTableGroups(const Rounds& rounds) {
    Lines flat;
    for (qsizetype round = 0; round < rounds.size(); ++round) {
        const QList<Map>& lines = rounds[round];
        for (qsizetype position = 0; position < lines.size(); ++position) {
            Map copy = lines[position];
            const QString groupKey = QLatin1String(TableItemServed::kFirestoreGroupIndexKey);
            const QString indexKey = QLatin1String(TableItemServed::kItemIndexKey);
            if (!copy.contains(groupKey)) {
                copy.insert(groupKey, Value(static_cast<qint64>(round)));
            }
            if (!copy.contains(indexKey)) {
                copy.insert(indexKey, Value(static_cast<qint64>(position)));
            }
            flat.append(Value(copy));
        }
    }
    return flat;
}

TableServeChangeUtils::Lines TableServeChangeUtils::toLines(const QList<Map>& lines) {
    Lines values;
    values.reserve(lines.size());
    for (const Map& line : lines) {
        values.append(Value(line));
    }
    return values;
}

// The content must match exactly and at least one line must have become served. A change that only
// sets served lines back to unserved therefore gives false.
bool TableServeChangeUtils::isServeOnlyItemsChange(const Lines& oldLines, const Lines& newLines) {
    if (oldLines.size() != newLines.size()) {
        return false;
    }
    if (contentSignature(oldLines) != contentSignature(newLines)) {
        return false;
    }
    return newlyServedCount(oldLines, newLines) >= 1;
}

bool TableServeChangeUtils::isServeOnlyTableChange(const Rounds& oldRounds,
                                                   const Rounds& newRounds) {
    return isServeOnlyItemsChange(flattenTableGroups(oldRounds), flattenTableGroups(newRounds));
}

// Lines are compared by the full content key, but the result holds the shorter document, round and
// position form that TableItemKey::id() also gives.
QSet<QString> TableServeChangeUtils::newlyServedTableItemKeyIds(const QString& docId,
                                                                const Lines& oldLines,
                                                                const Lines& newLines) {
    const QHash<QString, bool> oldStates = stateHash(oldLines);
    QSet<QString> ids;
    for (const Value& element : newLines) {
        const auto line = TableItemServed::asItemMap(element);
        if (!line || !TableItemServed::isServed(*line)) {
            continue;
        }
        if (oldStates.value(itemContentKey(*line), false)) {
            continue;
        }
        ids.insert(docId + u'|' + QString::number(roundOf(*line)) + u'|' +
                   QString::number(positionOf(*line)));
    }
    return ids;
}

// Tokens end in their served state, so serving one replaces "x|false" with "x|true". The change
// counts only if every removed token has such a partner among the added ones; a token that is
// simply new or gone makes it false.
bool TableServeChangeUtils::isServeOnlyPrepTokenChange(const QSet<QString>& oldTokens,
                                                       const QSet<QString>& newTokens) {
    // subtract() changes the set it is called on, so both differences are taken from copies.
    const QSet<QString> removed = QSet<QString>(oldTokens).subtract(newTokens);
    const QSet<QString> added = QSet<QString>(newTokens).subtract(oldTokens);
    if (removed.isEmpty() || added.isEmpty() || removed.size() != added.size()) {
        return false;
    }
    const QString trueEnd = QStringLiteral("|true");
    const QString falseEnd = QStringLiteral("|false");
    for (const QString& token : added) {
        if (!token.endsWith(trueEnd) ||
            !removed.contains(token.left(token.size() - trueEnd.size()) + falseEnd)) {
            return false;
        }
    }
    // The same check from the other side, so that each removed token was unserved and came back as
    // served.
    for (const QString& token : removed) {
        if (!token.endsWith(falseEnd) ||
            !added.contains(token.left(token.size() - falseEnd.size()) + trueEnd)) {
            return false;
        }
    }
    return true;
}

} // namespace velmora
