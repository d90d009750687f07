#pragma once

#include "app/records/table_order.h"
#include "platform/docstore/docstore.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The dashboard's tabs, in their order on the screen.
enum class DashboardTab { all, tables, takeAway, zomato };
QString dashboardTabLabel(DashboardTab tab); // "All", "Tables", "Take Away", "Zomato"

// A snapshot in which only served flags of some orders went to served: those orders blink, and
// the serve bell may ring once for the event.
struct DashboardServeEvent {
    QStringList names;        // the orders, in snapshot order
    QString eventKey;         // "<docId>:<ids sorted, joined with ','>" per order, joined with '|'
    QSet<QString> itemKeyIds; // TableItemKey ids of the newly served lines
};

// The newest new "Notify Admin" notice of a snapshot.
struct DashboardCompletionNotice {
    QString name;
    QString notifiedBy; // trimmed, "Staff" when empty
    qint64 atMs = 0;
    QString alertKey() const { return name + u'|' + QString::number(atMs); }
};

// The open orders of the restaurant as the dashboard shows them: one TableOrder per order name
// (names are the board's keys), filled from one snapshot of the shared open-order query. A value;
// the dashboard keeps one and replaces it with each changed snapshot.
//
// Widget-free; any thread (no store access).
class DashboardBoard {
public:
    // Orders in snapshot order (the query orders by createdAt). When two documents share a name
    // the later one wins, except that the values it does not carry (added-by users, bill id,
    // completion notice, delivery-platform fields, schedule) stay those of the earlier one.
    static DashboardBoard fromOrders(const QList<TableOrder>& orders);
    // With the board of the previous snapshot, a document whose data is unchanged (the live
    // query hands unchanged documents on as they were) is not decoded again: its order, rounds
    // included, is shared with the previous board.
    static DashboardBoard fromSnapshot(const docstore::QuerySnapshot& snapshot,
                                       const DashboardBoard* previous = nullptr);

    // Order names in snapshot order.
    const QStringList& names() const { return m_names; }
    bool isEmpty() const { return m_names.isEmpty(); }
    bool contains(const QString& name) const { return m_orders.contains(name); }
    const TableOrder* order(const QString& name) const;
    // For the write flows, which change the board in place around their writes.
    TableOrder& orderRef(const QString& name);
    void remove(const QString& name);
    // Moves an order's entry to a new name (a rename); the new name's own rounds stay when the
    // old name has none (a snapshot already showed the order under its new name).
    void rename(const QString& oldName, const QString& newName, const QString& docId);

    // The unchanged test: the same orders with the same shown values (lines by name, qty, price,
    // remarks, served state and addedAt; revision, round numbers, paid flag, ids, bill id,
    // added-by users, delivery-platform fields, notice, schedule). createdAt, servedAt and the
    // lines' category and ids are not compared.
    bool sameAs(const DashboardBoard& other) const;
    // The names whose shown values differ in next (as the unchanged test compares them), with the
    // names that only one of the two boards holds. Empty exactly when next is the same.
    QSet<QString> changedNamesTo(const DashboardBoard& next) const;
    // changedNamesTo, and next takes over this board's rounds of every order whose rounds are
    // equal in every stored field: the two boards then share them, so a card can tell an
    // unchanged order at a glance.
    QSet<QString> adoptUnchangedRounds(DashboardBoard& next) const;

    // Kinds.
    bool isZomato(const QString& name) const;
    bool isActiveZomato(const QString& name) const;
    bool isTakeAway(const QString& name) const;
    static bool isDiningTable(const QString& name); // starts with "Table "

    // The orders of a tab in display order; "All" is also the filter sheet's list.
    QStringList tabNames(DashboardTab tab) const;
    QStringList allSorted() const;
    // The tab's names narrowed to the selection (an empty selection passes everything).
    static QStringList filtered(const QStringList& names, const QSet<QString>& selection);

    // "Take Away " and one more than the greatest number after "Take Away " among the names.
    QString nextTakeAwayName() const;

    // The serve event of the next snapshot, compared with this one; orders outside a non-empty
    // filter and new orders take no part.
    std::optional<DashboardServeEvent> serveEventTo(const DashboardBoard& next,
                                                    const QSet<QString>& filter) const;
    // The same, looking only at the given changed names (changedNamesTo): an order whose shown
    // values are the same has no newly served line.
    std::optional<DashboardServeEvent> serveEventTo(const DashboardBoard& next,
                                                    const QSet<QString>& filter,
                                                    const QSet<QString>& changed) const;
    // The newest new completion notice of the next snapshot: only orders this board already
    // holds, inside the filter, whose notice time changed; a notice this device sent itself
    // (its document id in selfNotifiedDocIds) is skipped and its id removed.
    std::optional<DashboardCompletionNotice>
    completionNoticeTo(const DashboardBoard& next, const QSet<QString>& filter,
                       QSet<QString>& selfNotifiedDocIds) const;

private:
    int compareTableNumber(const QString& a, const QString& b) const;
    bool createdBefore(const QString& a, const QString& b) const;

    void add(const TableOrder& order);

    // Each document's data as read and its order as decoded from it, by document id.
    struct Decoded {
        docstore::Map data;
        TableOrder order;
    };

    QStringList m_names;
    QHash<QString, TableOrder> m_orders;
    QHash<QString, Decoded> m_decoded;
};

// The card and screen rules that need no state.
namespace dashboard_rules {

// The number at the very end of a name that starts with "Take Away "; nothing otherwise.
std::optional<int> takeAwayNumber(const QString& name);
// "Table 12" -> "T12", "Take Away 3" -> "Away", any other name whole.
QString shortDisplayName(const QString& name);
// "Just now", "1 min ago", "2 hrs 5 mins ago", "1 day ago", or the date d/M/yyyy.
QString formatTimeAgo(const QDateTime& time, const QDateTime& now);
// Sum of qty (a fraction dropped, missing 0) x price (missing 0) over every line.
double orderTotal(const QList<OrderRound>& rounds);
// Sum of qty (missing 1).
qint64 itemCount(const QList<OrderRound>& rounds);
// "3 items · ₹450"
QString footerText(const QList<OrderRound>& rounds);
// One line per name and category id in first-seen order: quantities added (missing 1), the
// earliest addedAt kept; the other fields (served state included) are the first line's.
QList<OrderLine> mergeByNameAndCategory(const QList<OrderLine>& lines);
std::optional<QDateTime> earliestAddedAt(const QList<OrderLine>& lines);
// The same moment as a database timestamp (no time-zone work).
std::optional<docstore::Timestamp> earliestAddedAtTimestamp(const QList<OrderLine>& lines);
// The addedAt of the first line of the last round.
std::optional<QDateTime> latestRoundAddedAt(const QList<OrderRound>& rounds);

} // namespace dashboard_rules

} // namespace velmora
