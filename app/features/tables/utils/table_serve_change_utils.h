#pragma once

#include "platform/docstore/value.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora {

// Tells a snapshot in which only served flags went from not served to served from a real edit of
// the order. Lines are compared by their content key: round, position, name, quantity, remarks.
class TableServeChangeUtils {
public:
    using Lines = QList<docstore::Value>;
    using Rounds = QList<QList<docstore::Map>>;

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

    // Helpers, public for the callers that build lists from rounds and for tests.
    static QString itemContentKey(const docstore::Map& line);
    static Lines flattenTableGroups(const Rounds& rounds);
    static Lines toLines(const QList<docstore::Map>& lines);

private:
    static qsizetype newlyServedCount(const Lines& oldLines, const Lines& newLines);
    static QString contentSignature(const Lines& lines);
};

} // namespace velmora
