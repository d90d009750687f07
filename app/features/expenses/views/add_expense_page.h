#pragma once

#include "app/features/expenses/controllers/add_expense_controller.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace velmora {

// The form of a new expense: title, day, amount, category and note. "Save Expense" checks the
// fields, adds the expense and closes the page returning true.
class AddExpensePage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "add_expense";

    explicit AddExpensePage(ExpenseDayPicker dayPicker = {}, QWidget* parent = nullptr);
    ~AddExpensePage() override;

    static ui::RouteSpec route();
    AddExpenseController& controller() { return *m_controller; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void refresh();
    void save();

    std::unique_ptr<AddExpenseController> m_controller;
    ui::SubscriptionBag m_subscriptions;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_category = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QLabel* m_titleError = nullptr;
    QLabel* m_amountError = nullptr;
    QPushButton* m_save = nullptr;
    QProgressBar* m_saveSpinner = nullptr;
};

} // namespace velmora
