/*
 * Reduces a bill, or the change between two states of it, to four sums and turns those sums into
 * increment maps for the two aggregates. Writers take `delta` and pass its result to the two
 * increment methods. The two `from` readers go the other way, from stored maps to sums that can be
 * subtracted or compared.
 */
#include "app/records/bill_stats.h"

namespace velmora {

using docstore::FieldValue;
using docstore::Map;

BillStats BillStats::of(const Bill& bill) {
    return {bill.total, bill.cashAmount, bill.onlineAmount, 1};
}

BillStats BillStats::delta(const std::optional<Bill>& before, const std::optional<Bill>& after) {
    // A missing side counts as zeros, so one subtraction covers creation, edit and deletion: 300
    // edited to 250 gives -50 revenue and 1 - 1 = 0 bills.
    const BillStats was = before ? of(*before) : BillStats{};
    const BillStats now = after ? of(*after) : BillStats{};
    return now - was;
}

BillStats BillStats::fromDailyStats(const Map& data) {
    return {billAmountOf(data.value(DailyStatsFields::revenue)),
            billAmountOf(data.value(DailyStatsFields::totalCash)),
            billAmountOf(data.value(DailyStatsFields::totalOnline)),
            billAmountOf(data.value(DailyStatsFields::transactions))};
}

BillStats BillStats::fromSalesSummary(const Map& data) {
    return {billAmountOf(data.value(SalesSummaryFields::totalRevenue)), 0, 0,
            billAmountOf(data.value(SalesSummaryFields::totalTransactions))};
}

Map BillStats::dailyStatsIncrements() const {
    Map data{{DailyStatsFields::revenue, FieldValue::increment(revenue)},
             {DailyStatsFields::totalCash, FieldValue::increment(cash)},
             {DailyStatsFields::totalOnline, FieldValue::increment(online)},
             {DailyStatsFields::lastUpdated, FieldValue::serverTimestamp()}};
    // Amounts are written even when they are 0. A deletion has bills = -1 and so lowers the count.
    if (bills != 0) {
        data.insert(DailyStatsFields::transactions, FieldValue::increment(bills));
    }
    return data;
}

Map BillStats::salesSummaryIncrements() const {
    Map data{{SalesSummaryFields::totalRevenue, FieldValue::increment(revenue)},
             {SalesSummaryFields::lastUpdated, FieldValue::serverTimestamp()}};
    if (bills != 0) {
        data.insert(SalesSummaryFields::totalTransactions, FieldValue::increment(bills));
    }
    return data;
}

} // namespace velmora
