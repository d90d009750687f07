#pragma once

#include "app/features/expenses/controllers/expenses_list_controller.h"
#include "app/features/expenses/repositories/expenses_repository.h"
#include "platform/ui/observable.h"

#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace velmora {

// The form of a new expense: its texts as typed, its day (today at first), the messages of the
// rules that failed at the last save, and whether a save is running.
//
// Threading: GUI thread only.
class AddExpenseController {
public:
    AddExpenseController(ExpenseDayPicker dayPicker, NoticeSink notify);
    AddExpenseController(const AddExpenseController&) = delete;
    AddExpenseController& operator=(const AddExpenseController&) = delete;

    ui::Signal& changed() { return m_changed; }

    QString title;
    QString amount;
    QString category;
    QString note;

    const QDate& day() const { return m_day; }
    // "dd-MM-yyyy".
    QString dayText() const;
    bool isSaving() const { return m_saving; }
    // The message under a field after a failed check; empty when it passed.
    const QString& titleError() const { return m_titleError; }
    const QString& amountError() const { return m_amountError; }

    [[nodiscard]] QCoro::Task<void> pickDay();
    // Checks the fields and adds the expense; true when it was added (the page then closes).
    // A failed check or a failed write keeps everything as typed.
    [[nodiscard]] QCoro::Task<bool> save();

    // The amount typed: a decimal number above 0, blanks around it allowed; nothing otherwise.
    static std::optional<double> parseAmount(const QString& text);

private:
    bool validate();
    void notify() { m_changed.emitNow(); }

    ExpenseDayPicker m_dayPicker;
    NoticeSink m_notify;
    ExpensesRepository m_repository;
    QDate m_day;
    bool m_saving = false;
    QString m_titleError;
    QString m_amountError;
    ui::Signal m_changed;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace velmora
