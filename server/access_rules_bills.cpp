/*
 * Judges a write to the bill collections or to an open order by comparing the document before and
 * after it. billStoreWriteRule hands `tables` to paidMarkRule and judges the four bill collections
 * itself: admins pass, a deletion by anyone else is denied, and an unchanged document passes. What
 * remains must match the step that creating a bill makes in that collection; for counters and
 * totals the new values must fit and changedFields must name no unexpected field. nullopt means no
 * objection, and a decision is returned only to deny. No state is kept between calls.
 */
#include "server/access_rules_bills.h"

#include "app/records/bill.h"
#include "app/records/bill_stats.h"
#include "app/records/table_order.h"

#include <QHash>
#include <QSet>

namespace velmora::server {

using docstore::Map;
using docstore::Value;

namespace {

const QString kAdminsOnly = QStringLiteral("Only an admin can change or delete bills.");

// The fields whose values differ between before and after (added and removed ones included).
QSet<QString> changedFields(const Map& before, const Map& after) {
    QSet<QString> changed;
    // This pass finds added and altered fields, the next one removed fields. From {seq 7} to {seq
    // 8, updatedAt} the result is seq and updatedAt.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) || !(before.value(it.key()) == it.value())) {
            changed.insert(it.key());
        }
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key())) {
            changed.insert(it.key());
        }
    }
    return changed;
}

// A subset test: allowed fields need not all have changed, and an empty set of changes passes.
bool onlyAmong(const QSet<QString>& changed, const QSet<QString>& allowed) {
    return allowed.contains(changed);
}

// Returns the optional rather than the bare decision, so that it can stand opposite std::nullopt
// in the conditional expressions below.
std::optional<AccessDecision> deny() {
    return AccessDecision::deny(kAdminsOnly);
}

// A new bill as the bill store writes it.
bool isWholeBill(const Map& data) {
    const Bill bill = Bill::decode(QString(), data);
    // The total's type is tested on the raw value, so 20 passes and 20.5 does not, whatever
    // decoding made of it. Zero amounts are accepted.
    return !bill.billId.trimmed().isEmpty() && !bill.items.isEmpty() && bill.createdAt &&
           data.value(BillFields::total).isInt() && bill.total >= 0 && bill.cashAmount >= 0 &&
           bill.onlineAmount >= 0;
}

// The aggregates moved by exactly one new bill: one bill more, no amount down.
bool isOneNewBill(const BillStats& change) {
    return change.bills == 1 && change.revenue >= 0 && change.cash >= 0 && change.online >= 0;
}

// The bill marks of an order's lines: line id → the number of the bill the line is on.
QHash<QString, QString> billMarksOf(const Map& order) {
    QHash<QString, QString> marks;
    for (const Value& item : order.value(TableOrderFields::items).toArray()) {
        const Map line = item.toMap();
        const Value id = line.value(QStringLiteral("lineId"));
        // A line without a usable id cannot be matched between two versions of the order, so it is
        // left out.
        if (id.isString() && !id.toString().isEmpty()) {
            const Value mark = line.value(QStringLiteral("billedOn"));
            // An unmarked line is stored with an empty mark, which keeps it distinct from a line
            // that is not on the order at all.
            marks.insert(id.toString(), mark.isString() ? mark.toString() : QString());
        }
    }
    return marks;
}

// Marking a paid order unpaid again takes its bill back: for admins. Staff still end a paid
// order by serving it (its lines go, or the order is deleted) and move it to another table.
std::optional<AccessDecision> paidMarkRule(const AccessUser& user, const std::optional<Map>& before,
                                           const std::optional<Map>& after) {
    // Creating or deleting an order leaves no pair of versions to compare, so both pass.
    if (user.isAdmin() || user.isSuperAdmin() || !before || !after) {
        return std::nullopt;
    }
    const Value wasPaid = before->value(TableOrderFields::isPaid);
    const Value isPaid = after->value(TableOrderFields::isPaid);
    // A missing or non-boolean isPaid counts as unpaid, so dropping the field is caught just like
    // setting it to false.
    const bool unpaid =
        wasPaid.isBool() && wasPaid.toBool() && !(isPaid.isBool() && isPaid.toBool());
    const bool sameLines =
        before->value(TableOrderFields::items) == after->value(TableOrderFields::items);
    if (unpaid && sameLines) {
        return AccessDecision::deny(QStringLiteral("Only an admin can mark an order as unpaid."));
    }
    // A line that stays on the order keeps the mark of the bill it is on.
    const QHash<QString, QString> marksAfter = billMarksOf(*after);
    const QHash<QString, QString> marksBefore = billMarksOf(*before);
    for (auto it = marksBefore.cbegin(); it != marksBefore.cend(); ++it) {
        // With l1 marked B-1 before, l1 unmarked or marked B-2 afterwards is denied, while l1 gone
        // passes. A line that had no mark may gain one.
        if (!it.value().isEmpty() && marksAfter.contains(it.key()) &&
            marksAfter.value(it.key()) != it.value()) {
            return AccessDecision::deny(
                QStringLiteral("Only an admin can mark an order as unpaid."));
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<AccessDecision> billStoreWriteRule(const AccessUser& user, const QString& collection,
                                                 const docstore::ResourcePath& path,
                                                 const std::optional<Map>& before,
                                                 const std::optional<Map>& after) {
    if (collection == QLatin1String("tables")) {
        return paidMarkRule(user, before, after);
    }
    static const QSet<QString> billCollections = {
        QStringLiteral("transactions"), QStringLiteral("bill_counters"),
        QStringLiteral("daily_stats"), QStringLiteral("stats")};
    if (!billCollections.contains(collection) || user.isAdmin() || user.isSuperAdmin()) {
        return std::nullopt;
    }
    if (!after) {
        return deny(); // deleting is for admins
    }
    // A creation is compared with an empty map, so every field of the new document counts as
    // changed.
    const Map old = before.value_or(Map());
    const QSet<QString> changed = changedFields(old, *after);
    if (changed.isEmpty()) {
        return std::nullopt;
    }

    if (collection == QLatin1String("transactions")) {
        if (!before) {
            return isWholeBill(*after) ? std::nullopt : deny();
        }
        return onlyAmong(changed, {BillFields::completedBy, BillFields::updatedAt}) ? std::nullopt
                                                                                    : deny();
    }
    if (collection == QLatin1String("bill_counters")) {
        const Value seq = after->value(BillCounterFields::seq);
        // A counter without a stored seq counts from 0, so the first value must be 1. After 7 only
        // 8 passes; 9 would skip a number and 2 would go back.
        const bool advancedByOne =
            seq.isInt() && seq.toInt() == billAmountOf(old.value(BillCounterFields::seq)) + 1;
        return advancedByOne &&
                       onlyAmong(changed, {BillCounterFields::seq, BillCounterFields::updatedAt})
                   ? std::nullopt
                   : deny();
    }
    if (collection == QLatin1String("daily_stats")) {
        // Subtracting the old totals leaves what this write adds, and that has to look like a
        // single bill. The field list then stops other fields from being changed along with it.
        const BillStats change = BillStats::fromDailyStats(*after) - BillStats::fromDailyStats(old);
        return isOneNewBill(change) &&
                       onlyAmong(changed,
                                 {DailyStatsFields::revenue, DailyStatsFields::totalCash,
                                  DailyStatsFields::totalOnline, DailyStatsFields::transactions,
                                  DailyStatsFields::lastUpdated})
                   ? std::nullopt
                   : deny();
    }
    // stats: only its summary document.
    const BillStats change = BillStats::fromSalesSummary(*after) - BillStats::fromSalesSummary(old);
    // The document id is tested as well, so fitting totals under another id in `stats` are still
    // denied.
    return path.lastSegment() == QLatin1String("summary") && isOneNewBill(change) &&
                   onlyAmong(changed, {SalesSummaryFields::totalRevenue,
                                       SalesSummaryFields::totalTransactions,
                                       SalesSummaryFields::lastUpdated})
               ? std::nullopt
               : deny();
}

} // namespace velmora::server
