#pragma once

#include "app/features/orders/models/table_item_key.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velmora {

// One line of a displayed round, as input of the preparation view.
struct KitchenPreparationSourceLine {
    QString itemName;  // the line's name, trimmed
    QString tableName; // the order's name as stored (shown)
    int qty = 1;       // 1..999
    QDateTime addedAt; // the time of the line's round
    TableItemKey itemKey;
    bool isServed = false;
    std::optional<QString> remarks;
};

// One line of an item block: the lines of one item on one order document with one served state
// and one remark, merged.
struct KitchenPreparationTableLine {
    QString docId;
    QString tableName;
    QString tableLabel; // a take-away name in full, else tableShortLabel ("T5")
    int qty = 0;
    QDateTime addedAt; // the latest round time among the merged lines
    QList<TableItemKey> itemKeys;
    bool isServed = false;
    std::optional<QString> remarks; // trimmed; nothing when none

    // The identity of the line for a selection: the ids of its keys joined with "|".
    QString lineKey() const;
    // "<docId>|<qty>|<remarks>|<isServed>": what the preparation alerts compare between snapshots.
    QString token() const;
};

// One block of the preparation view: one item (portions and variants apart) on every displayed
// order.
struct KitchenPreparationItemGroup {
    QString displayName;
    int totalQty = 0;                         // served lines included
    QList<KitchenPreparationTableLine> lines; // oldest first
    QDateTime earliestAt;
};

// Groups displayed order lines by item, then by order document, served state and remark.
class KitchenPreparationViewIndex {
public:
    // Blocks ordered by their oldest line, equal times by name (character codes).
    static QList<KitchenPreparationItemGroup>
    fromLines(const QList<KitchenPreparationSourceLine>& lines);
    // Normalised item name -> the tokens of its lines.
    static QHash<QString, QSet<QString>>
    lineTokens(const QList<KitchenPreparationItemGroup>& groups);
};

} // namespace velmora
