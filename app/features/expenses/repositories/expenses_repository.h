#pragma once

#include "platform/docstore/docstore.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// The restaurant's expenses (`expenses`, in the layout of the restaurant in scope). Holds
// nothing; database errors reach the caller unchanged.
class ExpensesRepository {
public:
    static constexpr auto kCollection = "expenses";

    // Adds one expense dated the given day at 12:00 local time, created by the signed-in user
    // (null when nobody is signed in). The texts are stored trimmed, the amount as a decimal.
    [[nodiscard]] QCoro::Task<void> addExpense(QString title, double amount, QString category,
                                               QString note, QDateTime date) const;

    // The live query of the list, newest first: every expense when the filter is off or there
    // is no start; else those from the start's day 00:00 through the end's day (today without
    // an end) 23:59:59.999, local time.
    docstore::Query watchExpenses(const std::optional<QDateTime>& start, bool filter,
                                  const std::optional<QDateTime>& end) const;

    [[nodiscard]] QCoro::Task<void> deleteExpense(QString id) const;

    // The calendar day of an expense entered for `date`: 12:00 local time.
    static QDateTime storedDate(const QDateTime& date);
};

} // namespace velmora
