/*
 * Reads bills through one createdAt range query that serves both the sums and the pages. reload()
 * clears the old state, awaits the totals and then calls fetchTransactions(), which appends a page
 * and moves the cursor. Setting a range only stores its bounds, so reload() must follow before the
 * list reflects it. After an awaited read, both coroutines check that the controller still exists
 * and that their generation is current before writing to members.
 */
#include "app/features/transactions/controllers/transactions_list_controller.h"

#include "app/features/transactions/services/transaction_bill_service.h"
#include "app/records/bill.h"
#include "app/records/stored_text.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"

namespace velmora {

using docstore::Op;
using docstore::Timestamp;
using docstore::Value;

TransactionsListController::TransactionsListController(TransactionsRepository repository)
    : m_repository(std::move(repository)) {}

void TransactionsListController::changed() {
    // Calling an empty std::function throws, so a controller without a listener has to skip it.
    if (onChanged) {
        onChanged();
    }
}

void TransactionsListController::setDefaultTodayRange() {
    // The clock is read once, so both bounds fall on the same day even when midnight passes during
    // the call.
    const QDate today = Clock::instance().now().date();
    m_start = QDateTime(today, QTime(0, 0, 0, 0));
    m_end = QDateTime(today, QTime(23, 59, 59, 999));
}

void TransactionsListController::setRange(QDateTime start, QDateTime end) {
    m_start = std::move(start);
    m_end = std::move(end);
}

void TransactionsListController::setSearchText(const QString& text) {
    m_search = text;
    changed();
}

docstore::Query TransactionsListController::rangeQuery(const QDateTime& start,
                                                       const QDateTime& end) const {
    const QString& createdAt = BillFields::createdAt;
    // Both bounds are inclusive, and a start later than the end simply matches no bill.
    return m_repository.collection(TransactionsRepository::kTransactions)
        .where(createdAt, Op::greaterOrEqual, Value(Timestamp::fromDateTime(start)))
        .where(createdAt, Op::lessOrEqual, Value(Timestamp::fromDateTime(end)));
}

QCoro::Task<TransactionsListController::Totals>
TransactionsListController::revenueBetweenDates(QDateTime start, QDateTime end) const {
    // No limit is set here, unlike in the page reads, so the work grows with the number of bills
    // in the range.
    const docstore::QuerySnapshot bills = co_await rangeQuery(start, end).get();
    Totals totals;
    for (const docstore::DocumentSnapshot& bill : bills.docs()) {
        const velmora::Bill record = velmora::Bill::decode(bill.id(), bill.data());
        totals.revenue += static_cast<double>(record.total);
        totals.cash += static_cast<double>(record.cashAmount);
        totals.online += static_cast<double>(record.onlineAmount);
        totals.discount += static_cast<double>(record.discount);
        ++totals.count;
    }
    co_return totals;
}

QCoro::Task<void> TransactionsListController::reload() {
    // Raising the number first makes every read already under way see a mismatch when it resumes.
    const quint64 generation = ++m_generation;
    const LifetimeGuard::Watch alive = m_guard.watch();
    m_loaded.clear();
    m_last.reset();
    m_hasMore = true;
    m_loading = false; // a read of an older generation no longer holds the list
    m_error.clear();
    m_totalsError.clear();
    changed();
    try {
        const Totals totals = co_await revenueBetweenDates(m_start, m_end);
        // alive has to be tested first: m_generation is a member and must not be read once the
        // controller is gone.
        if (!alive || generation != m_generation) {
            co_return;
        }
        m_totals = totals;
    } catch (...) {
        // A failure of a superseded read is dropped too, or it would zero the totals of the newer
        // range.
        if (!alive || generation != m_generation) {
            co_return;
        }
        m_totals = Totals{};
        m_totalsError = QStringLiteral("Could not load totals: ") + currentErrorMessage();
    }
    changed();
    // Runs after a failed totals read as well, so the list can still fill without its sums.
    co_await fetchTransactions();
}

QCoro::Task<void> TransactionsListController::fetchTransactions() {
    if (m_loading || !m_hasMore) {
        co_return;
    }
    const quint64 generation = m_generation;
    const LifetimeGuard::Watch alive = m_guard.watch();
    // Set before the read is awaited, so a second call in the meantime returns at the check above
    // instead of appending the same page twice.
    m_loading = true;
    changed();
    // Result and failure are kept outside the try block so that one staleness check covers both
    // outcomes.
    std::optional<docstore::QuerySnapshot> read;
    QString failure;
    try {
        docstore::Query page = rangeQuery(m_start, m_end)
                                   .orderBy(BillFields::createdAt, docstore::Direction::descending);
        if (m_last) {
            page = page.startAfterDocument(*m_last);
        }
        page = page.limit(kPageSize);
        read = co_await page.get();
    } catch (...) {
        failure = currentErrorMessage();
    }
    if (!alive || generation != m_generation) {
        co_return; // superseded by a reload: its own reads fill the list
    }
    m_loading = false;
    if (read) {
        const QList<docstore::DocumentSnapshot> docs = read->docs();
        for (const docstore::DocumentSnapshot& doc : docs) {
            const docstore::Map data = doc.data();
            m_loaded.append(Bill{doc.id(), data, velmora::Bill::decode(doc.id(), data)});
        }
        // An empty page has no last document, so the cursor stays where it was.
        if (!docs.isEmpty()) {
            m_last = docs.last();
        }
        // Only a short page proves the end: 25 bills come as 10, 10 and 5, while exactly 10 need a
        // second, empty read.
        if (docs.size() < kPageSize) {
            m_hasMore = false;
        }
        m_error.clear();
    } else {
        // The cursor and m_hasMore are left alone, so the next fetch asks for the same page again.
        m_error = QStringLiteral("Could not load transactions: ") + failure;
    }
    changed();
}

QList<TransactionsListController::Bill> TransactionsListController::filteredTransactions() const {
    const QString needle = m_search.trimmed().toLower();
    if (needle.isEmpty()) {
        return m_loaded;
    }
    QList<Bill> result;
    for (const Bill& bill : m_loaded) {
        // The search uses the number as displayed, so a bill without a stored number can still be
        // found by what the user sees.
        const QString number = TransactionBillService::displayBillId(bill.data, bill.id).toLower();
        const QString table =
            storedText(bill.data.value(BillFields::table)).value_or(QString()).toLower();
        if (number.contains(needle) || table.contains(needle) ||
            bill.id.toLower().contains(needle)) {
            result.append(bill);
        }
    }
    return result;
}

} // namespace velmora
