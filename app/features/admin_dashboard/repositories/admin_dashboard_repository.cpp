/*
 * Computes the dashboard's figures on the client from whole documents. load() starts seven reads
 * together (tables, then bills and expenses for all time, this week and this month), waits for
 * every one, and only then rethrows a failure or sums up. The periods are cut in local time from a
 * single reading of the clock. One failed read or one malformed value fails the whole load, so
 * partial figures are never returned.
 */
#include "app/features/admin_dashboard/repositories/admin_dashboard_repository.h"

#include "app/core/firestore/firestore_paths.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"

#include <exception>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Outcome of one read: either its documents or the exception that ended it, kept for load() to
// rethrow.
struct Read {
    QList<docstore::DocumentSnapshot> docs;
    std::exception_ptr error;
};

// One one-shot read that keeps its failure, so that every read of a load is awaited.
QCoro::Task<Read> read(docstore::Query query) {
    Read result;
    try {
        const docstore::QuerySnapshot snapshot = co_await query.get();
        result.docs = snapshot.docs();
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

// Both bounds are inclusive. If either is missing the whole collection is returned, unfiltered and
// unordered, so a range open at one end is not possible.
docstore::Query inRange(const char* collection, const std::optional<QDateTime>& from,
                        const std::optional<QDateTime>& to) {
    const docstore::CollectionReference documents =
        FirestorePaths::scoped(QString::fromLatin1(collection));
    if (!from || !to) {
        return documents;
    }
    const QString createdAt = QStringLiteral("createdAt");
    return documents
        .where(createdAt, docstore::Op::greaterOrEqual, docstore::Timestamp::fromDateTime(*from))
        .where(createdAt, docstore::Op::lessOrEqual, docstore::Timestamp::fromDateTime(*to))
        .orderBy(createdAt, docstore::Direction::ascending);
}

} // namespace

QDateTime AdminDashboardRepository::startOfDay(const QDateTime& t) {
    return QDateTime(t.toLocalTime().date(), QTime(0, 0));
}

QDateTime AdminDashboardRepository::startOfWeek(const QDateTime& t) {
    const QDate day = t.toLocalTime().date();
    // Weeks start on Monday, which is day 1 for Qt. Tuesday 5 March 2024 is day 2, so it goes back
    // one day to 4 March.
    return QDateTime(day.addDays(-(day.dayOfWeek() - 1)), QTime(0, 0));
}

QDateTime AdminDashboardRepository::startOfMonth(const QDateTime& t) {
    const QDate day = t.toLocalTime().date();
    return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0));
}

QDateTime AdminDashboardRepository::endOfDay(const QDateTime& t) {
    // The last millisecond of the day, because the range queries include their upper bound.
    return QDateTime(t.toLocalTime().date(), QTime(23, 59, 59, 999));
}

PeriodSummary
AdminDashboardRepository::summarize(const QList<docstore::DocumentSnapshot>& documents,
                                    const QString& field) {
    PeriodSummary summary;
    for (const docstore::DocumentSnapshot& doc : documents) {
        const docstore::Value value = doc.get(field);
        if (value.isNumber()) {
            summary.total += value.toDouble();
        } else if (!value.isNull() && !(value.isString() && value.toString().isEmpty())) {
            throw AppError(
                QStringLiteral("The %1 of %2 is not a number.").arg(field, doc.path().toString()));
        }
        ++summary.count;
    }
    return summary;
}

std::pair<int, int>
AdminDashboardRepository::countReserved(const QList<docstore::DocumentSnapshot>& orders) {
    // A table counts as reserved when its items list is not empty. One without the field is free
    // but still part of the total: lists of 2, 0 and none give {1, 3}.
    int reserved = 0;
    for (const docstore::DocumentSnapshot& doc : orders) {
        const docstore::Value items = doc.get(QStringLiteral("items"));
        if (items.isNull()) {
            continue;
        }
        if (!items.isArray()) {
            throw AppError(
                QStringLiteral("The items of %1 are not a list.").arg(doc.path().toString()));
        }
        if (!items.toArray().isEmpty()) {
            ++reserved;
        }
    }
    return {reserved, static_cast<int>(orders.size())};
}

QCoro::Task<AdminDashboardData> AdminDashboardRepository::load() const {
    // Read once, so that all ranges agree even if midnight passes during the load.
    const QDateTime now = Clock::instance().now().toLocalTime();
    const QDateTime weekStart = startOfWeek(now);
    const QDateTime monthStart = startOfMonth(now);
    const QDateTime dayEnd = endOfDay(now);
    const std::optional<QDateTime> none;

    // Each task runs to its first wait at once, so the seven reads are in flight together.
    QCoro::Task<Read> tables = read(FirestorePaths::scoped(QStringLiteral("tables")));
    QCoro::Task<Read> billsAll = read(inRange("transactions", none, none));
    QCoro::Task<Read> billsWeek = read(inRange("transactions", weekStart, dayEnd));
    QCoro::Task<Read> billsMonth = read(inRange("transactions", monthStart, dayEnd));
    QCoro::Task<Read> expensesAll = read(inRange("expenses", none, none));
    QCoro::Task<Read> expensesWeek = read(inRange("expenses", weekStart, dayEnd));
    QCoro::Task<Read> expensesMonth = read(inRange("expenses", monthStart, dayEnd));

    // Awaited one by one into named values: g++ 12 mishandles awaits inside an initializer.
    std::vector<Read> reads;
    reads.reserve(7);
    // This order fixes the indexes used below: 0 is the tables, 1 to 3 the bills, 4 to 6 the
    // expenses. A new read has to be added in the same place in both.
    for (QCoro::Task<Read>* task : {&tables, &billsAll, &billsWeek, &billsMonth, &expensesAll,
                                    &expensesWeek, &expensesMonth}) {
        Read done = co_await std::move(*task);
        reads.push_back(std::move(done));
    }
    for (const Read& r : reads) {
        if (r.error) {
            // If several reads failed, the first in the list order is reported, not the first to
            // fail in time.
            std::rethrow_exception(r.error);
        }
    }
    AdminDashboardData data;
    std::tie(data.reservedTables, data.totalTables) = countReserved(reads[0].docs);
    // Bills keep their sum in "total" and expenses in "amount"; swapping the names would give zero
    // sums with correct counts wherever the field is absent.
    const QString total = QStringLiteral("total");
    const QString amount = QStringLiteral("amount");
    data.transactionsAllTime = summarize(reads[1].docs, total);
    data.transactionsThisWeek = summarize(reads[2].docs, total);
    data.transactionsThisMonth = summarize(reads[3].docs, total);
    data.expensesAllTime = summarize(reads[4].docs, amount);
    data.expensesThisWeek = summarize(reads[5].docs, amount);
    data.expensesThisMonth = summarize(reads[6].docs, amount);
    co_return data;
}

} // namespace velmora
