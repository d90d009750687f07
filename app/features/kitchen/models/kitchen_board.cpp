/*
 * Turns open orders into the rounds a kitchen board shows, decides which alert a new snapshot
 * calls for, and derives the cards, filtered lists and texts of the screen. readOrders splits the
 * orders into rounds and sorts them, KitchenTracking::of condenses rounds for comparison, and
 * decide compares two such trackings. A round is recognised across snapshots by its groupKey and
 * its content is compared by its signature, so code that changes a round's items must renew the
 * signature as well. Nothing is remembered between calls: the caller keeps the previous tracking
 * and passes it in.
 */
#include "app/features/kitchen/models/kitchen_board.h"

#include "app/core/utils/future_order_utils.h"
#include "app/features/orders/models/order_card_grid.h"
#include "app/features/orders/models/table_item_key.h"
#include "app/features/orders/utils/table_serve_change_utils.h"
#include "app/records/line_values.h"
#include "app/records/zomato_order_utils.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace velmora {

using docstore::Value;

namespace {

// The fallback replaces only a null value; one that is present but empty still goes through
// valueText.
QString text(const Value& value, const QString& fallback = {}) {
    return value.isNull() ? fallback : line_values::valueText(value);
}

// Order fields use an empty string for "not set", while the ZomatoOrderUtils checks are given an
// empty optional for it.
std::optional<QString> optionalText(const QString& value) {
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// name~qty~remarks~price: what an update changed on a line.
QString itemContentSignature(const OrderLine& line) {
    // The served flag is left out, so serving a line never marks it as edited; the price is
    // included, unlike in lineSignature.
    return QStringList{text(line.field(QStringLiteral("name"))),
                       text(line.field(QStringLiteral("qty")), QStringLiteral("1")),
                       text(line.field(QStringLiteral("remarks"))),
                       text(line.field(QStringLiteral("price")))}
        .join(u'~');
}

bool isCompleted(const TableGroup& round) {
    return ZomatoOrderUtils::isCompletedStatus(optionalText(round.zomatoStatus));
}

} // namespace

bool TableGroup::isZomato() const {
    // Either sign is enough: the name is still checked when the source says something else.
    return ZomatoOrderUtils::isZomatoSource(optionalText(source)) ||
           ZomatoOrderUtils::isZomatoOrderName(name);
}

TableGroup TableGroup::copyWithItems(QList<OrderLine> lines) const {
    TableGroup copy = *this;
    copy.items = std::move(lines);
    // The comparisons look at the signature and not at the lines, so a stale one would hide the
    // change. Narrowing "Dal~2~~false|Roti~4~~true" to its unserved line gives "Dal~2~~false".
    copy.signature = kitchen_board::roundSignature(copy);
    return copy;
}

KitchenTracking KitchenTracking::of(const QList<TableGroup>& rounds) {
    KitchenTracking tracking;
    tracking.keys.reserve(rounds.size());
    tracking.signatures.reserve(rounds.size());
    tracking.rounds.reserve(rounds.size());
    for (const TableGroup& round : rounds) {
        tracking.keys.append(round.groupKey);
        tracking.signatures.insert(round.groupKey, round.signature);
        // Only orders with at least one round get in here. An open order without lines stays
        // unknown, so its first round later counts as a new order.
        tracking.docIds.insert(round.docId);
        tracking.rounds.insert(round.groupKey, round);
    }
    return tracking;
}

namespace kitchen_board {

QList<TableGroup> reconstructGroups(const TableOrder& order, qint64 nowMs) {
    const QString name = order.name.isEmpty() ? QStringLiteral("Unknown Table") : order.name;
    TableGroup base;
    base.name = name;
    base.docId = order.id;
    base.isPaid = order.isPaid;
    base.kitchenPriority = order.kitchenPriority;
    base.lastTransactionId = order.lastTransactionId;
    base.source = order.source;
    base.screenshotUrl = order.screenshotUrl;
    base.zomatoStatus = order.zomatoStatus;

    QList<TableGroup> groups;
    QSet<int> keyedIndices;
    for (const OrderRound& round : order.rounds) {
        if (round.lines.isEmpty()) {
            // Skipped before its number is recorded, so an empty round does not take the plain key
            // from a later round with the same number.
            continue;
        }
        TableGroup group = base;
        group.groupIndex = round.groupIndex;
        group.groupKey = order.id + u'_' + QString::number(round.groupIndex);
        // For document t1, the first round stored under number 0 gets the key t1_0 and a second
        // one t1_0_ followed by its roundId. Without the addition both would share one entry in
        // the tracking hashes.
        if (keyedIndices.contains(round.groupIndex)) {
            // Another device's round stored under the same number: a round of its own.
            group.groupKey += u'_' + round.roundId();
        }
        keyedIndices.insert(round.groupIndex);
        group.isFutureOrder = order.isFutureOrder;
        group.scheduledAt = order.isFutureOrder ? order.scheduledAt : std::nullopt;
        group.items = round.lines;
        std::optional<qint64> earliest;
        for (const OrderLine& line : round.lines) {
            const auto at = line.addedAt();
            // A line without a time counts as now, so it sets the round's age only when no other
            // line is older. The age is not part of the signature, so a now that moves on with
            // each read does not look like a change.
            const qint64 ms = at ? at->toMSecsSinceEpoch() : nowMs;
            if (!earliest || ms < *earliest) {
                earliest = ms;
            }
        }
        group.createdAtMs = earliest.value_or(nowMs);
        group.signature = roundSignature(group);
        groups.append(std::move(group));
    }
    // Reached with no groups when no round had lines; the screenshot is then all there is to show.
    // The signature stays empty, which is also what roundSignature gives for no lines.
    if (groups.isEmpty() && ZomatoOrderUtils::isZomatoSource(optionalText(order.source)) &&
        !order.screenshotUrl.isEmpty()) {
        TableGroup group = base;
        group.groupKey = order.id + QStringLiteral("_zomato_0");
        group.createdAtMs = order.createdAt ? order.createdAt->toMSecsSinceEpoch() : nowMs;
        groups.append(std::move(group));
    }
    return groups;
}

KitchenSnapshotRead readOrders(const QList<TableOrder>& orders, qint64 nowMs) {
    KitchenSnapshotRead read;
    for (const TableOrder& order : orders) {
        // Every order of the snapshot is listed, including those that yield no round, unlike the
        // docIds of a tracking.
        read.docIds.append(order.id);
        if (order.completionNotifiedAtMs) {
            read.completionMarks.append(
                {order.id, order.name, *order.completionNotifiedAtMs, order.completionNotifiedBy});
        }
        read.rounds.append(reconstructGroups(order, nowMs));
    }
    sortRounds(read.rounds);
    return read;
}

bool roundBefore(const TableGroup& a, const TableGroup& b) {
    if (a.kitchenPriority != b.kitchenPriority) {
        return a.kitchenPriority;
    }
    return a.createdAtMs < b.createdAtMs;
}

void sortRounds(QList<TableGroup>& rounds) {
    // Rounds with equal priority and time keep their snapshot order, so they do not swap places
    // from one sort to the next.
    std::stable_sort(rounds.begin(), rounds.end(), roundBefore);
}

// The price is left out, so a new price alone leaves the round signature as it was and decide sees
// no change.
QString lineSignature(const OrderLine& line) {
    return QStringList{text(line.field(QStringLiteral("name"))),
                       text(line.field(QStringLiteral("qty")), QStringLiteral("1")),
                       text(line.field(QStringLiteral("remarks"))),
                       line.isServed() ? QStringLiteral("true") : QStringLiteral("false")}
        .join(u'~');
}

QString roundSignature(const TableGroup& round) {
    QStringList signatures;
    signatures.reserve(round.items.size());
    for (const OrderLine& line : round.items) {
        signatures.append(lineSignature(line));
    }
    // Sorting makes the signature independent of the line order. Equal lines are kept, so two
    // portions entered as two lines still differ from one.
    std::sort(signatures.begin(), signatures.end());
    return signatures.join(u'|');
}

bool sameGroupList(const QList<TableGroup>& a, const QList<TableGroup>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Rounds are compared place by place, so the same rounds in another order count as
        // different.
        if (a[i].groupKey != b[i].groupKey || a[i].name != b[i].name ||
            a[i].isPaid != b[i].isPaid || a[i].kitchenPriority != b[i].kitchenPriority ||
            a[i].signature != b[i].signature) {
            return false;
        }
    }
    return true;
}

bool sameTableCards(const QList<KitchenTableCard>& a, const QList<KitchenTableCard>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        const KitchenTableCard& x = a[i];
        const KitchenTableCard& y = b[i];
        if (x.docId != y.docId || x.name != y.name || x.isPaid != y.isPaid ||
            x.kitchenPriority != y.kitchenPriority || x.rounds.size() != y.rounds.size()) {
            return false;
        }
        for (qsizetype r = 0; r < x.rounds.size(); ++r) {
            if (x.rounds[r].groupKey != y.rounds[r].groupKey ||
                x.rounds[r].signature != y.rounds[r].signature) {
                return false;
            }
        }
    }
    return true;
}

QList<KitchenTableCard> mergeGroupsByTable(const QList<TableGroup>& displayed) {
    QList<KitchenTableCard> cards;
    // Holds positions and not pointers, because appending to cards may move its elements.
    QHash<QString, qsizetype> byDoc;
    for (const TableGroup& round : displayed) {
        const auto found = byDoc.constFind(round.docId);
        if (found == byDoc.cend()) {
            byDoc.insert(round.docId, cards.size());
            cards.append({round.name, round.docId, round.isPaid, round.kitchenPriority, {round}});
            continue;
        }
        KitchenTableCard& card = cards[*found];
        card.rounds.append(round);
        // One paid or prioritised round marks the whole card.
        card.isPaid = card.isPaid || round.isPaid;
        card.kitchenPriority = card.kitchenPriority || round.kitchenPriority;
    }
    for (KitchenTableCard& card : cards) {
        // The displayed rounds come priority first, so within a card they are sorted again by age
        // alone.
        std::stable_sort(
            card.rounds.begin(), card.rounds.end(),
            [](const TableGroup& a, const TableGroup& b) { return a.createdAtMs < b.createdAtMs; });
    }
    // first() is the oldest round only because of the sort just above, and every card was created
    // with a round in it. A card with rounds from 10:00 and 10:20 goes before one from 10:10.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const KitchenTableCard& a, const KitchenTableCard& b) {
                         if (a.kitchenPriority != b.kitchenPriority) {
                             return a.kitchenPriority;
                         }
                         return a.rounds.first().createdAtMs < b.rounds.first().createdAtMs;
                     });
    return cards;
}

// The checks run from new orders through serves and updates to removals and the first match
// returns, so a snapshot gives one alert. If an order arrives while another goes, the result is
// newOrder and the removed lists stay empty.
KitchenDecision decide(const KitchenTracking& previous, const KitchenTracking& next,
                       bool emptyBoard, const std::function<bool(const TableGroup&)>& suppressed) {
    using Kind = KitchenDecision::Kind;
    KitchenDecision decision;
    auto newOrderOrSilent = [&](const QString& key) {
        const auto round = next.rounds.constFind(key);
        // An empty function means nothing is suppressed; calling it would throw. A silent decision
        // leaves the key empty.
        if (round != next.rounds.cend() && suppressed && suppressed(*round)) {
            decision.kind = Kind::silent;
        } else {
            decision.kind = Kind::newOrder;
            decision.key = key;
        }
    };
    if (previous.signatures.isEmpty()) {
        if (next.keys.isEmpty()) {
            return decision; // keep
        }
        // With no earlier rounds to compare and a board not known to have been empty, these rounds
        // are only taken as the starting point.
        if (!emptyBoard) {
            decision.kind = Kind::silent;
            return decision;
        }
        // Keys are in board order, so the search from the back finds the youngest round first
        // among those of equal priority. It prefers an order not known before; if all were known,
        // the last key stands.
        QString key = next.keys.last();
        for (auto it = next.keys.crbegin(); it != next.keys.crend(); ++it) {
            if (!previous.docIds.contains(next.rounds.value(*it).docId)) {
                key = *it;
                break;
            }
        }
        newOrderOrSilent(key);
        return decision;
    }

    const QSet<QString> previousKeys(previous.keys.cbegin(), previous.keys.cend());
    const QSet<QString> nextKeys(next.keys.cbegin(), next.keys.cend());
    QStringList newOrderKeys;
    QStringList updateKeys;
    QStringList changedKeys;
    for (const QString& key : next.keys) {
        if (!previousKeys.contains(key)) {
            // A new key under a known order is a further round of it. With t1_0 before and t1_0,
            // t1_1, t2_0 now, t1_1 is an update and t2_0 a new order, and t2_0 gives the alert.
            if (previous.docIds.contains(next.rounds.value(key).docId)) {
                updateKeys.append(key);
            } else {
                newOrderKeys.append(key);
            }
        } else if (previous.signatures.value(key) != next.signatures.value(key)) {
            changedKeys.append(key);
        }
    }
    // Changed rounds go behind added ones, so the last real update, which gives the key, is a
    // changed round when there is one.
    updateKeys.append(changedKeys);

    if (!newOrderKeys.isEmpty()) {
        newOrderOrSilent(newOrderKeys.last());
        return decision;
    }
    if (!updateKeys.isEmpty()) {
        QString lastServe;
        QStringList realUpdates;
        for (const QString& key : updateKeys) {
            const auto before = previous.rounds.constFind(key);
            const auto after = next.rounds.constFind(key);
            // A round missing from the previous tracking has nothing to compare with, so an added
            // round is always a real update.
            const bool serveOnly =
                before != previous.rounds.cend() && after != next.rounds.cend() &&
                TableServeChangeUtils::isServeOnlyItemsChange(before->items, after->items);
            if (serveOnly) {
                lastServe = key;
            } else {
                realUpdates.append(key);
            }
        }
        if (!lastServe.isEmpty()) {
            // Both entries exist, since serveOnly required them. On a const QHash, operator[]
            // returns a copy, and the reference keeps that copy alive to the end of the block.
            const TableGroup& before = previous.rounds[lastServe];
            const TableGroup& after = next.rounds[lastServe];
            decision.kind = Kind::serve;
            decision.key = lastServe;
            decision.servedLineIds = newlyServedLineIds(&before, &after);
            // A set has no fixed order; sorting gives the same event key for the same served lines
            // every time.
            QStringList ids(decision.servedLineIds.cbegin(), decision.servedLineIds.cend());
            std::sort(ids.begin(), ids.end());
            decision.serveEventKey = after.docId + u':' + ids.join(u',');
            return decision;
        }
        decision.kind = Kind::update;
        decision.updateKeys = realUpdates;
        // Not empty here: updateKeys had entries and none of them was a serve.
        decision.key = realUpdates.last();
        return decision;
    }
    // Reached only when no round is new or changed. A round that went while its order still has
    // others fills only removedKeys; the last round of an order also puts the order into
    // removedDocIds.
    for (const QString& key : previous.keys) {
        if (!nextKeys.contains(key)) {
            decision.removedKeys.append(key);
        }
    }
    for (const QString& docId : previous.docIds) {
        if (!next.docIds.contains(docId)) {
            decision.removedDocIds.append(docId);
        }
    }
    std::sort(decision.removedDocIds.begin(), decision.removedDocIds.end());
    if (!decision.removedKeys.isEmpty() || !decision.removedDocIds.isEmpty()) {
        decision.kind = Kind::removal;
    }
    return decision;
}

QString lineId(const QString& docId, const OrderLine& line) {
    // Uses the line's own round and position, not its index in a list, so a line in a filtered
    // copy keeps the id it has in the full round.
    return TableItemKey(docId, line.round(), line.position()).id();
}

QHash<QString, KitchenLineHighlight> lineHighlights(const KitchenTracking& previous,
                                                    const KitchenTracking& next,
                                                    const QStringList& keys) {
    QHash<QString, KitchenLineHighlight> highlights;
    for (const QString& key : keys) {
        const auto after = next.rounds.constFind(key);
        if (after == next.rounds.cend()) {
            continue;
        }
        // Without an earlier version of the round, known stays empty and each of its lines is
        // marked as new. Otherwise lines are matched by id: an unknown id is new, and a known one
        // with other content is edited.
        const auto before = previous.rounds.constFind(key);
        QHash<QString, QString> known;
        if (before != previous.rounds.cend()) {
            for (const OrderLine& line : before->items) {
                known.insert(lineId(before->docId, line), itemContentSignature(line));
            }
        }
        for (const OrderLine& line : after->items) {
            const QString id = lineId(after->docId, line);
            const auto old = known.constFind(id);
            if (before == previous.rounds.cend() || old == known.cend()) {
                highlights.insert(id, KitchenLineHighlight::newItem);
            } else if (*old != itemContentSignature(line)) {
                highlights.insert(id, KitchenLineHighlight::edited);
            }
        }
    }
    return highlights;
}

QSet<QString> newlyServedLineIds(const TableGroup* before, const TableGroup* after) {
    if (!after) {
        return {};
    }
    // A missing earlier version is compared as a round without lines.
    const QList<OrderLine> none;
    return TableServeChangeUtils::newlyServedTableItemKeyIds(
        after->docId, before ? before->items : none, after->items);
}

bool isDelayed(qint64 createdAtMs, qint64 nowMs) {
    // Whole minutes are compared: 15 min 59 s divides down to 15 and is not delayed, 16 min is. A
    // creation time ahead of now gives a negative age and is never delayed.
    return (nowMs - createdAtMs) / 60000 > 15;
}

QString formatRelativeTime(const QDateTime& moment, const QDateTime& now) {
    const qint64 seconds = moment.secsTo(now);
    // A moment ahead of now gives negative seconds and also reads "just now".
    if (seconds < 60) {
        return QStringLiteral("just now");
    }
    const qint64 minutes = seconds / 60;
    auto plural = [](qint64 n, const char* unit) {
        return QString::number(n) + u' ' + QLatin1String(unit) +
               (n >= 2 ? QStringLiteral("s") : QString());
    };
    if (minutes < 60) {
        return plural(minutes, "min") + QStringLiteral(" ago");
    }
    const qint64 hours = minutes / 60;
    if (hours < 24) {
        // Each unit is cut down, not rounded: 7500 s are 125 min, so 2 hours with 5 left, "2 hrs 5
        // mins ago".
        const qint64 rest = minutes % 60;
        return rest == 0
                   ? plural(hours, "hr") + QStringLiteral(" ago")
                   : plural(hours, "hr") + u' ' + plural(rest, "min") + QStringLiteral(" ago");
    }
    const qint64 days = hours / 24;
    // Days are elapsed spans of 24 hours, not calendar days: 47 hours ago is "yesterday", 48 hours
    // ago "2 days ago".
    if (days == 1) {
        return QStringLiteral("yesterday");
    }
    if (days < 7) {
        return plural(days, "day") + QStringLiteral(" ago");
    }
    // The fixed locale keeps month names and AM/PM the same whatever language the device uses.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(moment.toLocalTime(), QStringLiteral("dd MMM yyyy, hh:mm AP"));
}

QList<TableGroup> scheduleAndServedFilter(const QList<TableGroup>& rounds,
                                          bool showServeOrderScreen, bool servedTab) {
    QList<TableGroup> shown;
    shown.reserve(rounds.size());
    for (const TableGroup& round : rounds) {
        // Tested first, so a scheduled order that is not yet due is hidden on both tabs, whatever
        // its source.
        if (!FutureOrderUtils::isKitchenVisible(round.isFutureOrder, round.scheduledAt)) {
            continue;
        }
        // Judged by status and not by lines: a screenshot-only round has no lines and would
        // otherwise pass on both tabs.
        if (round.isZomato()) {
            const bool completed = isCompleted(round);
            // The && binds before the ?:, so completed rounds pass only on the served tab; with
            // the served tabs off they are hidden.
            const bool passes = showServeOrderScreen && servedTab ? completed : !completed;
            if (passes) {
                shown.append(round);
            }
            continue;
        }
        if (!showServeOrderScreen) {
            shown.append(round);
            continue;
        }
        // Becomes true as soon as one line belongs to the other tab, even if all do. A round that
        // fits entirely is passed on with its existing signature.
        bool mixed = false;
        for (const OrderLine& line : round.items) {
            if (line.isServed() != servedTab) {
                mixed = true;
                break;
            }
        }
        if (!mixed) {
            shown.append(round);
            continue;
        }
        QList<OrderLine> kept;
        for (const OrderLine& line : round.items) {
            if (line.isServed() == servedTab) {
                kept.append(line);
            }
        }
        // With Dal served and Roti not, the served tab gets a copy holding only Dal. If no line
        // fits, the round is dropped.
        if (!kept.isEmpty()) {
            shown.append(round.copyWithItems(std::move(kept)));
        }
    }
    return shown;
}

bool isNarrow(int width) {
    return width < 600;
}

int columnCount(int width, bool gridFlag) {
    // The grid flag matters only up to a width of 599; from 600 on it is ignored.
    if (isNarrow(width)) {
        return gridFlag ? 2 : 1;
    }
    // Wider pages take the dashboard's columns.
    return order_card_grid::columnCount(width);
}

bool anyDisplayFilterActive(const EmptyStateInput& input) {
    return input.categoryFilterActive || input.orderType != KitchenOrderType::all ||
           !input.showZomatoInAll;
}

QString emptyStateMessage(const EmptyStateInput& input) {
    QString suffix;
    switch (input.orderType) {
    case KitchenOrderType::table:
        suffix = QStringLiteral(" for table orders");
        break;
    case KitchenOrderType::takeAway:
        suffix = QStringLiteral(" for take away orders");
        break;
    case KitchenOrderType::zomato:
        suffix = QStringLiteral(" for Zomato orders");
        break;
    case KitchenOrderType::all:
        break;
    }
    // The served tab is handled first, so its text never mentions hidden Zomato orders. With
    // categories and table orders chosen it reads "No served orders in selected categories for
    // table orders".
    if (input.servedTab) {
        return (input.categoryFilterActive
                    ? QStringLiteral("No served orders in selected categories")
                    : QStringLiteral("No served orders")) +
               suffix;
    }
    if (input.categoryFilterActive) {
        return QStringLiteral("No orders in selected categories") + suffix;
    }
    // Left over after this is only the case of all order types with Zomato hidden, whose text
    // names the two types still shown.
    if (input.showZomatoInAll || input.orderType != KitchenOrderType::all) {
        return QStringLiteral("No orders found") + suffix;
    }
    return QStringLiteral("No table or take away orders found");
}

QString emptyStateDetail(const EmptyStateInput& input) {
    if (!anyDisplayFilterActive(input)) {
        return {};
    }
    // The first matching reason wins: category names, then menu items, then hidden Zomato orders.
    // If only an order type is chosen the detail stays empty, since the message's suffix already
    // names it.
    if (input.categoryFilterActive && !input.selectedCategories.isEmpty()) {
        return QStringLiteral("Selected: ") + input.selectedCategories.join(QStringLiteral(", "));
    }
    if (input.categoryFilterActive && input.menuItemsSelected) {
        return QStringLiteral("Selected menu items filter is active");
    }
    if (!input.showZomatoInAll && input.orderType == KitchenOrderType::all) {
        return QStringLiteral("Zomato orders are hidden from All");
    }
    return {};
}

} // namespace kitchen_board

} // namespace velmora
