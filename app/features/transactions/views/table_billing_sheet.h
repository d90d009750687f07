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
    // the fresh read finds beyond these were added by another device: they stay on the order,
    // unbilled, and the dialog says so. Absent: the caller's lines are taken as what it saw
    // stored.
    std::optional<QList<OrderLine>> storedLinesSeen;
    // The caller's order is not stored yet (a new take-away order billed from its cart): nothing
    // is read, by name or otherwise, and the bill is stored alone; the caller stores the order.
    bool orderNotStored = false;
};

// The caller's lines matched against the stored order as the billing dialog opens.
struct SettleLines {
    // What the dialog shows and bills: the caller's lines, each with the stored lines it takes
    // (`sourceLines`, bill_settlement.h); a line that was never stored has none.
    QList<OrderLine> lines;
    // Stored lines the caller saw and took off before billing (lowered or removed).
    QList<docstore::Map> withdrawn;
    // Lines another device stored since the caller read the order ("Dal ×1"): not billed.
    QStringList addedElsewhere;
    // Lines the caller saw stored that are no longer there (billed or removed elsewhere): not
    // billed again ("Tea ×1").
    QStringList goneElsewhere;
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

    // The caller's lines against the stored order's billable lines (bill_settlement), by name
    // and category: of each, the quantity the caller saw stored is taken off the order (less
    // what is gone meanwhile), and the caller's quantity is billed.
    static SettleLines linesToSettle(const QList<OrderLine>& callerLines,
                                     const QList<OrderLine>& storedLinesSeen,
                                     const QList<OrderLine>& billable);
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
