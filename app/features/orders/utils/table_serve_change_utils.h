#pragma once

#include "app/records/table_order.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora {

// Tells a snapshot in which only served flags went from not served to served from a real edit of
// the order. Lines are compared by their content key: round, position, name, quantity, remarks.
class TableServeChangeUtils {
public:
    using Lines = QList<OrderLine>;
    using Rounds = QList<OrderRound>;

    // Content keys served in newLines that were missing or not served in oldLines, in the order
    // of newLines.
    static QStringList newlyServedItemKeys(const Lines& oldLines, const Lines& newLines);

    // Same length, same content, at least one line newly served.
    static bool isServeOnlyItemsChange(const Lines& oldLines, const Lines& newLines);
    static bool isServeOnlyTableChange(const Rounds& oldRounds, const Rounds& newRounds);

    // TableItemKey ids (docId|round|position) of the lines newly served in newLines.
    static QSet<QString> newlyServedTableItemKeyIds(const QString& docId, const Lines& oldLines,
                                                    const Lines& newLines);

    // For the kitchen's preparation view: tokens ending in "|true" or "|false"; true when the only
    // change is some tokens flipping from "|false" to "|true".
    static bool isServeOnlyPrepTokenChange(const QSet<QString>& oldTokens,
                                           const QSet<QString>& newTokens);

    // round~position~name~quantity~remarks; the quantity as stored ("1" when missing, "2.0" for
    // a decimal).
    static QString itemContentKey(const OrderLine& line);
    // The lines of all rounds in order, each in its place.
    static Lines flattenTableGroups(const Rounds& rounds);

private:
    static qsizetype newlyServedCount(const Lines& oldLines, const Lines& newLines);
    static QString contentSignature(const Lines& lines);
};

} // namespace velmora
