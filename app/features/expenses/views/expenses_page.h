#pragma once

#include "app/features/expenses/controllers/expenses_list_controller.h"
#include "platform/ui/navigator.h"
#include "platform/ui/observable.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

// The restaurant's expenses, live, newest first, with their sum; From and To narrow the list
// to a range of days. "Add Expense" opens the form; each card deletes its expense after asking.
class ExpensesPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "expenses";
    static constexpr int kLoadingPage = 0;
    static constexpr int kFailedPage = 1;
    static constexpr int kEmptyPage = 2;
    static constexpr int kListPage = 3;

    // Pickers and the confirmation are the application's unless given (tests answer them).
    explicit ExpensesPage(ExpenseDayPicker dayPicker = {},
                          ExpensesListController::ConfirmDelete confirmDelete = {},
                          QWidget* parent = nullptr);
    ~ExpensesPage() override;

    static ui::RouteSpec route();
    ExpensesListController& controller() { return *m_controller; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void rebuild();
    QWidget* expenseCard(const Expense& expense);

    std::unique_ptr<ExpensesListController> m_controller;
    ui::SubscriptionBag m_subscriptions;
    QLineEdit* m_fromField = nullptr;
    QLineEdit* m_toField = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    QLabel* m_summaryTitle = nullptr;
    QLabel* m_summaryTotal = nullptr;
    QLabel* m_summaryCount = nullptr;
    QVBoxLayout* m_list = nullptr;
    QPushButton* m_addButton = nullptr;
};

} // namespace velmora
