#pragma once

#include "app/features/transactions/models/food_bill_pdf_data.h"
#include "app/records/table_order.h"
#include "platform/docstore/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// What becomes of the order after billing: "Confirm & Paid" finishes it, "Save Without Serving"
// keeps it open, paid, with the bill's id.
enum class TableBillingMode { paid, paidWithoutServing };

// How the receipt of a stored bill is delivered.
// savePdf is offered for a stored bill only: the receipt is saved as a PDF file, to open or keep.
enum class BillReceiptAction { withoutPrint, print, shareWhatsApp, printAndShareWhatsApp, savePdf };

inline bool isWhatsAppAction(BillReceiptAction action) {
    return action == BillReceiptAction::shareWhatsApp ||
           action == BillReceiptAction::printAndShareWhatsApp;
}

// What the billing dialog hands to its caller after the bill is stored, before it closes.
struct TableBillingSubmission {
    // Copies of the billed lines, in order.
    QList<OrderLine> items;
    TableBillingMode mode = TableBillingMode::paid;
    QString transactionId;
    // The stored order was changed with the bill, in the same store transaction: the billed
    // lines left it (or stay on it, billed, for serving). The caller writes nothing more to it.
    bool orderSettled = false;
};

// What a successful billing returns.
struct BillingFlowResult {
    FoodBillPdfData pdfData;
    BillReceiptAction receiptAction = BillReceiptAction::withoutPrint;
    std::optional<QString> whatsappPhone;
    QString customerName;
    QString customerMobile;
};

} // namespace velmora
