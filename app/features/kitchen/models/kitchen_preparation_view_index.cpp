/*
 * Turns the displayed order lines into preparation blocks, and the blocks into tokens that can be
 * compared between snapshots. fromLines makes one pass that merges lines into hashes, with
 * separate lists remembering first appearance, then a second that sorts, totals and dates each
 * block before the blocks themselves are sorted. lineTokens works on that result and normalises
 * names in the same way, so its keys match the grouping. No state is kept between calls.
 */
#include "app/features/kitchen/models/kitchen_preparation_view_index.h"

#include "app/core/utils/order_name_utils.h"
#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"

#include <QStringList>

#include <algorithm>

namespace velmora {

namespace {

QString servedText(bool served) {
    return served ? QStringLiteral("true") : QStringLiteral("false");
}

// QHash has no defined order, so lineOrder keeps the line keys as they first appeared. The stable
// sort later relies on this for lines of equal time.
struct ItemAccumulator {
    QString displayName;
    QStringList lineOrder;
    QHash<QString, KitchenPreparationTableLine> lines;
};

} // namespace

// The result depends on which lines were merged and in what order: when another round joins the
// line, its identity changes too.
QString KitchenPreparationTableLine::lineKey() const {
    QStringList ids;
    for (const TableItemKey& key : itemKeys) {
        ids.append(key.id());
    }
    return ids.join(QLatin1Char('|'));
}

// The values go into a single arg() call, which replaces all markers in one pass; with chained
// calls, a remark containing "%1" could be taken for a marker. A missing remark gives an empty
// part, as in "x|2||false".
QString KitchenPreparationTableLine::token() const {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(docId, QString::number(qty), remarks.value_or(QString()), servedText(isServed));
}

QList<KitchenPreparationItemGroup>
KitchenPreparationViewIndex::fromLines(const QList<KitchenPreparationSourceLine>& lines) {
    QStringList order;
    QHash<QString, ItemAccumulator> items;
    for (const KitchenPreparationSourceLine& line : lines) {
        const QString name = line.itemName.trimmed();
        if (name.isEmpty()) {
            continue;
        }
        // Items are matched by the normalised name, but the block shows the first spelling met:
        // "dal fry" followed by "Dal Fry" is one block titled "dal fry".
        const QString key = KitchenCrossTablePendingIndex::normalizeItemName(name);
        auto item = items.find(key);
        if (item == items.end()) {
            order.append(key);
            item = items.insert(key, ItemAccumulator{name, {}, {}});
        }
        // Trimming before the key is built lets " less spicy" merge with "less spicy", and a blank
        // remark with none.
        const QString remarks = line.remarks.value_or(QString()).trimmed();
        const QString docId = line.itemKey.docId();
        // By the order's document, not its name: two open orders may share a name.
        const QString lineKey =
            docId + QLatin1Char('|') + servedText(line.isServed) + QLatin1Char('|') + remarks;
        // This key decides what merges and is not the lineKey() of the finished line, which is
        // built from the item keys.
        auto merged = item->lines.find(lineKey);
        if (merged == item->lines.end()) {
            KitchenPreparationTableLine created;
            created.docId = docId;
            created.tableName = line.tableName;
            // tableShortLabel would reduce "Take Away 3" to a bare "3", so take-away names are
            // kept whole.
            const QString trimmedName = line.tableName.trimmed();
            created.tableLabel = isTakeAwayOrderName(trimmedName)
                                     ? trimmedName
                                     : KitchenCrossTablePendingIndex::tableShortLabel(trimmedName);
            created.qty = line.qty;
            created.addedAt = line.addedAt;
            created.itemKeys = {line.itemKey};
            created.isServed = line.isServed;
            if (line.remarks && !remarks.isEmpty()) {
                created.remarks = remarks;
            }
            item->lineOrder.append(lineKey);
            item->lines.insert(lineKey, created);
            continue;
        }
        merged->qty += line.qty;
        // The time only moves forward, so rounds may arrive in any order.
        if (!(merged->addedAt > line.addedAt)) {
            merged->addedAt = line.addedAt;
        }
        merged->itemKeys.append(line.itemKey);
        if (!merged->remarks && !remarks.isEmpty()) {
            merged->remarks = remarks;
        }
    }

    QList<KitchenPreparationItemGroup> groups;
    for (const QString& key : order) {
        const ItemAccumulator& item = items[key];
        if (item.lineOrder.isEmpty()) {
            continue;
        }
        KitchenPreparationItemGroup group;
        group.displayName = item.displayName;
        for (const QString& lineKey : item.lineOrder) {
            group.lines.append(item.lines.value(lineKey));
        }
        // Must run before earliestAt is read from the first line below. Lines of equal time keep
        // their order of appearance.
        std::stable_sort(group.lines.begin(), group.lines.end(),
                         [](const auto& a, const auto& b) { return a.addedAt < b.addedAt; });
        for (const auto& line : group.lines) {
            group.totalQty += line.qty;
        }
        group.earliestAt = group.lines.first().addedAt;
        groups.append(group);
    }
    // Names are compared by character code, so at equal times "Zeera Rice" comes before "dal fry".
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a.earliestAt != b.earliestAt) {
            return a.earliestAt < b.earliestAt;
        }
        return a.displayName < b.displayName;
    });
    return groups;
}

QHash<QString, QSet<QString>>
KitchenPreparationViewIndex::lineTokens(const QList<KitchenPreparationItemGroup>& groups) {
    QHash<QString, QSet<QString>> tokens;
    for (const KitchenPreparationItemGroup& group : groups) {
        // The quantity is part of a token, so a merged line that grows from 2 to 3 swaps
        // "d5|2||false" for "d5|3||false" in its item's set.
        QSet<QString>& set =
            tokens[KitchenCrossTablePendingIndex::normalizeItemName(group.displayName)];
        for (const KitchenPreparationTableLine& line : group.lines) {
            set.insert(line.token());
        }
    }
    return tokens;
}

} // namespace velmora
