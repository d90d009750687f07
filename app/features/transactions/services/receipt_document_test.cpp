/*
 * Checks the naming helpers and logo boxes by value, and the built PDFs by reading them back as
 * text with pdftotext or as pixels with pdftoppm. bill and inputsFor supply a small bill with
 * fixed header and clock, which the tests then vary. pdfText and renderedPage go through a
 * temporary folder and return an empty result when their tool is missing, which the tests turn
 * into a skip. The PDF tests also need the bundled font, since building a receipt throws without
 * it.
 */
#include "app/features/transactions/services/receipt_document.h"

#include "platform/testing/test_support.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;

FoodBillPdfData bill() {
    FoodBillPdfData d;
    d.table = QStringLiteral("Table 2");
    // The items cover the loose inputs: a fractional quantity, a missing name and a price held as
    // text.
    d.items = {Map{{"name", "Butter Naan"}, {"qty", 2.7}, {"price", 40}},
               Map{{"qty", 1}, {"price", "12.5"}}};
    // Deliberately not tied to the rows, which print 80.00 + 12.50 = 92.50; the receipt shows the
    // given figure.
    d.subtotal = 105;
    d.total = 105;
    d.billId = QStringLiteral("BILL-20260309-0007");
    return d;
}

// The text of a PDF as pdftotext reads it; empty when the tool is missing.
QString pdfText(const QByteArray& pdf) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        return {};
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    // Closing writes the buffered bytes out, so the tool started next finds the whole file.
    file.close();
    QProcess process;
    // The layout option keeps the cells of one printed row on one text line, which the row
    // patterns in the tests rely on; the final "-" sends the text to standard output.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

ReceiptInputs inputsFor(const FoodBillPdfData& data,
                        PosPrinterType type = PosPrinterType::rugtek80) {
    ReceiptInputs inputs;
    inputs.data = data;
    inputs.printerType = type;
    // The page height is an estimate from the blocks the bill has and its item count, so data has
    // to be complete before this call; later changes to it wouldn't alter the page.
    inputs.page = PrintSettings::receiptPageFormat(
        type, data.discount > 0, data.extra > 0, data.cashAmount > 0 || data.onlineAmount > 0,
        data.cgstAmount > 0 || data.sgstAmount > 0, false, static_cast<int>(data.items.size()));
    inputs.header.restaurantName = QStringLiteral("Spice Route");
    inputs.header.address = QStringLiteral("12 MG Road, Pune");
    inputs.header.phonesLine = QStringLiteral("+919876543210");
    // Printed as 12/03/2026 and 09:05 PM whenever the bill has no createdAt of its own.
    inputs.now = QDateTime(QDate(2026, 3, 12), QTime(21, 5));
    return inputs;
}

TEST(ReceiptDocumentTest, FileNamesInvoiceNumbersAndLabelLines) {
    FoodBillPdfData d;
    d.table = QStringLiteral("Table 4");
    d.billId = QStringLiteral("N");
    // With no customer name the table takes its place in the file name.
    EXPECT_EQ(ReceiptDocument::buildReceiptPdfFileName(d), "Table 4 - N.pdf");
    EXPECT_EQ(d.receiptCustomerLabelLine(), "Table: Table 4");
    d.customerName = QStringLiteral("Sam / Co: 2");
    d.billId = QStringLiteral("X");
    // The slash and the colon each become "_", while the label line below keeps the name as typed.
    EXPECT_EQ(ReceiptDocument::buildReceiptPdfFileName(d), "Sam _ Co_ 2 - X.pdf");
    EXPECT_EQ(d.receiptCustomerLabelLine(), "Customer Name: Sam / Co: 2");
    FoodBillPdfData empty;
    EXPECT_EQ(ReceiptDocument::buildReceiptPdfFileName(empty), "receipt.pdf");
    FoodBillPdfData takeAway;
    takeAway.table = QStringLiteral("Take Away 3");
    // A take-away table is labelled as a customer, unlike "Table 4" above.
    EXPECT_EQ(takeAway.receiptCustomerLabelLine(), "Customer Name: Take Away 3");

    const QDateTime now(QDate(2026, 3, 9), QTime(7, 4));
    EXPECT_EQ(ReceiptDocument::formatInvoiceNumber(QStringLiteral("BILL-20260309-0001"), now),
              "BILL-20260309-0001");
    EXPECT_EQ(ReceiptDocument::formatInvoiceNumber(QStringLiteral("abc123xy"), now), "23XY");
    // Fewer than four characters are kept whole and only put in upper case.
    EXPECT_EQ(ReceiptDocument::formatInvoiceNumber(QStringLiteral("ab"), now), "AB");
    EXPECT_EQ(ReceiptDocument::formatInvoiceNumber(std::nullopt, now), "0704");
    EXPECT_EQ(ReceiptDocument::formatMoney(-125), "125.00");
}

TEST(ReceiptDocumentTest, HeaderLogoBoxes) {
    const QSizeF wide = ReceiptDocument::headerLogoBox({600, 200}, false);
    // The ratio is 3, so the logo gets the full 68 mm, 192.76 points, and a third of that in
    // height.
    EXPECT_NEAR(wide.width(), 192.76, 0.01);
    EXPECT_NEAR(wide.height(), 64.25, 0.01);
    // Half the reference width would be 96.38, so the limit of 78 decides.
    EXPECT_EQ(ReceiptDocument::headerLogoBox({300, 300}, false), QSizeF(78, 78));
    const QSizeF tall = ReceiptDocument::headerLogoBox({100, 300}, false);
    // At 96.38 wide it would be about 289 high; cutting the height to 84 leaves a width of 84 / 3
    // = 28.
    EXPECT_NEAR(tall.width(), 28, 0.01);
    EXPECT_NEAR(tall.height(), 84, 0.01);
    // A zero width has no ratio, so the fixed fallback box is returned.
    EXPECT_EQ(ReceiptDocument::headerLogoBox({0, 10}, true).height(), 60);
}

TEST(ReceiptDocumentTest, PdfOfExactPageSizeWithTheBlocksTheBillHas) {
    // A plain bill: only the Subtotal row, no payment block.
    const QByteArray plain = ReceiptDocument::buildPdf(inputsFor(bill()));
    ASSERT_TRUE(plain.startsWith("%PDF"));
    const auto format = inputsFor(bill()).page;
    // The page size is read straight from the PDF's bytes, so this part runs without any outside
    // tool.
    static const QRegularExpression mediaBox(
        QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const QRegularExpressionMatch box = mediaBox.match(QString::fromLatin1(plain));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_NEAR(box.captured(1).toDouble(), format.width, 0.5);
    EXPECT_NEAR(box.captured(2).toDouble(), format.height, 0.5);

    const QString text = pdfText(plain);
    // Placed after the size checks so that those still count where the tool is missing.
    if (text.isEmpty()) {
        GTEST_SKIP() << "pdftotext is not installed";
    }
    EXPECT_TRUE(text.contains("Spice Route"));
    EXPECT_TRUE(text.contains("Table: Table 2"));
    EXPECT_TRUE(text.contains("Bill ID: BILL-20260309-0007"));
    // This bill has no createdAt, so the date and time come from inputs.now.
    EXPECT_TRUE(text.contains("Date 12/03/2026"));
    EXPECT_TRUE(text.contains("09:05 PM"));
    EXPECT_TRUE(text.contains("Subtotal"));
    EXPECT_FALSE(text.contains("CGST"));
    EXPECT_FALSE(text.contains("Cash"));
    // qty 2.7 prints 2 and its amount as price x 2; a missing name "-", a text price parsed.
    EXPECT_TRUE(text.contains(QRegularExpression("Butter Naan\\s+2\\s+40\\.00\\s+80\\.00")));
    EXPECT_TRUE(text.contains(QRegularExpression("-\\s+1\\s+12\\.50\\s+12\\.50")));

    FoodBillPdfData full = bill();
    full.cgstPercentage = 2.5;
    full.cgstAmount = 3;
    full.sgstPercentage = 2.5;
    // A rate with a zero amount: the SGST row must stay out although the rate is set.
    full.sgstAmount = 0;
    full.discount = 50;
    full.extra = 7;
    full.cashAmount = 65;
    // A reprint shows the bill's own date and time.
    full.createdAt = QDateTime(QDate(2026, 3, 9), QTime(13, 30));
    const QString fullText = pdfText(ReceiptDocument::buildPdf(inputsFor(full)));
    EXPECT_TRUE(fullText.contains("CGST @ 2.5%"));
    EXPECT_FALSE(fullText.contains("SGST"));
    // The minus stands before the currency sign, and the discount given as a positive 50 prints as
    // a deduction.
    EXPECT_TRUE(fullText.contains(QString::fromUtf8("-\u20B950.00")));
    EXPECT_TRUE(fullText.contains(QString::fromUtf8("\u20B97.00")));
    EXPECT_TRUE(fullText.contains("Cash"));
    EXPECT_FALSE(fullText.contains("Online"));
    EXPECT_TRUE(fullText.contains("Date 09/03/2026"));
    EXPECT_TRUE(fullText.contains("01:30 PM"));
    // The build time must not show up anywhere once the bill has its own date.
    EXPECT_FALSE(fullText.contains("12/03/2026"));
}

// The page of a PDF rendered by pdftoppm (grey, 72 dpi: one pixel per point); null when the tool
// is missing.
QImage renderedPage(const QByteArray& pdf) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        return {};
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    QProcess process;
    // The single-file option makes the tool write page.png without a page number in the name,
    // which is the name loaded below.
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                   QStringLiteral("-png"), QStringLiteral("-singlefile"), path,
                   dir.filePath(QStringLiteral("page"))});
    process.waitForFinished(20000);
    // If the tool wrote nothing, this is a null image, the same result as for a missing tool. The
    // pixels are loaded before the folder is removed on return.
    return QImage(dir.filePath(QStringLiteral("page.png")));
}

// The last row of the page with ink on it.
int lastInkedRow(const QImage& page) {
    // Searches upwards from the bottom, so the first dark pixel found is on the lowest inked row.
    for (int y = page.height() - 1; y >= 0; --y) {
        for (int x = 0; x < page.width(); ++x) {
            // Greys of 200 and above count as blank, so faint edge smoothing isn't taken for ink.
            if (qGray(page.pixel(x, y)) < 200) {
                return y;
            }
        }
    }
    // Also the result for a null image, whose height is 0.
    return -1;
}

// The roll is cut below the last line: what is left blank under it is the bottom margin and a
// little room, on both rolls, for a bill of six lines with tax, discount and payment.
TEST(ReceiptDocumentTest, ThePageEndsWithTheReceipt) {
    FoodBillPdfData six = bill();
    six.items.clear();
    for (int i = 1; i <= 6; ++i) {
        six.items.append(
            Map{{"name", QStringLiteral("Item %1").arg(i)}, {"qty", 1}, {"price", 50}});
    }
    // The figures agree with each other: 6 x 50 = 300, and 300 + 8 + 8 - 10 = 306, all paid in
    // cash.
    six.subtotal = 300;
    six.cgstPercentage = 2.5;
    six.cgstAmount = 8;
    six.sgstPercentage = 2.5;
    six.sgstAmount = 8;
    six.discount = 10;
    six.total = 306;
    six.cashAmount = 306;
    const double mm = ReceiptPageFormat::kPointsPerMm;
    for (const PosPrinterType type : {PosPrinterType::rugtek80, PosPrinterType::narrow58}) {
        ReceiptInputs inputs = inputsFor(six, type);
        // Kept before fitting, because fitPageToContent overwrites the height.
        const double estimate = inputs.page.height;
        ReceiptDocument::fitPageToContent(inputs);
        EXPECT_LT(inputs.page.height, estimate) << static_cast<int>(type);
        const QImage page = renderedPage(ReceiptDocument::buildPdf(inputs));
        if (page.isNull()) {
            GTEST_SKIP() << "pdftoppm is not installed";
        }
        // The rendered page has whole pixels, so it can differ from the fractional height by about
        // one.
        EXPECT_NEAR(page.height(), inputs.page.height, 1.5);
        const int last = lastInkedRow(page);
        // Stops at a blank page, where the result would be -1 and the distance below would mean
        // nothing.
        ASSERT_GT(last, 0);
        // Rows count from 0: on a page 400 high with its last ink on row 385, 14 rows are blank.
        const double blankBelow = page.height() - 1 - last;
        EXPECT_GE(blankBelow, inputs.page.marginBottom - 1) << static_cast<int>(type);
        // Allows for the 2 mm that fitting adds and for the empty part of the last line's height
        // beneath its letters.
        EXPECT_LE(blankBelow, inputs.page.marginBottom + 4 * mm) << static_cast<int>(type);
        // "Velmora", the last line, is on the page.
        EXPECT_TRUE(pdfText(ReceiptDocument::buildPdf(inputs)).contains("Velmora"));
    }
}

TEST(ReceiptDocumentTest, LongNamesWrapToAtMostThreeLinesOnBothRolls) {
    FoodBillPdfData d = bill();
    // Far longer than three lines of the item column hold on either roll, so the end of the name
    // has to be dropped.
    d.items = {Map{{"name", "Paneer Tikka Masala with Extra Butter and Garlic Naan and Salad and "
                            "Raita and a Sweet Lassi on the Side for Two"},
                   {"qty", 1},
                   {"price", 420}}};
    for (PosPrinterType type : {PosPrinterType::narrow58, PosPrinterType::generic80}) {
        const QString text = pdfText(ReceiptDocument::buildPdf(inputsFor(d, type)));
        if (text.isEmpty()) {
            GTEST_SKIP() << "pdftotext is not installed";
        }
        EXPECT_TRUE(text.contains("Paneer"));
        // These words end the name, so they would show only if a further line had been drawn.
        EXPECT_FALSE(text.contains("for Two")) << "wrapped past three lines";
        // The number cells still print beside a name that was cut.
        EXPECT_TRUE(text.contains("420.00"));
    }
}

} // namespace
} // namespace velmora
