#pragma once

#include "platform/docstore/docstore.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// The sum of one field over the documents read, and how many were read.
struct PeriodSummary {
    double total = 0;
    int count = 0;
    friend bool operator==(const PeriodSummary&, const PeriodSummary&) = default;
};

struct AdminDashboardData {
    int reservedTables = 0;
    int totalTables = 0;
    PeriodSummary transactionsAllTime;
    PeriodSummary transactionsThisWeek;
    PeriodSummary transactionsThisMonth;
    PeriodSummary expensesAllTime;
    PeriodSummary expensesThisWeek;
    PeriodSummary expensesThisMonth;
};

// The admin dashboard's figures, read from the restaurant's open orders, bills and expenses
// once per load. Holds nothing; GUI thread.
class AdminDashboardRepository {
public:
    // Seven reads at once: the open orders, then bills and expenses of all time, of this week
    // (Monday 00:00 to today's end) and of this month (the 1st 00:00 to today's end). Fails
    // with the first failed read, or when a summed or counted field holds a value of the wrong
    // type.
    [[nodiscard]] QCoro::Task<AdminDashboardData> load() const;

    // Local time. The week starts on Monday 00:00 by the calendar, also across a daylight-
    // saving change.
    static QDateTime startOfDay(const QDateTime& t);
    static QDateTime startOfWeek(const QDateTime& t);
    static QDateTime startOfMonth(const QDateTime& t);
    static QDateTime endOfDay(const QDateTime& t);

    // The sum of `field` (numbers; missing 0) and the count; AppError for a value of another
    // type.
    static PeriodSummary summarize(const QList<docstore::DocumentSnapshot>& documents,
                                   const QString& field);
    // Documents whose `items` is a non-empty list, and all documents; AppError for `items`
    // that is not a list.
    static std::pair<int, int> countReserved(const QList<docstore::DocumentSnapshot>& orders);
};

} // namespace velmora
