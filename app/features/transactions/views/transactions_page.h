#pragma once

#include "app/features/transactions/controllers/transactions_list_controller.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/navigator.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

// "Transactions": the restaurant's bills of a date-time range (today by default), newest first,
// ten at a time as the list is scrolled to its end, with the range's totals in the title bar
// and the bottom bar, a search over the loaded bills, and each bill's details on a tap (the
// list reloads when they report an edit or a deletion). Reached from the settings hub.
class TransactionsPage : public QWidget {
    Q_OBJECT

public:
    static constexpr auto kRouteName = "transactions";
    static constexpr auto kFieldFormat = "dd-MM-yyyy hh:mm a";
    // How close to the end of the list (px) scrolling asks for the next page.
    static constexpr int kLoadMoreThreshold = 50;

    explicit TransactionsPage(QWidget* parent = nullptr);

    static ui::RouteSpec route();

    TransactionsListController& controller() { return m_controller; }
    // The date and time pickers of the range start or end, then the list again.
    [[nodiscard]] QCoro::Task<void> pickDate(bool forStart);
    // Opens a loaded bill's details; reloads when they report a change.
    [[nodiscard]] QCoro::Task<void> openBill(QString documentId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void showBarTotals();
    void rebuild();
    void onScroll();
    void updateRangeFields();
    QWidget* billRow(const TransactionsListController::Bill& bill);

    TransactionsListController m_controller;
    QLabel* m_title = nullptr;
    QLabel* m_onlineTotal = nullptr;
    QLabel* m_cashTotal = nullptr;
    QLineEdit* m_fromField = nullptr;
    QLineEdit* m_toField = nullptr;
    QLineEdit* m_searchField = nullptr;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_emptyText = nullptr;
    QLabel* m_discountTotal = nullptr;
    QLabel* m_grandTotal = nullptr;
    LifetimeGuard m_guard;
};

} // namespace velmora
