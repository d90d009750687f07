/*
 * Compares two states of an order's lines to tell whether the change between them consists of
 * lines becoming served. Each line is reduced to a content key that leaves out the served state.
 * Equal sets of keys then mean equal content as far as the key covers it, and a lookup by key
 * gives a line's earlier served state. The prep token check reaches the same kind of answer from
 * sets of text tokens, without using lines. Nothing here keeps state between calls.
 */
#include "app/features/orders/utils/table_serve_change_utils.h"

#include "app/records/line_values.h"

#include <QHash>

#include <algorithm>

namespace velmora {

using docstore::Value;

namespace {

// The served state per content key; a later line with the same key replaces the earlier one.
QHash<QString, bool> stateHash(const TableServeChangeUtils::Lines& lines) {
    QHash<QString, bool> states;
    for (const OrderLine& line : lines) {
        states.insert(TableServeChangeUtils::itemContentKey(line), line.isServed());
    }
    return states;
}

} // namespace

// Round and position are part of the key, so two equal dishes in one order stay apart, and a line
// that moves to another position counts as different content. A missing quantity reads as 1: round
// 0, position 2, name Tea, no quantity and no remarks gives "0~2~Tea~1~".
QString TableServeChangeUtils::itemContentKey(const OrderLine& line) {
    const Value qty = line.field(QStringLiteral("qty"));
    return QStringList{QString::number(line.round()), QString::number(line.position()), line.name(),
                       qty.isNull() ? QStringLiteral("1") : line_values::valueText(qty),
                       line.remarks()}
        .join(u'~');
}

QStringList TableServeChangeUtils::newlyServedItemKeys(const Lines& oldLines,
                                                       const Lines& newLines) {
    const QHash<QString, bool> oldStates = stateHash(oldLines);
    QStringList keys;
    for (const OrderLine& line : newLines) {
        if (!line.isServed()) {
            continue;
        }
        const QString key = itemContentKey(line);
        // A line whose key is absent from the old state counts as not served before, so a line
        // that first appears already served is reported too.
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
    for (const OrderLine& line : lines) {
        keys.append(itemContentKey(line));
    }
    // Sorting makes the signature independent of the order in which the lines are listed.
    std::sort(keys.begin(), keys.end());
    return keys.join(u'|');
}

TableServeChangeUtils::Lines TableServeChangeUtils::flattenTableGroups(const Rounds& rounds) {
    Lines flat;
    for (const OrderRound& round : rounds) {
        flat.append(round.lines);
    }
    return flat;
}

bool TableServeChangeUtils::isServeOnlyItemsChange(const Lines& oldLines, const Lines& newLines) {
    if (oldLines.size() != newLines.size()) {
        return false;
    }
    // This must come before the count below, which would also accept added or edited lines that
    // are already served.
    if (contentSignature(oldLines) != contentSignature(newLines)) {
        return false;
    }
    // Two identical lists pass both checks above but have no newly served line, so they give
    // false.
    return newlyServedCount(oldLines, newLines) >= 1;
}

bool TableServeChangeUtils::isServeOnlyTableChange(const Rounds& oldRounds,
                                                   const Rounds& newRounds) {
    return isServeOnlyItemsChange(flattenTableGroups(oldRounds), flattenTableGroups(newRounds));
}

QSet<QString> TableServeChangeUtils::newlyServedTableItemKeyIds(const QString& docId,
                                                                const Lines& oldLines,
                                                                const Lines& newLines) {
    const QHash<QString, bool> oldStates = stateHash(oldLines);
    QSet<QString> ids;
    for (const OrderLine& line : newLines) {
        if (!line.isServed() || oldStates.value(itemContentKey(line), false)) {
            continue;
        }
        // The id names the line by place only, without name or quantity: order t1, round 0,
        // position 2 gives "t1|0|2".
        ids.insert(docId + u'|' + QString::number(line.round()) + u'|' +
                   QString::number(line.position()));
    }
    return ids;
}

// Tokens present in both sets cancel out, and the rest must pair up as the same text turning from
// "|false" to "|true". Old {x|false, y|true} and new {x|true, y|true} leave x|false removed and
// x|true added, which gives true; the reverse change gives false.
bool TableServeChangeUtils::isServeOnlyPrepTokenChange(const QSet<QString>& oldTokens,
                                                       const QSet<QString>& newTokens) {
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
    for (const QString& token : removed) {
        if (!token.endsWith(falseEnd) ||
            !added.contains(token.left(token.size() - falseEnd.size()) + trueEnd)) {
            return false;
        }
    }
    return true;
}

} // namespace velmora
