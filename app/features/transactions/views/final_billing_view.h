#pragma once

#include "app/features/transactions/controllers/final_billing_controller.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "app/records/table_order.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class EditableTotalRow;

// "Billing - <order>": the order's lines merged into one list, whose quantities can still be
// changed, lines removed and items added (through the ordering screen in selection mode), with a
// preview of subtotal, taxes, discount, total and split. "Generate Bill" bills the lines through
// the billing flow; the page then closes with the billed lines.
class FinalBillingView : public QWidget {
    Q_OBJECT

public:
    // What the page hands to the dashboard's confirmation after a bill was stored.
    struct Confirmation {
        QList<OrderLine> lines;
        QString tableName;
        bool fromBilling = false;      // "Save Without Serving": the lines stay, paid
        bool fromFinalBilling = false; // "Confirm & Paid": the order is finished
        std::optional<QString> transactionId;
    };
    using ConfirmCallback = std::function<QCoro::Task<void>(Confirmation)>;
    // Opens the ordering screen in selection mode starting from the given lines; the selection,
    // or nothing when it was left without one.
    using AddItems = std::function<QCoro::Task<std::optional<QList<OrderLine>>>(QList<OrderLine>)>;

    struct Options {
        QString tableName;
        QList<OrderLine> items;
        ConfirmCallback onConfirm;
        AddItems addItems;
        std::optional<QString> orderDocId;
        // The stored lines the items were built from (see BillingFlowOptions).
        std::optional<QList<OrderLine>> storedLinesSeen;
        // The order is not stored yet (see BillingFlowOptions).
        bool orderNotStored = false;
    };

    explicit FinalBillingView(Options options, QWidget* parent = nullptr);

    // Pushes the page and waits: the billed lines after a bill, nothing after the back button.
    static QCoro::Task<std::optional<QList<OrderLine>>> open(Options options);

    FinalBillingController& controller() { return m_controller; }
    QCoro::Task<void> generateBill();
    QCoro::Task<void> addItems();

private:
    void build();
    void refresh();
    void rebuildLines();
    void close(std::optional<QList<OrderLine>> billed);
    QCoro::Task<void> loadTaxSettings();

    Options m_options;
    FinalBillingController m_controller;
    std::optional<QList<OrderLine>> m_billed;
    std::function<void()> m_closeRoute;
    bool m_running = false;

    QVBoxLayout* m_lines = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_subtotal = nullptr;
    QWidget* m_taxRows = nullptr;
    QVBoxLayout* m_taxHolder = nullptr;
    QLineEdit* m_percent = nullptr;
    QLineEdit* m_amount = nullptr;
    EditableTotalRow* m_totalRow = nullptr;
    QWidget* m_split = nullptr;
    QLineEdit* m_cash = nullptr;
    QLineEdit* m_online = nullptr;
    QButtonGroup* m_modes = nullptr;
};

} // namespace velmora
