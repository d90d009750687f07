#pragma once

#include "app/core/services/notice.h"
#include "app/features/expenses/models/expense.h"
#include "app/features/expenses/repositories/expenses_repository.h"
#include "platform/docstore/docstore.h"
#include "platform/ui/observable.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Asks for a day in [firstDay, lastDay], starting at initialDay; nothing when dismissed.
using ExpenseDayPicker = std::function<QCoro::Task<std::optional<QDate>>(
    QDate initialDay, QDate firstDay, QDate lastDay)>;

// What the expenses list shows: the From and To days, whether the list is filtered (once on it
// stays on), and the live list of expenses of the restaurant (newest first) with its sum.
//
// Threading: GUI thread only.
class ExpensesListController {
public:
    static const QDate kFirstPickableDay;
    enum class State { loading, failed, ready };
    // Asks whether to delete the expense of that title.
    using ConfirmDelete = std::function<QCoro::Task<bool>(QString title)>;

    ExpensesListController(ExpenseDayPicker dayPicker, ConfirmDelete confirmDelete,
                           NoticeSink notify);
    ExpensesListController(const ExpensesListController&) = delete;
    ExpensesListController& operator=(const ExpensesListController&) = delete;
    ~ExpensesListController();

    ui::Signal& changed() { return m_changed; }

    // Starts listening to the list (all expenses until a day is picked).
    void start();

    const std::optional<QDateTime>& from() const { return m_from; }
    const std::optional<QDateTime>& to() const { return m_to; }
    // The fields' texts, "dd-MM-yyyy"; empty while no day is set.
    QString fromText() const;
    QString toText() const;
    bool isFiltered() const { return m_filter; }

    State state() const { return m_state; }
    const QList<Expense>& expenses() const { return m_expenses; }
    // "Filtered Expenses" or "Total Expenses".
    QString summaryTitle() const;
    // "₹" and the sum of the listed amounts in whole rupees.
    QString totalText() const;
    // "1 record", "2 records".
    QString recordCountText() const;
    // The two lines of an empty list.
    QString emptyTitle() const;
    QString emptyHint() const;

    [[nodiscard]] QCoro::Task<void> pickFrom();
    [[nodiscard]] QCoro::Task<void> pickTo();
    // Asks first; deletes only when confirmed while the controller lives.
    [[nodiscard]] QCoro::Task<void> deleteExpense(Expense expense);

private:
    void listen();
    void notify() { m_changed.emitNow(); }

    ExpenseDayPicker m_dayPicker;
    ConfirmDelete m_confirmDelete;
    NoticeSink m_notify;
    ExpensesRepository m_repository;
    std::optional<QDateTime> m_from;
    std::optional<QDateTime> m_to;
    bool m_filter = false;
    State m_state = State::loading;
    QList<Expense> m_expenses;
    docstore::ListenerRegistration m_listener;
    ui::Signal m_changed;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// A money amount of the expense screens: "₹" and whole rupees with Indian digit grouping.
QString expenseMoneyText(double amount);

} // namespace velmora
