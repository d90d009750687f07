#pragma once

#include "app/features/settings/services/print_settings.h"
#include "app/features/transactions/models/food_bill_pdf_data.h"
#include "platform/printing/printer_backend.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace velmora {

// What the receipt prints besides the bill: the restaurant header and the pictures.
struct ReceiptHeader {
    QString restaurantName;
    QString address;
    QString phonesLine;
    std::optional<QImage> headerLogo;
    std::optional<QImage> productLogo;
    std::optional<QImage> paymentQr;
};

// Everything one receipt page is drawn from.
struct ReceiptInputs {
    FoodBillPdfData data;
    PosPrinterType printerType = PosPrinterType::rugtek80;
    ReceiptPageFormat page;
    bool includeLogos = false;
    bool includeQr = false;
    ReceiptHeader header;
    // The time the receipt is built; the printed date and time come from data.createdAt when
    // that is set.
    QDateTime now;
};

// The receipt of one bill laid out for a thermal roll: one page of the given format, drawn
// with the bundled NotoSans font (bold is the bold weight of the same font).
class ReceiptDocument {
public:
    static constexpr auto kFallbackRestaurantName = "Restaurant";
    static constexpr auto kFallbackAddress = "Address not set";
    static constexpr auto kFallbackPhones = "Phone not set";

    // Draws the receipt with the painter's origin at the top-left of the printable area; the
    // device may have any resolution. Returns the height drawn, in points.
    static double paint(QPainter& painter, const ReceiptInputs& inputs);
    // A one-page PDF of exactly the page format.
    static QByteArray buildPdf(const ReceiptInputs& inputs);
    // The page's height made that of what the receipt draws, with its margins and a little room
    // for a printer's rounding: the roll is cut after the last line, not after an estimate.
    static void fitPageToContent(ReceiptInputs& inputs);

    // The receipt's file name: customer part " - " bill number ".pdf" (see the rules).
    static QString buildReceiptPdfFileName(const FoodBillPdfData& data);
    static QString sanitizeFileNamePart(const QString& part);
    // A number that starts with "BILL-" as it is; otherwise its last four characters in upper
    // case; without one, the time as "HHmm".
    static QString formatInvoiceNumber(const std::optional<QString>& billId, const QDateTime& now);
    // Two decimals of the absolute value.
    static QString formatMoney(double amount);
    // The box the header logo is fitted into, in points.
    static QSizeF headerLogoBox(const QSizeF& logoSize, bool narrow);

    static printing::PrintPage printPageOf(const ReceiptPageFormat& format);
    // The family of the bundled receipt font (registered on first use); empty when missing.
    static QString fontFamily();
};

} // namespace velmora
