/*
 * Holds the open orders of one snapshot as a map by order name with a list of names in snapshot
 * order, and works out what differs between two such boards. Documents enter through add, which
 * folds documents of one name together, while m_decoded keeps each document's data beside its own
 * order so the next board can reuse it. The comparison helpers decide what counts as a visible
 * change, and the changed names feed serveEventTo. Both event methods are called on the older
 * board with the newer one as next. Tabs are computed on demand, and dashboard_rules turns lines
 * and times into totals and card text.
 */
#include "app/features/tables/models/dashboard_board.h"

#include "app/core/utils/order_name_utils.h"
#include "app/features/orders/utils/table_serve_change_utils.h"
#include "app/records/line_values.h"
#include "app/records/zomato_order_utils.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace velmora {

using docstore::Map;
using docstore::Value;

QString dashboardTabLabel(DashboardTab tab) {
    switch (tab) {
    case DashboardTab::all:
        return QStringLiteral("All");
    case DashboardTab::tables:
        return QStringLiteral("Tables");
    case DashboardTab::takeAway:
        return QStringLiteral("Take Away");
    case DashboardTab::zomato:
        return QStringLiteral("Zomato");
    }
    // Reached only for a value outside the four enumerators, which then gets an empty label.
    return {};
}

namespace {

// The trailing space is part of both prefixes, so a name such as "Tablet" or a bare "Table" is not
// a dining table.
const QString kTablePrefix = QStringLiteral("Table ");
const QString kTakeAwayPrefix = QStringLiteral("Take Away ");

// The later document of a shared name keeps the earlier one's values that it does not carry.
TableOrder merged(const TableOrder& earlier, TableOrder later) {
    // Rounds, paid flag and createdAt are not carried over, so they are the later document's even
    // when its rounds are empty.
    if (later.addedBy.ids.isEmpty()) {
        later.addedBy.ids = earlier.addedBy.ids;
    }
    if (later.addedBy.names.isEmpty()) {
        later.addedBy.names = earlier.addedBy.names;
    }
    if (later.lastTransactionId.isEmpty()) {
        later.lastTransactionId = earlier.lastTransactionId;
    }
    // The time and the name of a notice belong together: without a time of its own, the later
    // order takes both, even if it has a name. With its own time it borrows only a missing name.
    if (!later.completionNotifiedAtMs) {
        later.completionNotifiedAtMs = earlier.completionNotifiedAtMs;
        later.completionNotifiedBy = earlier.completionNotifiedBy;
    } else if (later.completionNotifiedBy.isEmpty()) {
        later.completionNotifiedBy = earlier.completionNotifiedBy;
    }
    // These fields move as one group and only when the later order is not marked itself, so a
    // marked later order keeps its own status and screenshot, even empty ones.
    if (!later.isZomato && earlier.isZomato) {
        later.isZomato = true;
        later.source = earlier.source;
        later.screenshotUrl = earlier.screenshotUrl;
        later.zomatoStatus = earlier.zomatoStatus;
    }
    if (!later.isFutureOrder && earlier.isFutureOrder) {
        later.isFutureOrder = true;
        later.scheduledAt = earlier.scheduledAt;
    }
    return later;
}

// Two lines that both lack addedAt count as the same moment; a line with the time and one without
// it differ.
bool sameMoment(const OrderLine& a, const OrderLine& b) {
    return a.addedAt() == b.addedAt();
}

// Compares lines by position, so the same lines in another order count as a change. Round numbers
// are not looked at here; callers add groupIndices for them.
bool sameRounds(const QList<OrderRound>& a, const QList<OrderRound>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype r = 0; r < a.size(); ++r) {
        const QList<OrderLine>& la = a[r].lines;
        const QList<OrderLine>& lb = b[r].lines;
        if (la.size() != lb.size()) {
            return false;
        }
        static const QString kCompared[] = {QStringLiteral("name"), QStringLiteral("qty"),
                                            QStringLiteral("price"), QStringLiteral("remarks")};
        for (qsizetype i = 0; i < la.size(); ++i) {
            const Map& fa = la[i].fields();
            const Map& fb = lb[i].fields();
            if (fa == fb) {
                continue; // the usual case, in one pass over both maps
            }
            // Maps that differ may still show the same: a difference in a field outside this list,
            // the served state and addedAt, such as the category, does not make the rounds differ.
            for (const QString& key : kCompared) {
                if (fa.value(key) != fb.value(key)) {
                    return false;
                }
            }
            if (la[i].isServed() != lb[i].isServed() || !sameMoment(la[i], lb[i])) {
                return false;
            }
        }
    }
    return true;
}

// The round numbers in order, so that two boards with equal lines but renumbered rounds still
// compare as different.
QList<int> groupIndices(const TableOrder& order) {
    QList<int> indices;
    for (const OrderRound& round : order.rounds) {
        indices.append(round.groupIndex);
    }
    return indices;
}

// Gives nothing unless the order is marked as a future order, so a leftover scheduledAt on an
// ordinary order never makes two orders differ. Milliseconds compare the moment itself, whatever
// time zone each value carries.
std::optional<qint64> scheduledMs(const TableOrder& order) {
    if (!order.isFutureOrder || !order.scheduledAt) {
        return std::nullopt;
    }
    return order.scheduledAt->toMSecsSinceEpoch();
}

// The shown values apart from the rounds.
bool sameShownFields(const TableOrder& a, const TableOrder& b) {
    if (a.revision != b.revision || a.isPaid != b.isPaid || a.id != b.id ||
        a.lastTransactionId != b.lastTransactionId || a.addedBy != b.addedBy ||
        a.isZomato != b.isZomato || a.completionNotifiedAtMs != b.completionNotifiedAtMs ||
        a.isFutureOrder != b.isFutureOrder || scheduledMs(a) != scheduledMs(b)) {
        return false;
    }
    // Both sides have the same notice time by now, so testing one is enough. Without a time no
    // notice is shown, and a differing name alone is no change.
    const bool noticeShown = a.completionNotifiedAtMs.has_value();
    if (noticeShown && a.completionNotifiedBy != b.completionNotifiedBy) {
        return false;
    }
    // The flags are known to be equal here, so one side decides for both. Statuses are compared
    // after normalizing, so spellings that normalize alike do not count as a change.
    if (a.isZomato && (a.screenshotUrl != b.screenshotUrl ||
                       ZomatoOrderUtils::normalizeStatus(a.zomatoStatus) !=
                           ZomatoOrderUtils::normalizeStatus(b.zomatoStatus))) {
        return false;
    }
    return true;
}

bool sameShownValues(const TableOrder& a, const TableOrder& b) {
    return sameRounds(a.rounds, b.rounds) && groupIndices(a) == groupIndices(b) &&
           sameShownFields(a, b);
}

} // namespace

// Keeps m_names and m_orders holding the same names, which the event methods rely on when they
// dereference order(name). A second document of a name is merged in place, so the name keeps the
// position of the first one.
void DashboardBoard::add(const TableOrder& order) {
    auto existing = m_orders.find(order.name);
    if (existing == m_orders.end()) {
        m_names.append(order.name);
        m_orders.insert(order.name, order);
    } else {
        *existing = merged(*existing, order);
    }
}

// Fills no m_decoded, so a board built this way, given as the previous one to fromSnapshot, saves
// no decoding.
DashboardBoard DashboardBoard::fromOrders(const QList<TableOrder>& orders) {
    DashboardBoard board;
    for (const TableOrder& order : orders) {
        board.add(order);
    }
    return board;
}

// The previous board is only read during the call. Its m_decoded is used rather than its m_orders,
// so changes made in place through orderRef, rename or remove do not carry over: an unchanged
// document brings back the order as it was decoded.
DashboardBoard DashboardBoard::fromSnapshot(const docstore::QuerySnapshot& snapshot,
                                            const DashboardBoard* previous) {
    DashboardBoard board;
    board.m_decoded.reserve(snapshot.size());
    for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
        const QString id = doc.id();
        Map data = doc.data();
        if (previous) {
            // Equal maps that share their data compare at once.
            const auto known = previous->m_decoded.constFind(id);
            if (known != previous->m_decoded.constEnd() && known->data == data) {
                board.m_decoded.insert(id, *known);
                board.add(known->order);
                continue;
            }
        }
        TableOrder order = TableOrder::decode(id, data);
        // Added before the moves below empty data and order. What goes into m_decoded is the
        // unmerged order, so values borrowed from another document of the same name are not taken
        // for this document's own next time.
        board.add(order);
        board.m_decoded.insert(id, {std::move(data), std::move(order)});
    }
    return board;
}

// The pointer leads into m_orders and must not be kept across a change to the board, as inserting
// or removing entries can invalidate it.
const TableOrder* DashboardBoard::order(const QString& name) const {
    auto it = m_orders.constFind(name);
    return it == m_orders.constEnd() ? nullptr : &*it;
}

// An unknown name gets a new entry at the end of m_names with only its name set, so call this only
// where creating an order is intended. The reference lasts until the board's next change.
TableOrder& DashboardBoard::orderRef(const QString& name) {
    auto it = m_orders.find(name);
    if (it == m_orders.end()) {
        m_names.append(name);
        TableOrder fresh;
        fresh.name = name;
        it = m_orders.insert(name, fresh);
    }
    return *it;
}

void DashboardBoard::remove(const QString& name) {
    m_names.removeAll(name);
    m_orders.remove(name);
}

void DashboardBoard::rename(const QString& oldName, const QString& newName, const QString& docId) {
    if (oldName == newName) {
        return;
    }
    // A copy and not a pointer, because orderRef below may insert and so move the entries of the
    // hash.
    const std::optional<TableOrder> old =
        m_orders.contains(oldName) ? std::optional(m_orders.value(oldName)) : std::nullopt;
    TableOrder& target = orderRef(newName);
    if (old) {
        // Saved before the assignment overwrites them. If the old entry has 0 rounds and the new
        // name already has 2, the 2 stay; if the old entry has any, its rounds replace them.
        const QList<OrderRound> keptRounds = target.rounds;
        target = *old;
        target.name = newName;
        if (old->rounds.isEmpty()) {
            target.rounds = keptRounds;
        }
    }
    // Set in either case, so when the old name is unknown the new entry still gets its document
    // id.
    target.id = docId;
    remove(oldName);
}

// With equal sizes, finding every name of this board in the other proves that the two hold the
// same names, so no second pass is needed. The order of names is not compared.
bool DashboardBoard::sameAs(const DashboardBoard& other) const {
    if (m_orders.size() != other.m_orders.size()) {
        return false;
    }
    for (auto it = m_orders.constBegin(); it != m_orders.constEnd(); ++it) {
        const TableOrder* theirs = other.order(it.key());
        if (!theirs || !sameShownValues(*it, *theirs)) {
            return false;
        }
    }
    return true;
}

QSet<QString> DashboardBoard::adoptUnchangedRounds(DashboardBoard& next) const {
    QSet<QString> changed;
    for (auto it = m_orders.constBegin(); it != m_orders.constEnd(); ++it) {
        const auto theirs = next.m_orders.find(it.key());
        if (theirs == next.m_orders.end()) {
            changed.insert(it.key());
            continue;
        }
        // Rounds equal in every stored field and place are shared from now on.
        const bool exact = it->rounds == theirs->rounds;
        // Only exact equality allows sharing. Rounds that merely look the same, for example with
        // another servedAt, keep the newer data in next, though the name is not reported as
        // changed.
        if (exact) {
            theirs->rounds = it->rounds;
        }
        if (!(exact || (sameRounds(it->rounds, theirs->rounds) &&
                        groupIndices(*it) == groupIndices(*theirs))) ||
            !sameShownFields(*it, *theirs)) {
            changed.insert(it.key());
        }
    }
    for (const QString& name : next.m_names) {
        if (!m_orders.contains(name)) {
            changed.insert(name);
        }
    }
    return changed;
}

QSet<QString> DashboardBoard::changedNamesTo(const DashboardBoard& next) const {
    QSet<QString> changed;
    for (auto it = m_orders.constBegin(); it != m_orders.constEnd(); ++it) {
        const TableOrder* theirs = next.order(it.key());
        if (!theirs || !sameShownValues(*it, *theirs)) {
            changed.insert(it.key());
        }
    }
    for (const QString& name : next.m_names) {
        if (!m_orders.contains(name)) {
            changed.insert(name);
        }
    }
    return changed;
}

bool DashboardBoard::isZomato(const QString& name) const {
    const TableOrder* o = order(name);
    return (o && o->isZomato) || ZomatoOrderUtils::isZomatoOrderName(name);
}

// An order counts as active until its status is a completed one. A name recognized only by its
// form, with no order on the board, is checked with no status.
bool DashboardBoard::isActiveZomato(const QString& name) const {
    if (!isZomato(name)) {
        return false;
    }
    const TableOrder* o = order(name);
    return !ZomatoOrderUtils::isCompletedStatus(o ? std::optional(o->zomatoStatus) : std::nullopt);
}

bool DashboardBoard::isTakeAway(const QString& name) const {
    return isTakeAwayOrderName(name) && !isZomato(name);
}

bool DashboardBoard::isDiningTable(const QString& name) {
    return name.startsWith(kTablePrefix);
}

// Compares by number, so "Table 2" comes before "Table 10", which a text sort would reverse. The 6
// is the length of "Table "; a name such as "Table Patio" has no number and counts as 999.
int DashboardBoard::compareTableNumber(const QString& a, const QString& b) const {
    auto number = [](const QString& name) {
        bool ok = false;
        const int n = name.mid(6).trimmed().toInt(&ok);
        return ok ? n : 999;
    };
    return number(a) - number(b);
}

// Orders with a creation time come before those without; two without one go by name. Equal times
// put neither first, so the stable sort in tabNames leaves them in snapshot order.
bool DashboardBoard::createdBefore(const QString& a, const QString& b) const {
    const TableOrder* oa = order(a);
    const TableOrder* ob = order(b);
    const auto ta = oa ? oa->createdAt : std::nullopt;
    const auto tb = ob ? ob->createdAt : std::nullopt;
    if (ta && tb) {
        return *ta < *tb;
    }
    if (ta || tb) {
        return ta.has_value();
    }
    return a < b;
}

// The dining-table test comes first in each list, so a name lands in at most one of the three
// kinds, even if its order is also a Zomato one.
QStringList DashboardBoard::tabNames(DashboardTab tab) const {
    QStringList names;
    auto byCreated = [this](const QString& a, const QString& b) { return createdBefore(a, b); };
    switch (tab) {
    case DashboardTab::tables:
        for (const QString& name : m_names) {
            if (isDiningTable(name)) {
                names.append(name);
            }
        }
        std::stable_sort(names.begin(), names.end(), [this](const QString& a, const QString& b) {
            return compareTableNumber(a, b) < 0;
        });
        return names;
    case DashboardTab::takeAway:
        for (const QString& name : m_names) {
            if (!isDiningTable(name) && isTakeAway(name)) {
                names.append(name);
            }
        }
        std::stable_sort(names.begin(), names.end(), byCreated);
        return names;
    case DashboardTab::zomato:
        for (const QString& name : m_names) {
            if (!isDiningTable(name) && isActiveZomato(name)) {
                names.append(name);
            }
        }
        std::stable_sort(names.begin(), names.end(), byCreated);
        return names;
    case DashboardTab::all: {
        names = tabNames(DashboardTab::tables) + tabNames(DashboardTab::takeAway) +
                tabNames(DashboardTab::zomato);
        QStringList others;
        for (const QString& name : m_names) {
            // Tests isZomato and not isActiveZomato, so a completed Zomato order does not fall in
            // among the others: unless it is named like a dining table, it is in no tab.
            if (!isDiningTable(name) && !isTakeAway(name) && !isZomato(name)) {
                others.append(name);
            }
        }
        std::sort(others.begin(), others.end());
        return names + others;
    }
    }
    return names;
}

QStringList DashboardBoard::allSorted() const {
    return tabNames(DashboardTab::all);
}

// The result follows the order of names, so the tab's sorting survives; selected names that are
// not in the tab drop out.
QStringList DashboardBoard::filtered(const QStringList& names, const QSet<QString>& selection) {
    if (selection.isEmpty()) {
        return names;
    }
    QStringList result;
    for (const QString& name : names) {
        if (selection.contains(name)) {
            result.append(name);
        }
    }
    return result;
}

QString DashboardBoard::nextTakeAwayName() const {
    // The qualified name is needed: inside the class, the plain one would find this member, which
    // takes no list.
    return velmora::nextTakeAwayName(m_names);
}

std::optional<DashboardServeEvent> DashboardBoard::serveEventTo(const DashboardBoard& next,
                                                                const QSet<QString>& filter) const {
    // Compares all orders again. A caller that already has the set from adoptUnchangedRounds or
    // changedNamesTo can pass it to the other overload.
    return serveEventTo(next, filter, changedNamesTo(next));
}

std::optional<DashboardServeEvent>
DashboardBoard::serveEventTo(const DashboardBoard& next, const QSet<QString>& filter,
                             const QSet<QString>& changed) const {
    DashboardServeEvent event;
    QStringList eventTexts;
    for (const QString& name : next.m_names) {
        if (!changed.contains(name) || (!filter.isEmpty() && !filter.contains(name)) ||
            !contains(name)) {
            continue;
        }
        const TableOrder& before = *order(name);
        const TableOrder& after = *next.order(name);
        if (!TableServeChangeUtils::isServeOnlyTableChange(before.rounds, after.rounds)) {
            continue;
        }
        event.names.append(name);
        // The older board's id stands in when the newer order has none.
        const QString docId = !after.id.isEmpty() ? after.id : before.id;
        const QSet<QString> ids = TableServeChangeUtils::newlyServedTableItemKeyIds(
            docId, TableServeChangeUtils::flattenTableGroups(before.rounds),
            TableServeChangeUtils::flattenTableGroups(after.rounds));
        event.itemKeyIds.unite(ids);
        // A QSet has no fixed order, so the ids are sorted to give the same event the same key.
        // Newly served lines b and a of document d1 and c of d2 give "d1:a,b|d2:c".
        QStringList sorted(ids.begin(), ids.end());
        sorted.sort();
        eventTexts.append(docId + u':' + sorted.join(u','));
    }
    if (event.names.isEmpty()) {
        return std::nullopt;
    }
    event.eventKey = eventTexts.join(u'|');
    return event;
}

std::optional<DashboardCompletionNotice>
DashboardBoard::completionNoticeTo(const DashboardBoard& next, const QSet<QString>& filter,
                                   QSet<QString>& selfNotifiedDocIds) const {
    std::optional<DashboardCompletionNotice> kept;
    for (const QString& name : next.m_names) {
        const TableOrder& after = *next.order(name);
        if (!after.completionNotifiedAtMs || !contains(name)) {
            continue;
        }
        if (!filter.isEmpty() && !filter.contains(name)) {
            continue;
        }
        const TableOrder& before = *order(name);
        // A first notice counts as new too, since an absent time differs from a present one.
        if (before.completionNotifiedAtMs == after.completionNotifiedAtMs) {
            continue;
        }
        const QString docId = !after.id.isEmpty() ? after.id : before.id;
        // This runs after the filter and the time check, so an id is used up only by a new notice
        // that would otherwise be shown. One id silences one notice.
        if (!docId.isEmpty() && selfNotifiedDocIds.remove(docId)) {
            continue;
        }
        // With >=, of two notices at the same millisecond the one later in snapshot order is kept.
        if (!kept || *after.completionNotifiedAtMs >= kept->atMs) {
            const QString by = after.completionNotifiedBy.trimmed();
            kept = DashboardCompletionNotice{name, by.isEmpty() ? QStringLiteral("Staff") : by,
                                             *after.completionNotifiedAtMs};
        }
    }
    return kept;
}

namespace dashboard_rules {

std::optional<int> takeAwayNumber(const QString& name) {
    if (!name.startsWith(kTakeAwayPrefix)) {
        return std::nullopt;
    }
    // The digits must end the name: "Take Away 12" gives 12, "Take Away 12 B" nothing. Digits too
    // large for an int also give nothing, through ok.
    static const QRegularExpression digits(QStringLiteral("\\d+$"));
    const QRegularExpressionMatch match = digits.match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const int n = match.captured(0).toInt(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

QString shortDisplayName(const QString& name) {
    if (name.startsWith(kTablePrefix)) {
        return u'T' + name.mid(kTablePrefix.size()).trimmed();
    }
    if (name.startsWith(kTakeAwayPrefix)) {
        return QStringLiteral("Away");
    }
    return name;
}

QString formatTimeAgo(const QDateTime& time, const QDateTime& now) {
    // A time after now gives negative seconds and so reads "Just now", which covers small clock
    // differences.
    const qint64 seconds = time.secsTo(now);
    if (seconds < 60) {
        return QStringLiteral("Just now");
    }
    const qint64 minutes = seconds / 60;
    if (minutes < 60) {
        return minutes == 1 ? QStringLiteral("1 min ago")
                            : QString::number(minutes) + QStringLiteral(" mins ago");
    }
    const qint64 hours = minutes / 60;
    if (hours < 24) {
        const QString hourPart =
            hours == 1 ? QStringLiteral("1 hr") : QString::number(hours) + QStringLiteral(" hrs");
        // Minutes left after the full hours: 7500 seconds are 125 minutes, so 2 hours with 5 left,
        // shown as "2 hrs 5 mins ago".
        const qint64 rest = minutes - 60 * hours;
        if (rest == 0) {
            return hourPart + QStringLiteral(" ago");
        }
        return hourPart + u' ' +
               (rest == 1 ? QStringLiteral("1 min")
                          : QString::number(rest) + QStringLiteral(" mins")) +
               QStringLiteral(" ago");
    }
    // Counts full 24-hour spans and not calendar days, so 47 hours ago is still "1 day ago". From
    // 7 days on, the local date is shown.
    const qint64 days = hours / 24;
    if (days < 7) {
        return days == 1 ? QStringLiteral("1 day ago")
                         : QString::number(days) + QStringLiteral(" days ago");
    }
    const QDate date = time.toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

double orderTotal(const QList<OrderRound>& rounds) {
    double total = 0;
    for (const OrderRound& round : rounds) {
        for (const OrderLine& line : round.lines) {
            // The fraction goes before multiplying: a qty of 2.9 at a price of 50 adds 100.
            const qint64 qty =
                line_values::truncatedNumber(line.field(QStringLiteral("qty"))).value_or(0);
            total += static_cast<double>(qty) * line.price();
        }
    }
    return total;
}

qint64 itemCount(const QList<OrderRound>& rounds) {
    qint64 count = 0;
    for (const OrderRound& round : rounds) {
        for (const OrderLine& line : round.lines) {
            const Value qty = line.field(QStringLiteral("qty"));
            // Only a null qty counts as 1; one that is present but gives no number counts as 0.
            count += qty.isNull() ? 1 : line_values::truncatedNumber(qty).value_or(0);
        }
    }
    return count;
}

QString footerText(const QList<OrderRound>& rounds) {
    const qint64 count = itemCount(rounds);
    // The sum is rounded once at the end, halves away from zero: a total of 449.5 shows as 450.
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) +
           QStringLiteral(" \u00B7 \u20B9") +
           QString::number(static_cast<qint64>(std::llround(orderTotal(rounds))));
}

QList<OrderLine> mergeByNameAndCategory(const QList<OrderLine>& lines) {
    QList<OrderLine> mergedLines;
    // Holds positions in mergedLines, not pointers, because appending may move the lines.
    QHash<QString, qsizetype> byKey;
    auto part = [](const Value& value) {
        return value.isNull() ? QStringLiteral("null") : line_values::valueText(value);
    };
    for (const OrderLine& line : lines) {
        const QString key = part(line.field(QStringLiteral("name"))) + u'_' +
                            part(line.field(QStringLiteral("categoryId")));
        auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            // Stored before the append, while the size is still the index the new line will get.
            byKey.insert(key, mergedLines.size());
            mergedLines.append(OrderLine(line.fields(), 0, static_cast<int>(mergedLines.size())));
            continue;
        }
        OrderLine& first = mergedLines[*found];
        auto qtyOf = [](const OrderLine& l) {
            const Value qty = l.field(QStringLiteral("qty"));
            return qty.isNull() ? 1 : line_values::truncatedNumber(qty).value_or(0);
        };
        // Sums up step by step, so lines with qty 2, no qty and 3 end as one line with 6.
        first.setQuantity(qtyOf(first) + qtyOf(line));
        if (const auto at = line.addedAt()) {
            const auto firstAt = first.addedAt();
            if (!firstAt || *firstAt > *at) {
                first.setAddedAt(*at);
            }
        }
    }
    return mergedLines;
}

// Lines without an addedAt are passed over; the result is empty only when no line has one.
std::optional<docstore::Timestamp> earliestAddedAtTimestamp(const QList<OrderLine>& lines) {
    std::optional<docstore::Timestamp> earliest;
    for (const OrderLine& line : lines) {
        if (const auto at = line.addedAt(); at && (!earliest || *at < *earliest)) {
            earliest = at;
        }
    }
    return earliest;
}

std::optional<QDateTime> earliestAddedAt(const QList<OrderLine>& lines) {
    const std::optional<docstore::Timestamp> earliest = earliestAddedAtTimestamp(lines);
    if (!earliest) {
        return std::nullopt;
    }
    return earliest->toDateTime();
}

// Looks at the last round only: if that round has no lines, or its first line has no time, the
// result is empty even when earlier rounds have times.
std::optional<QDateTime> latestRoundAddedAt(const QList<OrderRound>& rounds) {
    if (rounds.isEmpty() || rounds.last().lines.isEmpty()) {
        return std::nullopt;
    }
    const auto at = rounds.last().lines.first().addedAt();
    if (!at) {
        return std::nullopt;
    }
    return at->toDateTime();
}

} // namespace dashboard_rules

} // namespace velmora
