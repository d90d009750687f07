#pragma once

#include "app/features/orders/models/table_item_key.h"
#include "app/records/table_order.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// One unserved order line, as input of the pending index.
struct KitchenCrossTablePendingLine {
    QString tableName;    // the order's name as stored (shown)
    QString itemName;     // the line's name, trimmed
    int qty = 1;          // 1..999
    QDateTime addedAt;    // the time of the line's round
    TableItemKey itemKey; // the stored line; its docId is the order's identity
    bool isZomato = false;
    std::optional<QString> remarks;
};

// One order on which an item is pending.
struct KitchenCrossTablePendingEntry {
    QString docId;     // the order document: two orders of one name stay two entries
    QString tableName; // the order's name, as shown
    int qty = 0;
    QDateTime addedAt; // the latest round time among the lines
    QList<TableItemKey> itemKeys;
    QStringList remarks; // distinct non-empty trimmed remarks, first appearance first

    // The remarks joined with " · "; nothing without any.
    std::optional<QString> remarksText() const;
};

// One item pending on one or more orders.
struct KitchenCrossTablePendingSummary {
    QString displayName;
    int totalQty = 0;
    QList<KitchenCrossTablePendingEntry> entries; // oldest first

    friend bool operator==(const KitchenCrossTablePendingSummary& a,
                           const KitchenCrossTablePendingSummary& b) {
        return a.displayName == b.displayName && a.totalQty == b.totalQty &&
               a.entries.size() == b.entries.size();
    }
};

// The unserved lines of the kitchen's orders grouped by item (portions and variants apart) and
// by order document: which items wait on two or more orders at the same time. An immutable
// value; the kitchen replaces it whole on each rebuild.
class KitchenCrossTablePendingIndex {
public:
    using Summary = KitchenCrossTablePendingSummary;

    KitchenCrossTablePendingIndex() = default;
    // Delivery-platform lines and lines without a name are left out.
    static KitchenCrossTablePendingIndex
    fromLines(const QList<KitchenCrossTablePendingLine>& lines);

    // The summary of an item pending on at least two orders; nothing otherwise.
    std::optional<Summary> summaryForItemName(const QString& name) const;
    // How many orders the item is pending on (0 when none), without building its summary.
    int pendingOrderCount(const QString& name) const;
    // Every summary of the item's base name (its portions and variants, single-order ones too):
    // the item itself first, then Half, Full, no label, other labels alphabetically.
    QList<Summary> variantGroupsForItemName(const QString& name) const;

    // Every item with a pending line, in order of first appearance, and those on 2+ orders.
    QList<Summary> allSummaries() const;
    QList<Summary> multiTableSummaries() const;
    bool isEmpty() const { return m_order.isEmpty(); }

    // Trimmed, lower case. A board asks for the same few names thousands of times per snapshot:
    // the answers are remembered (GUI thread only).
    static QString normalizeItemName(const QString& name);
    // "Dal Fry (Half)" -> "Dal Fry"; "Dal Fry(Half)" stays as it is.
    static QString variantBaseName(const QString& name);
    // "0-half", "1-full", "2-<label>", or "2-" without a label.
    static QString variantSortKey(const QString& name);
    // "Table 12" -> "T12", "Take Away 3" -> "3", other names up to 14 characters as they are,
    // longer ones cut to 12 and "…".
    static QString tableShortLabel(const QString& name);
    // "just now" -> "Just now", "5 mins ago" -> "5 mins ago" with a capital; others unchanged.
    static QString formatTimeLabel(const QString& text);
    // A line's quantity as the kitchen counts it: OrderLine::quantity() clamped to 1..999.
    static int lineQuantity(const OrderLine& line);

private:
    QStringList m_order; // normalised item names, first appearance first
    QHash<QString, Summary> m_summaries;
};

} // namespace velmora
