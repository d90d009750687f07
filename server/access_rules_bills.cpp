#include "server/access_rules_bills.h"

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

bool onlyAmong(const QSet<QString>& changed, std::initializer_list<const char*> allowed) {
    QSet<QString> names;
    for (const char* name : allowed) {
        names.insert(QString::fromLatin1(name));
    }
    return names.contains(changed);
}

qint64 integerOf(const std::optional<Map>& doc, const char* field) {
    if (!doc) {
        return 0;
    }
    const Value value = doc->value(QString::fromLatin1(field));
    return value.isNumber() ? value.toInt() : 0;
}

bool isInteger(const Map& doc, const char* field) {
    return doc.value(QString::fromLatin1(field)).isInt();
}

std::optional<AccessDecision> deny() {
    return AccessDecision::deny(kAdminsOnly);
}

// A new bill as the bill store writes it.
bool isWholeBill(const Map& bill) {
    const Value items = bill.value(QStringLiteral("items"));
    return !bill.value(QStringLiteral("billId")).toString().trimmed().isEmpty() &&
           items.isArray() && !items.toArray().isEmpty() &&
           bill.value(QStringLiteral("createdAt")).isTimestamp() && isInteger(bill, "total") &&
           integerOf(bill, "total") >= 0 && integerOf(bill, "cashAmount") >= 0 &&
           integerOf(bill, "onlineAmount") >= 0;
}

// The bill marks of an order's lines: line id → the number of the bill the line is on.
QHash<QString, QString> billMarksOf(const Map& order) {
    QHash<QString, QString> marks;
    for (const Value& item : order.value(QStringLiteral("items")).toArray()) {
        const Map line = item.toMap();
        const Value id = line.value(QStringLiteral("lineId"));
        if (id.isString() && !id.toString().isEmpty()) {
            const Value mark = line.value(QStringLiteral("billedOn"));
            marks.insert(id.toString(), mark.isString() ? mark.toString() : QString());
        }
    }
    return marks;
}

// Marking a paid order unpaid again takes its bill back: for admins. Staff still end a paid
// order by serving it (its lines go, or the order is deleted) and move it to another table.
std::optional<AccessDecision> paidMarkRule(const AccessUser& user, const std::optional<Map>& before,
                                           const std::optional<Map>& after) {
    if (user.isAdmin() || user.isSuperAdmin() || !before || !after) {
        return std::nullopt;
    }
    const Value wasPaid = before->value(QStringLiteral("isPaid"));
    const Value isPaid = after->value(QStringLiteral("isPaid"));
    const bool unpaid =
        wasPaid.isBool() && wasPaid.toBool() && !(isPaid.isBool() && isPaid.toBool());
    const bool sameLines =
        before->value(QStringLiteral("items")) == after->value(QStringLiteral("items"));
    if (unpaid && sameLines) {
        return AccessDecision::deny(QStringLiteral("Only an admin can mark an order as unpaid."));
    }
    // A line that stays on the order keeps the mark of the bill it is on.
    const QHash<QString, QString> marksAfter = billMarksOf(*after);
    const QHash<QString, QString> marksBefore = billMarksOf(*before);
    for (auto it = marksBefore.cbegin(); it != marksBefore.cend(); ++it) {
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
    const Map old = before.value_or(Map());
    const QSet<QString> changed = changedFields(old, *after);
    if (changed.isEmpty()) {
        return std::nullopt;
    }

    if (collection == QLatin1String("transactions")) {
        if (!before) {
            return isWholeBill(*after) ? std::nullopt : deny();
        }
        return onlyAmong(changed, {"completedBy", "updatedAt"}) ? std::nullopt : deny();
    }
    if (collection == QLatin1String("bill_counters")) {
        const bool advancedByOne =
            isInteger(*after, "seq") && integerOf(after, "seq") == integerOf(before, "seq") + 1;
        return advancedByOne && onlyAmong(changed, {"seq", "updatedAt"}) ? std::nullopt : deny();
    }
    if (collection == QLatin1String("daily_stats")) {
        const bool oneBill =
            integerOf(after, "transactions") == integerOf(before, "transactions") + 1 &&
            integerOf(after, "revenue") >= integerOf(before, "revenue") &&
            integerOf(after, "totalCash") >= integerOf(before, "totalCash") &&
            integerOf(after, "totalOnline") >= integerOf(before, "totalOnline");
        return oneBill && onlyAmong(changed, {"revenue", "totalCash", "totalOnline", "transactions",
                                              "lastUpdated"})
                   ? std::nullopt
                   : deny();
    }
    // stats: only its summary document.
    const bool oneBill =
        path.lastSegment() == QLatin1String("summary") &&
        integerOf(after, "totalTransactions") == integerOf(before, "totalTransactions") + 1 &&
        integerOf(after, "totalRevenue") >= integerOf(before, "totalRevenue");
    return oneBill && onlyAmong(changed, {"totalRevenue", "totalTransactions", "lastUpdated"})
               ? std::nullopt
               : deny();
}

} // namespace velmora::server
