/*
 * Adds, queries and removes expense documents in the collection that FirestorePaths resolves for
 * the restaurant in scope at the time of the call. Adding moves the entered date to local noon,
 * while querying widens its bounds to whole local days, so within one time zone an expense matches
 * a range that includes its day, whatever hour was picked. watchExpenses() builds a query and
 * awaits nothing; the other two operations finish when the database call does.
 */
#include "app/features/expenses/repositories/expenses_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/features/expenses/models/expense.h"
#include "platform/auth/auth_service.h"
#include "platform/common/clock.h"

namespace velmora {

// Keeps the local day and drops the time: an entry for 23:40 is stored as 12:00 of that same day,
// well clear of both midnight bounds.
QDateTime ExpensesRepository::storedDate(const QDateTime& date) {
    return QDateTime(date.toLocalTime().date(), QTime(12, 0));
}

QCoro::Task<void> ExpensesRepository::addExpense(QString title, double amount, QString category,
                                                 QString note, QDateTime date) const {
    // Stays a null value when nobody is signed in, so the field is still written.
    docstore::Value createdBy;
    if (const std::optional<auth::User> user = auth::Auth::instance().currentUser()) {
        createdBy = user->uid;
    }
    const docstore::Map data{
        {ExpenseFields::title, title.trimmed()},
        {ExpenseFields::amount, docstore::Value(amount)},
        {ExpenseFields::category, category.trimmed()},
        {ExpenseFields::note, note.trimmed()},
        {ExpenseFields::createdBy, createdBy},
        {ExpenseFields::createdAt, docstore::Timestamp::fromDateTime(storedDate(date))},
    };
    const docstore::CollectionReference expenses =
        FirestorePaths::scoped(QString::fromLatin1(kCollection));
    QCoro::Task<docstore::DocumentReference> added = expenses.add(data);
    co_await std::move(added);
}

docstore::Query ExpensesRepository::watchExpenses(const std::optional<QDateTime>& start,
                                                  bool filter,
                                                  const std::optional<QDateTime>& end) const {
    const docstore::CollectionReference expenses =
        FirestorePaths::scoped(QString::fromLatin1(kCollection));
    const QString createdAt = ExpenseFields::createdAt;
    if (!filter || !start) {
        return expenses.orderBy(createdAt, docstore::Direction::descending);
    }
    // Only the days of the bounds count: the 3rd at 15:30 to the 5th at 09:00 becomes the 3rd
    // 00:00 to the 5th 23:59:59.999. Without an end, today is read once, here, so a query kept
    // past midnight still ends on the day it was built.
    const QDate firstDay = start->toLocalTime().date();
    const QDate lastDay =
        end ? end->toLocalTime().date() : Clock::instance().now().toLocalTime().date();
    return expenses
        .where(createdAt, docstore::Op::greaterOrEqual,
               docstore::Timestamp::fromDateTime(QDateTime(firstDay, QTime(0, 0))))
        .where(createdAt, docstore::Op::lessOrEqual,
               docstore::Timestamp::fromDateTime(QDateTime(lastDay, QTime(23, 59, 59, 999))))
        .orderBy(createdAt, docstore::Direction::descending);
}

QCoro::Task<void> ExpensesRepository::deleteExpense(QString id) const {
    const docstore::DocumentReference expense =
        FirestorePaths::scopedDoc(QString::fromLatin1(kCollection), id);
    co_await expense.remove();
}

} // namespace velmora
