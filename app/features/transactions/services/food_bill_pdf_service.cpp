/*
 * Turns the data of one bill into a receipt and hands it to a printer, the receipts folder or a
 * WhatsApp chat. deliverReceiptByAction picks the route, and the print, save and share routes all
 * build their input with prepareReceipt, which gathers preferences, pictures and page size before
 * anything is drawn. Helpers signal failure by throwing, and the route that awaited them turns the
 * exception into a message bar. The print route stores the name of the printer that took the job,
 * which puts that printer first next time. The message hooks and the product logo live in
 * function-local statics shared by the whole process.
 */
#include "app/features/transactions/services/food_bill_pdf_service.h"

#include "app/core/network/ssl_error_utils.h"
#include "app/core/services/restaurant_print_profile_service.h"
#include "app/core/widgets/app_messenger.h"
#include "app/core/widgets/whatsapp_share_phone_dialog.h"
#include "app/features/settings/services/print_settings.h"
#include "app/features/transactions/services/receipt_links.h"
#include "app/features/transactions/views/table_billing_sheet.h"
#include "app/styles/app_fonts.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"
#include "platform/printing/printer_backend.h"
#include "platform/ui/service_registry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("[FoodBillPdfService]");

// Copies the backend's entries into the type PrintSettings works with. The backend is asked anew
// on each call, so two calls within one delivery can see different printers.
QList<InstalledPrinter> installedPrinters() {
    QList<InstalledPrinter> result;
    for (const printing::PrinterEntry& entry :
         printing::PrinterBackend::instance().installedPrinters()) {
        result.append({entry.name, entry.isDefault});
    }
    return result;
}

// The path is relative to the bundled assets folder. QImage reports a missing and an undecodable
// file alike as a null image, which becomes nullopt here so callers need just one check.
std::optional<QImage> imageAsset(const QString& relative) {
    QImage image(bundledAssetsDir() + u'/' + relative);
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

// May return null when no profile service is registered, so each caller tests the pointer and
// falls back to empty fields or bundled pictures.
RestaurantPrintProfileService* printProfile() {
    return ui::Registry::tryFind<RestaurantPrintProfileService>();
}

// The product logo is read once; a missing asset is tried again next time.
std::optional<QImage>& productLogoCache() {
    static std::optional<QImage> cached;
    return cached;
}

} // namespace

// Hands out a reference to a static function object, so assigning to the result replaces the hook
// for the whole process. Whoever replaces it has to put the old one back, above all if the
// replacement captures something shorter-lived.
FoodBillPdfService::Notify& FoodBillPdfService::notify() {
    static Notify fn = [](const QString& title, const QString& message, int ms) {
        AppMessenger::show(title, message, ms);
    };
    return fn;
}

// This offer goes straight to AppMessenger and not through notify(), because it needs an action
// button. Replacing notify() therefore does not capture it. The path is captured by value, as the
// button may be pressed long after the delivery has ended.
FoodBillPdfService::OfferOpen& FoodBillPdfService::offerOpen() {
    static OfferOpen fn = [](const QString& path) {
        AppMessenger::show(QStringLiteral("Bill PDF saved"), QDir::toNativeSeparators(path), 8000,
                           QStringLiteral("Open"), [path] {
                               if (!LinkLauncher::instance().open(QUrl::fromLocalFile(path))) {
                                   AppMessenger::show(QStringLiteral("Bill PDF"),
                                                      QStringLiteral("No program could open ") +
                                                          QDir::toNativeSeparators(path),
                                                      AppMessenger::kDefaultDurationMs);
                               }
                           });
    };
    return fn;
}

QCoro::Task<ReceiptHeader> FoodBillPdfService::loadHeader(bool includeLogos, bool includeQr) {
    ReceiptHeader header;
    RestaurantPrintProfileService* profile = printProfile();
    // Without a profile the three text fields keep their defaults. An address that is not set
    // becomes an empty string, so the header carries trimmed text in either case.
    if (profile) {
        header.restaurantName = profile->restaurantName().trimmed();
        header.address = profile->address().value_or(QString()).trimmed();
        header.phonesLine = profile->displayMobilesLine().trimmed();
    }
    if (includeLogos) {
        if (profile) {
            // The await has to come before logoImage(), which only reads what the profile holds at
            // that moment.
            co_await profile->ensureLogoReady();
            header.headerLogo = profile->logoImage();
        }
        // The bundled picture stands in both when the profile has no logo and when it holds a null
        // image. If that asset is missing too, the throw ends the whole delivery; the awaiting
        // route reports it in its message bar.
        if (!header.headerLogo || header.headerLogo->isNull()) {
            header.headerLogo = imageAsset(QStringLiteral("images/restaurant_bill_logo.png"));
            if (!header.headerLogo) {
                throw AppError(
                    QStringLiteral("Unable to load asset: assets/images/restaurant_bill_logo.png"));
            }
        }
        // Unlike the restaurant logo, a missing product logo is no error: the cache stays nullopt
        // and the receipt gets no such picture.
        if (!productLogoCache()) {
            productLogoCache() = imageAsset(QStringLiteral("images/logo.png"));
        }
        header.productLogo = productLogoCache();
    }
    // Reads the picture without loading it; prepareReceipt has already awaited ensureQrCodeReady()
    // before it passes includeQr as true.
    if (includeQr && profile) {
        header.paymentQr = profile->qrCodeImage();
    }
    co_return header;
}

// The order matters here: the preferences decide which pictures to load, and the page format needs
// the final picture flags and the bill's amounts. The data is taken by value, so the caller's bill
// stays untouched unless it was moved in.
QCoro::Task<ReceiptInputs> FoodBillPdfService::prepareReceipt(FoodBillPdfData data, bool forPrint) {
    ReceiptInputs inputs;
    inputs.printerType = co_await PrintSettings::getPrinterType();
    inputs.includeLogos = co_await PrintSettings::getBillPdfIncludeLogos();
    bool includeQr = false;
    if (forPrint) {
        // A receipt not meant for print skips this block, so it carries no payment QR code
        // whatever the preference says.
        const bool showQr = co_await PrintSettings::getBillPrintShowQrCode();
        RestaurantPrintProfileService* profile = printProfile();
        if (showQr && profile) {
            co_await profile->ensureQrCodeReady();
            // The flag is set only if a usable picture is really there. The page format and the
            // header both receive this same flag, so no room is reserved for a code that cannot be
            // drawn.
            includeQr = profile->qrCodeImage().has_value() && !profile->qrCodeImage()->isNull();
        }
    }
    inputs.includeQr = includeQr;
    inputs.header = co_await loadHeader(inputs.includeLogos, includeQr);
    // Each optional block is reduced to a yes or no. A bill with one item, cashAmount 180 and no
    // discount, extra or tax passes false, false, true, false and an item count of 1. This has to
    // run before data is moved into inputs below, since the move may leave the item list empty.
    inputs.page = PrintSettings::receiptPageFormat(
        inputs.printerType, data.discount > 0, data.extra > 0,
        data.cashAmount > 0 || data.onlineAmount > 0, data.cgstAmount > 0 || data.sgstAmount > 0,
        inputs.includeLogos, static_cast<int>(data.items.size()), includeQr);
    // Taken once per prepared receipt, so one receipt shows one time throughout. Printing and
    // sharing the same bill prepares it twice, and the two copies may differ here.
    inputs.now = Clock::instance().now();
    inputs.data = std::move(data);
    // Comes last because it works on the filled inputs: header, pictures, data and time must be in
    // place before the page is fitted to them.
    ReceiptDocument::fitPageToContent(inputs);
    co_return inputs;
}

// Only builds the path; the folder itself is created by writeReceiptPdfFile before it writes.
QString FoodBillPdfService::receiptsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(QStringLiteral("Velmora Receipts"));
}

QString FoodBillPdfService::writeReceiptPdfFile(const QByteArray& bytes, const QString& fileName) {
    const QString folder = receiptsFolder();
    // mkpath also succeeds when the folder already exists, so this needs no check beforehand.
    if (!QDir().mkpath(folder)) {
        throw AppError(QStringLiteral("Could not create the folder %1.").arg(folder));
    }
    // Sanitised again: the name must stay inside the folder whatever the bill holds.
    QString safeName = ReceiptDocument::sanitizeFileNamePart(fileName);
    // Joined to the folder, an empty name or "." would mean the folder itself and ".." its parent,
    // none of which can be a file. These cases get a fixed name instead.
    if (safeName.isEmpty() || safeName == QLatin1String(".") || safeName == QLatin1String("..")) {
        safeName = QStringLiteral("receipt.pdf");
    }
    const QString path = QDir(folder).filePath(safeName);
    QSaveFile file(path);
    // The checks run from left to right and stop at the first failure: open, a write of the full
    // length, then commit. QSaveFile writes to a temporary file and puts it in place on commit, so
    // a failed attempt leaves an earlier receipt of the same name as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw AppError(QStringLiteral("Could not save %1: %2").arg(path, file.errorString()));
    }
    return path;
}

QCoro::Task<void> FoodBillPdfService::deliverReceiptByAction(FoodBillPdfData data,
                                                             BillReceiptAction action,
                                                             std::optional<QString> whatsappPhone) {
    switch (action) {
    case BillReceiptAction::withoutPrint:
        co_return;
    case BillReceiptAction::print:
        co_await deliverReceiptForced(std::move(data));
        co_return;
    case BillReceiptAction::savePdf:
        co_await saveReceiptPdf(std::move(data));
        co_return;
    case BillReceiptAction::shareWhatsApp:
        co_await shareReceiptOnWhatsApp(std::move(data), std::move(whatsappPhone));
        co_return;
    case BillReceiptAction::printAndShareWhatsApp: {
        // Printing gets its own copy because the share route afterwards needs the complete bill.
        // Sharing starts once the print route has finished, and it also runs after a print
        // failure, since deliverReceiptForced reports such exceptions itself instead of passing
        // them on.
        const FoodBillPdfData copy = data;
        co_await deliverReceiptForced(copy);
        co_await shareReceiptOnWhatsApp(std::move(data), std::move(whatsappPhone));
        co_return;
    }
    }
}

namespace {

// What a print that was handed to the print system says: the bill's number and the printer.
void notifyPrinted(const FoodBillPdfData& data, const QString& printer) {
    // A missing or blank number gives "The bill sent to the printer."; with both parts known it
    // reads like "Bill BILL-20260309-0004 sent to the printer Thermal B." The printer name is
    // empty after the print dialog, whose result does not say which printer was chosen.
    const QString id = data.billId.value_or(QString()).trimmed();
    const QString bill = id.isEmpty() ? QStringLiteral("The bill") : QStringLiteral("Bill ") + id;
    FoodBillPdfService::notify()(QStringLiteral("Receipt"),
                                 printer.isEmpty()
                                     ? bill + QStringLiteral(" sent to the printer.")
                                     : bill + QStringLiteral(" sent to the printer ") + printer +
                                           QStringLiteral("."),
                                 AppMessenger::kDefaultDurationMs);
}

} // namespace

QCoro::Task<void> FoodBillPdfService::saveReceiptPdf(FoodBillPdfData data) {
    try {
        // Prepared as for print, so the saved file carries the payment QR code under the same
        // conditions as the paper. The bill has been moved away after this line; the file name is
        // therefore built from inputs.data.
        const ReceiptInputs inputs = co_await prepareReceipt(std::move(data), true);
        const QString path =
            writeReceiptPdfFile(ReceiptDocument::buildPdf(inputs),
                                ReceiptDocument::buildReceiptPdfFileName(inputs.data));
        offerOpen()(path);
    } catch (const std::exception& error) {
        notify()(QStringLiteral("Bill PDF"),
                 QStringLiteral("Could not save the bill PDF: ") + errorMessage(error),
                 AppMessenger::kDefaultDurationMs);
    }
}

// Works through the routes from best to last resort and returns at the first one that takes the
// job, so a bill is not printed twice. The inner try blocks keep one printer's failure from ending
// the search; what reaches the outer one is shown to the user.
QCoro::Task<void> FoodBillPdfService::deliverReceiptForced(FoodBillPdfData data) {
    try {
        (void)co_await PrintSettings::getConnectionMode();
        const ReceiptInputs inputs = co_await prepareReceipt(std::move(data), true);
        const QByteArray bytes = ReceiptDocument::buildPdf(inputs);
        const QString fileName = ReceiptDocument::buildReceiptPdfFileName(inputs.data);
        const printing::PrintPage page = ReceiptDocument::printPageOf(inputs.page);
        // Captures the inputs by value, so the painter owns what it draws and can be run again for
        // each printer and for the dialog.
        const printing::PagePainter painter = [inputs](QPainter& p) {
            ReceiptDocument::paint(p, inputs);
        };
        printing::PrinterBackend& backend = printing::PrinterBackend::instance();

        QList<InstalledPrinter> candidates;
        // If the list cannot be read, the candidates stay empty and both loops below are passed
        // over. The printers are then asked for once more before the dialog is considered.
        try {
            candidates =
                PrintSettings::receiptPrinterCandidates(installedPrinters(), inputs.printerType);
        } catch (const std::exception& error) {
            debugLog(kTag, QStringLiteral("Listing printers failed: ") + errorMessage(error));
        }
        for (const InstalledPrinter& candidate : candidates) {
            bool printed = false;
            try {
                // A false result and an exception are treated alike: the next candidate is tried.
                // The flag lives outside the try block because C++ allows no co_await inside a
                // catch handler.
                printed = co_await backend.printPage(candidate.name, fileName, page, painter);
            } catch (const std::exception& error) {
                debugLog(kTag, candidate.name + QStringLiteral(": ") + errorMessage(error));
            }
            if (printed) {
                // Remembered so that receiptPrinterCandidates lists this printer first for the
                // next receipt.
                co_await PrintSettings::setPreferredPrinterName(candidate.name);
                notifyPrinted(inputs.data, candidate.name);
                co_return;
            }
        }
        // The second round needs a file on disk, written once and offered to each printer in turn.
        // It starts only after every candidate has refused the painted page.
        if (!candidates.isEmpty()) {
            std::optional<QString> saved;
            try {
                saved = writeReceiptPdfFile(bytes, fileName);
            } catch (const std::exception& error) {
                // A failed save is only logged: it rules out the file route, but the print dialog
                // can still work without a file.
                debugLog(kTag, QStringLiteral("Saving failed: ") + errorMessage(error));
            }
            for (const InstalledPrinter& candidate : candidates) {
                if (!saved) {
                    break;
                }
                bool printed = false;
                try {
                    printed = co_await backend.printFile(candidate.name, *saved);
                } catch (const std::exception& error) {
                    debugLog(kTag, candidate.name + QStringLiteral(": ") + errorMessage(error));
                }
                if (printed) {
                    co_await PrintSettings::setPreferredPrinterName(candidate.name);
                    notifyPrinted(inputs.data, candidate.name);
                    co_return;
                }
            }
        }
        // Reached when no candidate took the job. A receipt printer that exists leads to the
        // dialog; with none, the dialog is skipped and the bill is saved further down.
        if (PrintSettings::hasReceiptPrinter(installedPrinters(), inputs.printerType)) {
            switch (co_await backend.printWithDialog(fileName, page, painter)) {
            case printing::DialogPrintResult::printed:
                notifyPrinted(inputs.data, QString());
                break;
            case printing::DialogPrintResult::failed:
                notify()(QStringLiteral("Receipt"),
                         QStringLiteral("Could not print receipt: the printer did not take the "
                                        "job. Check the printer, then use Print again."),
                         AppMessenger::kDefaultDurationMs);
                break;
            // Closing the dialog was the user's own choice, so no message follows.
            case printing::DialogPrintResult::cancelled:
                break;
            }
            co_return;
        }
        // Here an exception is not caught locally: if the file cannot be written, the outer
        // handler reports that, and "Bill saved" is not shown.
        writeReceiptPdfFile(bytes, fileName);
        notify()(QStringLiteral("Printer not connected"),
                 QStringLiteral("Bill saved. Connect your Rugtek RP326 USB printer, then use Print "
                                "again or open:\nDocuments/Velmora Receipts/") +
                     fileName,
                 8000);
    } catch (const std::exception& error) {
        notify()(QStringLiteral("Receipt"),
                 QStringLiteral("Could not print receipt: ") + errorMessage(error),
                 AppMessenger::kDefaultDurationMs);
    }
}

QString FoodBillPdfService::buildWhatsAppBillMessage(const FoodBillPdfData& data,
                                                     const QString& url) {
    RestaurantPrintProfileService* profile = printProfile();
    QString name = profile ? profile->restaurantName().trimmed() : QString();
    if (name.isEmpty()) {
        name = QString::fromLatin1(ReceiptDocument::kFallbackRestaurantName);
    }
    // Name and number are each optional in the line. "Asha" with a number gives "Bill for Asha
    // (BILL-20260309-0004)"; without a number the brackets go too, and with neither it is just
    // "Bill".
    const QString customer = data.receiptCustomerName();
    const QString bill = data.billId.value_or(QString()).trimmed();
    QString billLine = QStringLiteral("Bill");
    if (!customer.isEmpty()) {
        billLine += QStringLiteral(" for ") + customer;
    }
    if (!bill.isEmpty()) {
        billLine += QStringLiteral(" (") + bill + u')';
    }
    // The empty strings become blank lines between the paragraphs. join puts a break between
    // entries only, so the message does not end with one.
    const QStringList lines = {
        QStringLiteral("Thank you for visiting ") + name + u'!',
        QString(),
        billLine,
        QString(),
        QStringLiteral("Download Bill PDF:"),
        url,
        QString(),
        QStringLiteral("We appreciate your visit and look forward to serving you again soon."),
        QString(),
        QStringLiteral("Regards"),
        QStringLiteral("Team ") + name,
    };
    return lines.join(u'\n');
}

QString FoodBillPdfService::encodeUriComponent(const QString& text) {
    // Qt itself leaves letters, digits and - . _ ~ alone; the exclude list adds ! * ' ( ). Other
    // characters are encoded byte by byte from UTF-8, so a line break becomes %0A and the rupee
    // sign %E2%82%B9. The result is pure ASCII, which makes fromLatin1 lossless.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("-_.!~*'()"));
}

QList<QUrl> FoodBillPdfService::whatsAppLinks(const QString& phone, const QString& text) {
    // The text is encoded before it is joined, otherwise an "&" or "#" in a restaurant name would
    // cut the message short. An empty text drops the parameter altogether.
    const QString tail =
        text.isEmpty() ? QString() : QStringLiteral("&text=") + encodeUriComponent(text);
    // Strict mode makes Qt reject a malformed address instead of repairing it. openWhatsAppChat
    // then skips that link through isValid(). The phone number is inserted as given, so it should
    // be plain digits with the country code.
    return {QUrl(QStringLiteral("whatsapp://send?phone=") + phone + tail, QUrl::StrictMode),
            QUrl(QStringLiteral("https://api.whatsapp.com/send?phone=") + phone + tail,
                 QUrl::StrictMode)};
}

bool FoodBillPdfService::openWhatsAppChat(const QString& phone, const QString& text) {
    for (const QUrl& link : whatsAppLinks(phone, text)) {
        if (link.isValid() && LinkLauncher::instance().open(link)) {
            return true;
        }
    }
    return false;
}

QCoro::Task<void> FoodBillPdfService::shareReceiptOnWhatsApp(FoodBillPdfData data,
                                                             std::optional<QString> phone) {
    ReceiptUploader* uploader = ReceiptUploader::instance();
    bool configured = false;
    try {
        // A null uploader, a negative answer and a failed check all leave the flag false and end
        // in the same message. This comes before the number is asked for, so nobody types one for
        // a share that cannot happen.
        configured = uploader && co_await uploader->isConfigured();
    } catch (const std::exception& error) {
        debugLog(kTag, QStringLiteral("Media service check failed: ") + errorMessage(error));
    }
    if (!configured) {
        notify()(QStringLiteral("WhatsApp bill"),
                 QStringLiteral("ImageKit is not configured. Open Settings \u2192 Zomato / "
                                "ImageKit and save your keys."),
                 AppMessenger::kDefaultDurationMs);
        co_return;
    }
    QString number = phone.value_or(QString()).trimmed();
    // Only a missing phone opens the dialog. One that was passed but is blank does not: it ends
    // silently at the next check, just like a cancelled dialog.
    if (!phone) {
        const std::optional<QString> asked = co_await WhatsAppSharePhoneDialog::show();
        number = asked.value_or(QString()).trimmed();
    }
    if (number.isEmpty()) {
        co_return;
    }
    // Shown only once the number is known, so it does not cover the phone dialog. From here on no
    // path returns early: success and caught failures both run down to the hide() at the end.
    BillingProgressDialog::show(QStringLiteral("Sending bill on WhatsApp..."),
                                QStringLiteral("Uploading PDF to ImageKit"));
    try {
        const ReceiptInputs inputs = co_await prepareReceipt(std::move(data), false);
        const QByteArray bytes = ReceiptDocument::buildPdf(inputs);
        const QString fileName = ReceiptDocument::buildReceiptPdfFileName(inputs.data);
        const QString url = co_await uploader->uploadBillPdf(bytes, fileName);
        const QString message = buildWhatsAppBillMessage(inputs.data, url);
        // The upload has already succeeded at this point, so the message says so and names just
        // the chat as the part that did not work.
        if (!openWhatsAppChat(number, message)) {
            notify()(QStringLiteral("Receipt"),
                     QStringLiteral("Bill uploaded but WhatsApp could not open. Install WhatsApp "
                                    "and try again."),
                     AppMessenger::kDefaultDurationMs);
        } else {
            notify()(QStringLiteral("WhatsApp bill"),
                     QStringLiteral("Chat opened for +") + number +
                         QStringLiteral(" with bill PDF link. Tap Send in WhatsApp."),
                     8000);
        }
    } catch (const std::exception& error) {
        notify()(QStringLiteral("Receipt"), SslErrorUtils::userMessage(errorMessage(error)),
                 AppMessenger::kDefaultDurationMs);
    }
    BillingProgressDialog::hide();
}

} // namespace velmora
