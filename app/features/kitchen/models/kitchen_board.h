#pragma once

#include "app/features/kitchen/models/kitchen_order_type.h"
#include "app/records/table_order.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

// One ordering round of one open order as the kitchen shows it: the lines that were sent to the
// kitchen together. A plain value; the display filters narrow copies of it.
//
// Rounds are keyed by the order's document id, never by its name: two open orders may share a
// name, and the name is only what the cards show.
struct TableGroup {
    QString name;           // the order's name
    QList<OrderLine> items; // the round's lines in stored order, each placed in its round
    qint64 createdAtMs = 0; // the earliest addedAt of the lines (lines without one: now)
    QString groupKey;       // docId + "_" + groupIndex, or docId + "_zomato_0"
    QString docId;
    bool isPaid = false;
    bool kitchenPriority = false;
    int groupIndex = 0;
    QString lastTransactionId;
    QString source;
    QString screenshotUrl;
    QString zomatoStatus;
    bool isFutureOrder = false;
    std::optional<QDateTime> scheduledAt;
    // The round signature of items (kitchen_board::roundSignature), kept with them.
    QString signature;

    // A delivery-platform order, by its source or its name.
    bool isZomato() const;
    // The same round with other lines (a filtered copy), its signature made anew.
    TableGroup copyWithItems(QList<OrderLine> lines) const;
};

// One card of the card-per-order mode: the displayed rounds of one order document.
struct KitchenTableCard {
    QString name; // the order name of its first round
    QString docId;
    bool isPaid = false;          // any round paid
    bool kitchenPriority = false; // any round with the tag
    QList<TableGroup> rounds;     // oldest first
};

// The "Notify Admin" mark of an order in a snapshot.
struct KitchenCompletionMark {
    QString docId;
    QString name;
    qint64 atMs = 0;
    QString notifiedBy; // trimmed; may be empty
};

// What the kitchen takes from one snapshot of the open orders.
struct KitchenSnapshotRead {
    QList<TableGroup> rounds; // sorted: priority first, then oldest
    QStringList docIds;       // the orders of the snapshot, in snapshot order
    QList<KitchenCompletionMark> completionMarks;
};

// What the change detection remembers of a snapshot: its round keys in sorted order, their
// signatures, the order ids and the rounds.
struct KitchenTracking {
    QStringList keys;
    QHash<QString, QString> signatures;
    QSet<QString> docIds;
    QHash<QString, TableGroup> rounds;

    static KitchenTracking of(const QList<TableGroup>& rounds);
    bool isEmpty() const { return signatures.isEmpty() && keys.isEmpty(); }
};

// The alert a snapshot calls for, compared with the tracking of the previous one.
struct KitchenDecision {
    enum class Kind {
        keep,     // nothing to do; the tracking stays as it is
        silent,   // the tracking is replaced without any alert
        newOrder, // a new order's round: new-order bell, green blink, pop-up
        update,   // a changed round: line highlights, update bell, yellow blink
        serve,    // only served flags turned true: serve bell, blue blink
        removal,  // rounds or orders went: delete bell
    };
    Kind kind = Kind::keep;
    QString key;                 // the round that alerts (new order, update, serve)
    QStringList updateKeys;      // the really updated round keys (update)
    QString serveEventKey;       // "<docId>:<line ids sorted, joined with ','>" (serve)
    QSet<QString> servedLineIds; // TableItemKey ids of the newly served lines (serve)
    QStringList removedKeys;     // (removal)
    QStringList removedDocIds;   // (removal)
};

enum class KitchenLineHighlight { newItem, edited };

// The kitchen board's rules: rounds from orders, their order, signatures, the change detection,
// the merge into table cards and the small screen rules. Widget-free; any thread.
namespace kitchen_board {

// The rounds of one order: one per stored round (decodeOrderRounds), keyed by groupIndex (and, for
// a second round stored under the same number, its roundId); a
// screenshot-only delivery-platform order gets one round without lines; any other order without
// lines has none. nowMs stands in for lines without a time.
QList<TableGroup> reconstructGroups(const TableOrder& order, qint64 nowMs);
KitchenSnapshotRead readOrders(const QList<TableOrder>& orders, qint64 nowMs);

// Priority first, then the older round; ties keep their order (stable sort).
bool roundBefore(const TableGroup& a, const TableGroup& b);
void sortRounds(QList<TableGroup>& rounds);

// name~qty~remarks~served (qty "1" when missing).
QString lineSignature(const OrderLine& line);
// The line signatures sorted and joined with "|".
QString roundSignature(const TableGroup& round);

// Whether the screen would show the same: by key, name, paid mark, priority and round signature
// (rounds are keyed by document id, so a renamed order must still redraw).
bool sameGroupList(const QList<TableGroup>& a, const QList<TableGroup>& b);
bool sameTableCards(const QList<KitchenTableCard>& a, const QList<KitchenTableCard>& b);

// The displayed rounds merged per order document, cards sorted priority first, then by their
// oldest round.
QList<KitchenTableCard> mergeGroupsByTable(const QList<TableGroup>& displayed);

// The decision for a snapshot. emptyBoard: the previous snapshot had no order or showed nothing.
// suppressed tells a round of a scheduled order that the kitchen does not show yet.
KitchenDecision decide(const KitchenTracking& previous, const KitchenTracking& next,
                       bool emptyBoard, const std::function<bool(const TableGroup&)>& suppressed);

// The line id of a displayed line: docId|groupIndex|position.
QString lineId(const QString& docId, const OrderLine& line);
// The lines an update added (newItem) or changed in name, quantity, remarks or price (edited),
// for the given keys; lines that went are not marked.
QHash<QString, KitchenLineHighlight> lineHighlights(const KitchenTracking& previous,
                                                    const KitchenTracking& next,
                                                    const QStringList& keys);

// Lines newly served between two versions of a round (TableItemKey ids).
QSet<QString> newlyServedLineIds(const TableGroup* before, const TableGroup* after);

// Delayed: more than 15 whole minutes since the round's time.
bool isDelayed(qint64 createdAtMs, qint64 nowMs);

// "just now", "5 mins ago", "1 hr 5 mins ago", "yesterday", "3 days ago", else
// "dd MMM yyyy, hh:mm a".
QString formatRelativeTime(const QDateTime& moment, const QDateTime& now);

// The served-state and schedule steps of the display: a scheduled order shows from 600 s before
// its time; with the served tabs on, "All Orders" keeps unserved lines and "Served Orders" served
// ones, with them off every line shows; rounds left without lines are dropped. A delivery-platform
// round passes whole by its status: "Completed" only on "Served Orders".
QList<TableGroup> scheduleAndServedFilter(const QList<TableGroup>& rounds,
                                          bool showServeOrderScreen, bool servedTab);

// Columns: narrow (below 600) 1, or 2 with the grid flag; else 5 above 1200, 4 above 900, 3
// above 600, else 2.
int columnCount(int width, bool gridFlag);
bool isNarrow(int width);

// The empty board's lines.
struct EmptyStateInput {
    bool servedTab = false;
    bool categoryFilterActive = false;
    KitchenOrderType orderType = KitchenOrderType::all;
    bool showZomatoInAll = true;
    QStringList selectedCategories; // in the order to show
    bool menuItemsSelected = false;
};
bool anyDisplayFilterActive(const EmptyStateInput& input);
QString emptyStateMessage(const EmptyStateInput& input);
// The second line while a display filter is active; empty otherwise.
QString emptyStateDetail(const EmptyStateInput& input);

} // namespace kitchen_board

} // namespace velmora

Q_DECLARE_METATYPE(velmora::TableGroup)
