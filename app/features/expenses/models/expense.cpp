/*
 * Builds an Expense from a stored document, tolerating an unusable amount or date, and rounds
 * amounts to whole rupees.
 */
#include "app/features/expenses/models/expense.h"

#include "app/records/record_fields.h"

#include <cmath>

namespace velmora {

Expense Expense::decode(const QString& id, const docstore::Map& data) {
    Expense expense;
    expense.id = id;
    expense.title =
        record_fields::text(data.value(ExpenseFields::title), QStringLiteral("Expense"));
    const docstore::Value amount = data.value(ExpenseFields::amount);
    // An amount that is not a number counts as 0, so the record is still listed but adds nothing
    // to the total.
    expense.amount = amount.isNumber() ? amount.toDouble() : 0;
    expense.category = record_fields::text(data.value(ExpenseFields::category));
    expense.note = record_fields::text(data.value(ExpenseFields::note));
    const docstore::Value createdAt = data.value(ExpenseFields::createdAt);
    if (createdAt.isTimestamp()) {
        expense.createdAt = createdAt.toDateTime();
    }
    return expense;
}

qint64 wholeRupees(double amount) {
    // llround has no defined result outside the range of its type, so NaN, infinities and
    // magnitudes from 9.0e18, just under 2^63, become 0. Halves round away from zero: 0.5 gives 1.
    if (!std::isfinite(amount) || std::fabs(amount) >= 9.0e18) {
        return 0;
    }
    return static_cast<qint64>(std::llround(amount));
}

} // namespace velmora
