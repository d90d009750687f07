/*
 * Holds the form of a new expense and turns its typed texts into a repository write. pickDay
 * replaces the day; save validates, writes and reports the outcome as a notice. Both emit the
 * changed signal when state moves, so that a view can read it again. Both also keep a weak_ptr to
 * m_alive across their co_await and touch no member once it has expired.
 */
#include "app/features/expenses/controllers/add_expense_controller.h"

#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/dates/date_format.h"

#include <QLocale>

#include <cmath>
#include <utility>

namespace velmora {

AddExpenseController::AddExpenseController(ExpenseDayPicker dayPicker, NoticeSink notify)
    : m_dayPicker(std::move(dayPicker))
    , m_notify(std::move(notify))
    , m_day(Clock::instance().now().toLocalTime().date()) {}

QString AddExpenseController::dayText() const {
    return dates::formatDate(QDateTime(m_day, QTime(0, 0)), QStringLiteral("dd-MM-yyyy"));
}

std::optional<double> AddExpenseController::parseAmount(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

QCoro::Task<void> AddExpenseController::pickDay() {
    std::weak_ptr<int> alive = m_alive;
    const QDate today = Clock::instance().now().toLocalTime().date();
    const std::optional<QDate> day =
        co_await m_dayPicker(m_day, ExpensesListController::kFirstPickableDay, today);
    if (alive.expired() || !day) {
        co_return;
    }
    m_day = *day;
    notify();
}

bool AddExpenseController::validate() {
    // Both fields are checked before returning, so one save can show both messages, and a message
    // from an earlier save is cleared once its field passes.
    m_titleError = title.trimmed().isEmpty() ? QStringLiteral("Title is required") : QString();
    if (amount.trimmed().isEmpty()) {
        m_amountError = QStringLiteral("Amount is required");
    } else if (!parseAmount(amount)) {
        m_amountError = QStringLiteral("Enter a valid amount");
    } else {
        m_amountError.clear();
    }
    return m_titleError.isEmpty() && m_amountError.isEmpty();
}

QCoro::Task<bool> AddExpenseController::save() {
    // A second call during a running save returns at once, which keeps one form from adding the
    // expense twice.
    if (m_saving) {
        co_return false;
    }
    const bool valid = validate();
    // Emitted before the result is looked at, so that new messages appear and old ones vanish in
    // either case.
    notify();
    if (!valid) {
        co_return false;
    }
    std::weak_ptr<int> alive = m_alive;
    m_saving = true;
    notify();
    try {
        // Dereferencing the parsed amount relies on validate having just accepted the same text.
        QCoro::Task<void> added = m_repository.addExpense(title, *parseAmount(amount), category,
                                                          note, QDateTime(m_day, QTime(0, 0)));
        co_await std::move(added);
    } catch (...) {
        const QString reason = currentErrorMessage();
        if (!alive.expired()) {
            m_saving = false;
            notify();
            m_notify({QStringLiteral("Error"), QStringLiteral("Could not save expense: ") + reason,
                      false, 4000});
        }
        co_return false;
    }
    // The write has succeeded here; false only means that the form is gone and nothing is left to
    // close.
    if (alive.expired()) {
        co_return false;
    }
    m_saving = false;
    notify();
    m_notify({QStringLiteral("Success"), QStringLiteral("Expense added successfully"), true, 3000});
    co_return true;
}

} // namespace velmora
