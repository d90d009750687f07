#pragma once

// The two revenue aggregates that follow every bill: the day's totals (`daily_stats/yyyy-MM-dd`)
// and the overall summary (`stats/summary`), and what one bill's creation, edit or deletion adds
// to them. The aggregates change only by atomic increments of these differences.

#include "app/records/bill.h"
#include "platform/docstore/value.h"

#include <optional>

namespace velmora {

// The stored field names of a day's totals.
struct DailyStatsFields {
    static inline const QString revenue = QStringLiteral("revenue");
    static inline const QString totalCash = QStringLiteral("totalCash");
    static inline const QString totalOnline = QStringLiteral("totalOnline");
    static inline const QString transactions = QStringLiteral("transactions");
    static inline const QString lastUpdated = QStringLiteral("lastUpdated");
};

// The stored field names of the sales summary.
struct SalesSummaryFields {
    static inline const QString totalRevenue = QStringLiteral("totalRevenue");
    static inline const QString totalTransactions = QStringLiteral("totalTransactions");
    static inline const QString lastUpdated = QStringLiteral("lastUpdated");
};

// Sums of bills (or the difference between two such sums): revenue (sum of `total`), the cash and
// online parts, and the number of bills. The summary holds only revenue and bills.
struct BillStats {
    qint64 revenue = 0;
    qint64 cash = 0;
    qint64 online = 0;
    qint64 bills = 0;

    // What one bill counts for.
    static BillStats of(const Bill& bill);
    // What changing a bill from before to after adds to the aggregates: creating (no before)
    // adds the bill, deleting (no after) takes it out, an edit moves the amounts by the
    // differences and leaves the count.
    static BillStats delta(const std::optional<Bill>& before, const std::optional<Bill>& after);

    // The stored aggregates (missing fields read as 0, amounts through billAmountOf).
    static BillStats fromDailyStats(const docstore::Map& data);
    static BillStats fromSalesSummary(const docstore::Map& data);

    // Nothing changes: no amount and no count.
    bool isZero() const { return *this == BillStats{}; }

    // The merge writes that move the aggregates by this difference, with lastUpdated at server
    // time. A count that does not change is left out, so an edit does not touch it.
    docstore::Map dailyStatsIncrements() const;
    docstore::Map salesSummaryIncrements() const;

    friend BillStats operator-(const BillStats& a, const BillStats& b) {
        return {a.revenue - b.revenue, a.cash - b.cash, a.online - b.online, a.bills - b.bills};
    }
    friend bool operator==(const BillStats&, const BillStats&) = default;
};

} // namespace velmora
