#pragma once

#include "app/features/transactions/controllers/billing_flow_controller.h"
#include "app/features/transactions/models/billing_types.h"
#include "app/records/table_order.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

// The one way an open order is billed. The flow re-reads the order, loads the restaurant's tax
// rates and opens the billing dialog, which stores the bill, hands the submission to the caller
// (who closes or keeps the order) and closes with the receipt's data.
//
//   const auto result = co_await TableBillingSheet::runBillingFlow(
//       this, lines, [&](TableBillingSubmission s) -> QCoro::Task<void> { ... }, name);
//   if (result) { TableBillingSheet::deliverReceiptInBackground(*result); }
//
// GUI thread only.
class TableBillingSheet {
public:
    using SubmitCallback = std::function<QCoro::Task<void>(TableBillingSubmission)>;

    // The billed lines are the caller's as it shows them; lines another device stored since the
    // caller read the order stay on it (the dialog says so), and lines billed elsewhere
    // meanwhile are not billed again. A stored order is read by its id when the caller knows it
    // (else by name) and is changed with the bill in one store operation. Returns nothing when
    // the screen is gone, there are no lines, or the dialog was closed without a bill.
    [[nodiscard]] static QCoro::Task<std::optional<BillingFlowResult>>
    runBillingFlow(QWidget* screen, QList<OrderLine> lines, SubmitCallback onSubmit,
                   QString tableName, std::optional<QString> addedByUserName = std::nullopt,
                   bool hidePaidOption = false, BillingFlowOptions options = {});

    // Back to the tables dashboard: its tab when the device shows it, then the first route.
    static void popToDashboard(QWidget* screen);

    // Starts the receipt delivery of a billing result and returns at once.
    static void deliverReceiptInBackground(BillingFlowResult result);
};

// The modal progress indicator of billing and sharing. At most one is open; hide() closes the
// one show() opened, through its own route, whatever is on top.
class BillingProgressDialog {
public:
    static void
    show(const QString& message = QStringLiteral("Processing billing..."),
         const QString& subtitle = QStringLiteral("Saving transaction and updating order"));
    static void hide();
    static bool isOpen();
};

// "Bill": how to deliver the receipt of a stored bill; nothing when cancelled.
[[nodiscard]] QCoro::Task<std::optional<BillReceiptAction>>
showBillReceiptOptionsDialog(QWidget* screen, std::optional<QString> billId);

} // namespace velmora
