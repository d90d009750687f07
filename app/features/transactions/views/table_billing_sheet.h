#pragma once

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

// What a caller of the billing flow knows beyond the lines it shows.
struct BillingFlowOptions {
    // The order's document id when the caller knows it (a name may belong to two orders); the
    // stored order is then read by id, otherwise by name.
    std::optional<QString> orderDocId;
    // The stored lines the caller's lines were built from (merged by name and category). Lines
    // the fresh read finds beyond these were added by another device and are billed as well.
    // Absent: the caller's lines are taken as what it saw stored.
    std::optional<QList<OrderLine>> storedLinesSeen;
};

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

    // The billed lines are the caller's, with every line another device stored since the caller
    // read the order added (the dialog says so); nothing the caller changed or has not sent yet
    // is dropped. Returns nothing when the screen is gone, there are no lines, or the dialog was
    // closed without a bill.
    [[nodiscard]] static QCoro::Task<std::optional<BillingFlowResult>>
    runBillingFlow(QWidget* screen, QList<OrderLine> lines, SubmitCallback onSubmit,
                   QString tableName, std::optional<QString> addedByUserName = std::nullopt,
                   bool hidePaidOption = false, BillingFlowOptions options = {});

    // Back to the tables dashboard: its tab when the device shows it, then the first route.
    static void popToDashboard(QWidget* screen);

    // Starts the receipt delivery of a billing result and returns at once.
    static void deliverReceiptInBackground(BillingFlowResult result);

    // The lines to bill: the caller's lines plus what the fresh read holds beyond the stored
    // lines the caller saw, by name and category. `added` receives the names of lines that
    // were added or grew.
    static QList<OrderLine> linesToBill(const QList<OrderLine>& callerLines,
                                        const QList<OrderLine>& storedLinesSeen,
                                        const QList<OrderLine>& fresh, QStringList* added);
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
