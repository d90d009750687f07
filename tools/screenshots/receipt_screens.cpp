// The receipt PDF of a bill on both rolls: the document is built as printing builds it, page 1
// is rendered by pdftoppm, and the picture is shown at its own size.

#include "tools/screenshots/screenshot_registry.h"

#include "app/features/settings/services/print_settings.h"
#include "app/features/transactions/services/receipt_document.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProcess>

namespace {

using namespace velmora;
using docstore::Map;

// Fills a fixed bill, fits the page to it, writes the PDF into the screen's data folder, turns it
// into a PNG and puts that on a label. Only the printer type differs between the two screens.
QWidget* receiptShot(screenshots::ScreenshotContext& ctx, PosPrinterType type) {
    ReceiptInputs inputs;
    FoodBillPdfData& d = inputs.data;
    d.table = QStringLiteral("Table 4");
    d.customerName = QStringLiteral("Asha Rao");
    // The amounts agree with one another: 2 × 260 + 4 × 45 + 299 + 2 × 70 = 1139. Each tax is 2.5
    // % of that, 28.475, entered as 28, and 1139 + 28 + 28 - 95 = 1100, paid as 600 in cash and
    // 500 online. Change one and the others must follow. The long name tests wrapping.
    d.items = {Map{{"name", "Paneer Butter Masala"}, {"qty", 2}, {"price", 260}},
               Map{{"name", "Garlic Naan"}, {"qty", 4}, {"price", 45}},
               Map{{"name", "Veg Dum Biryani with Raita, Salan and a Crisp Papad on the Side"},
                   {"qty", 1},
                   {"price", 299}},
               Map{{"name", "Sweet Lassi"}, {"qty", 2}, {"price", 70}}};
    d.subtotal = 1139;
    d.cgstPercentage = 2.5;
    d.sgstPercentage = 2.5;
    d.cgstAmount = 28;
    d.sgstAmount = 28;
    d.discount = 95;
    d.total = 1100;
    d.cashAmount = 600;
    d.onlineAmount = 500;
    d.billId = QStringLiteral("BILL-20260309-0042");
    d.createdAt = QDateTime(QDate(2026, 3, 9), QTime(20, 41));
    inputs.printerType = type;
    inputs.includeLogos = true;
    inputs.page = PrintSettings::receiptPageFormat(type, true, false, true, true, true,
                                                   static_cast<int>(d.items.size()));
    inputs.header.restaurantName = QStringLiteral("Spice Route");
    inputs.header.address = QStringLiteral("12 MG Road, Camp, Pune 411001");
    inputs.header.phonesLine = QStringLiteral("+919876543210, +919812345678");
    const QString images = QStringLiteral(VELMORA_SOURCE_DIR "/assets/images/");
    inputs.header.headerLogo = QImage(images + QStringLiteral("restaurant_bill_logo.png"));
    inputs.header.productLogo = QImage(images + QStringLiteral("logo.png"));
    // Uses the bill's own time instead of the clock, so repeated runs give the same receipt.
    inputs.now = d.createdAt.value();
    // Comes after all the data, header and logos are set, because the page is fitted to them, and
    // before buildPdf, which uses the result.
    ReceiptDocument::fitPageToContent(inputs);

    const QString pdf = QDir(ctx.dataDir()).filePath(QStringLiteral("receipt.pdf"));
    QFile file(pdf);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(ReceiptDocument::buildPdf(inputs));
        // Closed before pdftoppm starts, so the other process reads the whole document.
        file.close();
    }
    const QString prefix = QDir(ctx.dataDir()).filePath(QStringLiteral("page"));
    // Blocks until the tool exits. With -singlefile the output is the prefix plus .png, without a
    // page number, which is the name loaded below. At 160 dpi a width of 80 mm is about 504 pixels
    // and 58 mm about 365, so both fit their windows.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("160"),
                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix});
    auto* label = new QLabel();
    label->setObjectName(QStringLiteral("receiptPage"));
    label->setStyleSheet(QStringLiteral("background: #d9d9d9;"));
    label->setAlignment(Qt::AlignCenter);
    const QPixmap page(prefix + QStringLiteral(".png"));
    // A null pixmap covers every earlier failure, such as a missing pdftoppm or an unwritten PDF,
    // and the picture then says so.
    if (page.isNull()) {
        label->setText(QStringLiteral("pdftoppm could not render the receipt"));
    } else {
        label->setPixmap(page);
    }
    return label;
}

} // namespace

VELMORA_SCREENSHOT("receipt_80mm", 620, 1620, [](screenshots::ScreenshotContext& ctx) {
    return receiptShot(ctx, PosPrinterType::rugtek80);
});

VELMORA_SCREENSHOT("receipt_58mm", 460, 1620, [](screenshots::ScreenshotContext& ctx) {
    return receiptShot(ctx, PosPrinterType::narrow58);
});
