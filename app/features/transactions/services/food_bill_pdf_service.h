#pragma once

#include "app/features/transactions/models/billing_types.h"
#include "app/features/transactions/models/food_bill_pdf_data.h"
#include "app/features/transactions/services/receipt_document.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

// The receipt of a stored bill, delivered as the user chose: printed on the receipt printer,
// saved in the receipts folder, and/or shared as a download link in a WhatsApp chat. Reports
// what happened in message bars and never fails towards its caller.
//
// Printing tries, in order: each receipt printer directly (painted onto the printer), then the
// saved file on each of them through the print system's command, then the print dialog when a
// receipt printer exists; with none, the receipt is only saved and "Printer not connected" says
// where. An attempt counts only when a job was actually handed to the print system.
class FoodBillPdfService {
public:
    // The message bars the delivery shows (AppMessenger unless replaced, e.g. in tests).
    using Notify = std::function<void(const QString& title, const QString& message, int ms)>;

    static Notify& notify();
    // Offers to open a saved receipt file: a message bar with "Open" (the system's PDF viewer)
    // unless replaced, e.g. in tests.
    using OfferOpen = std::function<void(const QString& path)>;
    static OfferOpen& offerOpen();

    [[nodiscard]] static QCoro::Task<void>
    deliverReceiptByAction(FoodBillPdfData data, BillReceiptAction action,
                           std::optional<QString> whatsappPhone = {});

    // Saves the receipt as a PDF in the receipts folder and offers to open it.
    [[nodiscard]] static QCoro::Task<void> saveReceiptPdf(FoodBillPdfData data);
    // The print path on its own.
    [[nodiscard]] static QCoro::Task<void> deliverReceiptForced(FoodBillPdfData data);
    // The WhatsApp path on its own; without a phone it asks for the customer's number first
    // (WhatsAppSharePhoneDialog) and shares nothing when that is cancelled.
    [[nodiscard]] static QCoro::Task<void> shareReceiptOnWhatsApp(FoodBillPdfData data,
                                                                  std::optional<QString> phone);

    // Everything one receipt is drawn from, with the device's printing preferences; forPrint
    // adds the payment QR image when the preference asks for it and the picture is at hand.
    [[nodiscard]] static QCoro::Task<ReceiptInputs> prepareReceipt(FoodBillPdfData data,
                                                                   bool forPrint);

    // The folder "Velmora Receipts" in the user's Documents folder (created when missing).
    static QString receiptsFolder();
    // Saves the bytes under the (sanitised) file name in the receipts folder, replacing a file
    // of that name atomically; returns the full path. Fails with AppError.
    static QString writeReceiptPdfFile(const QByteArray& bytes, const QString& fileName);

    static QString buildWhatsAppBillMessage(const FoodBillPdfData& data, const QString& url);
    // The app link and the web link for a phone and a message, in the order they are tried.
    static QList<QUrl> whatsAppLinks(const QString& phone, const QString& text);
    // Opens the first of whatsAppLinks that a handler takes; false when none did.
    static bool openWhatsAppChat(const QString& phone, const QString& text);
    // UTF-8 percent-encoding of a URI component: letters, digits and - _ . ! ~ * ' ( ) stay.
    static QString encodeUriComponent(const QString& text);

    // The header and pictures of the restaurant in scope (print profile, else fallbacks).
    [[nodiscard]] static QCoro::Task<ReceiptHeader> loadHeader(bool includeLogos, bool includeQr);
};

} // namespace velmora
