/*
 * Keeps a live list of expenses and derives the texts shown with it. start, pickFrom and pickTo
 * all end in listen, which swaps the store listener for one on the current range. Only its
 * snapshots fill m_expenses, so deleteExpense leaves the list alone. Picking a day sets m_filter
 * for good. Callbacks and coroutines check a weak_ptr to m_alive before they touch the controller
 * again.
 */
#include "app/features/expenses/controllers/expenses_list_controller.h"

#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/dates/date_format.h"
#include "platform/dates/number_format.h"

#include <utility>

namespace velmora {

namespace {

QDate today() {
    return Clock::instance().now().toLocalTime().date();
}

QString dayText(const std::optional<QDateTime>& value) {
    return value ? dates::formatDate(*value, QStringLiteral("dd-MM-yyyy")) : QString();
}

QDateTime startOf(const QDate& day) {
    return QDateTime(day, QTime(0, 0));
}

// The last millisecond of the day, so that a range ending here takes in expenses from any hour of
// it.
QDateTime endOf(const QDate& day) {
    return QDateTime(day, QTime(23, 59, 59, 999));
}

} // namespace

// Lower bound of the From picker and of the add form's picker; the To picker uses it only while no
// From day is set.
const QDate ExpensesListController::kFirstPickableDay(2023, 1, 1);

QString expenseMoneyText(double amount) {
    // Rounding happens before formatting, so 250.5 is shown as 251 by the rule of wholeRupees, not
    // by one of the formatter.
    return dates::formatCurrency(static_cast<double>(wholeRupees(amount)), 0);
}

ExpensesListController::ExpensesListController(ExpenseDayPicker dayPicker,
                                               ConfirmDelete confirmDelete, NoticeSink notify)
    : m_dayPicker(std::move(dayPicker))
    , m_confirmDelete(std::move(confirmDelete))
    , m_notify(std::move(notify)) {}

ExpensesListController::~ExpensesListController() {
    m_listener.remove();
}

void ExpensesListController::start() {
    listen();
}

void ExpensesListController::listen() {
    // The old listener goes first, so that a snapshot of the previous range cannot overwrite the
    // new one. m_expenses is not cleared here: until the first snapshot arrives it still holds the
    // old range, so readers must look at the state too.
    m_listener.remove();
    m_state = State::loading;
    notify();
    std::weak_ptr<int> alive = m_alive;
    m_listener = m_repository.watchExpenses(m_from, m_filter, m_to)
                     .snapshots(
                         [this, alive](const docstore::QuerySnapshot& snapshot) {
                             if (alive.expired()) {
                                 return;
                             }
                             // A snapshot carries the complete result, so the list is rebuilt in
                             // the order the query delivers instead of being patched.
                             m_expenses.clear();
                             for (const docstore::DocumentSnapshot& doc : snapshot.docs()) {
                                 m_expenses.append(Expense::decode(doc.id(), doc.data()));
                             }
                             m_state = State::ready;
                             notify();
                         },
                         [this, alive](const docstore::StoreError&) {
                             if (alive.expired()) {
                                 return;
                             }
                             // The expenses of the last good snapshot stay in m_expenses; only the
                             // state tells that they are no longer current.
                             m_state = State::failed;
                             notify();
                         });
}

QString ExpensesListController::fromText() const {
    return dayText(m_from);
}

QString ExpensesListController::toText() const {
    return dayText(m_to);
}

QString ExpensesListController::summaryTitle() const {
    return m_filter ? QStringLiteral("Filtered Expenses") : QStringLiteral("Total Expenses");
}

QString ExpensesListController::totalText() const {
    // Adds the exact amounts and rounds once at the end: 250.5 and 0.5 give 251, whereas adding
    // the rounded rows, 251 and 1, would give 252.
    double sum = 0;
    for (const Expense& expense : m_expenses) {
        sum += expense.amount;
    }
    return expenseMoneyText(sum);
}

QString ExpensesListController::recordCountText() const {
    const auto count = m_expenses.size();
    return QStringLiteral("%1 record%2").arg(count).arg(count == 1 ? "" : "s");
}

QString ExpensesListController::emptyTitle() const {
    return m_filter ? QStringLiteral("No expenses found") : QStringLiteral("No expenses yet");
}

QString ExpensesListController::emptyHint() const {
    return m_filter ? QStringLiteral("Try a different date range")
                    : QStringLiteral("Tap Add Expense to record one");
}

QCoro::Task<void> ExpensesListController::pickFrom() {
    std::weak_ptr<int> alive = m_alive;
    const QDate last = today();
    const QDate initial = m_from ? m_from->date() : last;
    const std::optional<QDate> day = co_await m_dayPicker(initial, kFirstPickableDay, last);
    if (alive.expired() || !day) {
        co_return;
    }
    m_from = startOf(*day);
    // With no To day yet, the range is closed at the end of today, so both ends are set whenever
    // m_filter is true. An existing To is kept even if it now lies before From; the list is then
    // empty.
    if (!m_to) {
        m_to = endOf(today());
    }
    m_filter = true;
    listen();
}

QCoro::Task<void> ExpensesListController::pickTo() {
    std::weak_ptr<int> alive = m_alive;
    const QDate last = today();
    const QDate first = m_from ? m_from->date() : kFirstPickableDay;
    QDate initial = m_to ? m_to->date() : (m_from ? m_from->date() : last);
    // A To day before From (From was moved past it) opens on the first day it may be.
    if (initial < first) {
        initial = first;
    }
    const std::optional<QDate> day = co_await m_dayPicker(initial, first, last);
    if (alive.expired() || !day) {
        co_return;
    }
    // A To day picked alone makes a one-day range: 3 March gives 3 March 00:00 to 3 March
    // 23:59:59.999.
    if (!m_from) {
        m_from = startOf(*day);
    }
    m_to = endOf(*day);
    m_filter = true;
    listen();
}

// Takes the expense by value because the coroutine outlasts the call: a snapshot may rebuild
// m_expenses while the question is open, and a reference into the list would then dangle.
QCoro::Task<void> ExpensesListController::deleteExpense(Expense expense) {
    std::weak_ptr<int> alive = m_alive;
    const bool confirmed = co_await m_confirmDelete(expense.title);
    if (alive.expired() || !confirmed) {
        co_return;
    }
    try {
        QCoro::Task<void> removed = m_repository.deleteExpense(expense.id);
        co_await std::move(removed);
        if (!alive.expired()) {
            m_notify({{}, QStringLiteral("Expense deleted"), true, 4000});
        }
    } catch (...) {
        if (!alive.expired()) {
            m_notify({{},
                      QStringLiteral("Could not delete expense: ") + currentErrorMessage(),
                      false,
                      4000});
        }
    }
}

} // namespace velmora
