/*
 * Renders reports to PDF bytes and reads the text back with poppler's command-line tools, so the
 * checks concern what a reader sees on the pages. stockReport builds the input, popplerOutput
 * passes the PDF to a tool through a temporary file, and pageTexts cuts the text into pages. The
 * restaurant's name reaches the PDF through the service registry, shared by the whole process, so
 * the fixture empties it before and after each test. The print test compares results and page
 * geometry recorded by a fake printer backend.
 */
#include "app/features/inventory_reports/services/inventory_report_pdf_service.h"

#include "app/core/services/restaurant_print_profile_service.h"
#include "platform/printing/testing/fake_printer_backend.h"
#include "platform/testing/test_support.h"
#include "platform/ui/service_registry.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;
using Report = InventoryReportPdfService::Report;

// What a poppler tool prints for the PDF (page by page for pdftotext); empty when missing.
QString popplerOutput(const QString& tool, const QByteArray& pdf, QStringList arguments) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        return {};
    }
    // The directory and the PDF in it are deleted when this function returns, so the tool has to
    // be done reading by then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        return {};
    }
    // Closing writes out what QFile still buffers; otherwise the tool could read a cut-off PDF.
    file.close();
    arguments << path;
    // Without "-" as the output name, pdftotext writes a text file beside the PDF and prints
    // nothing. The dash has to follow the input path; pdfinfo prints to standard output by itself.
    if (tool == QStringLiteral("pdftotext")) {
        arguments << QStringLiteral("-");
    }
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool haveTools() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// The pages' texts (pdftotext ends each page with a form feed).
QStringList pageTexts(const QByteArray& pdf) {
    // With -layout the cells of one table row stay side by side on a line, as on the page.
    QStringList pages =
        popplerOutput(QStringLiteral("pdftotext"), pdf, {QStringLiteral("-layout")}).split(u'\f');
    // Three pages give "a\fb\fc\f", which splits into four pieces with the last one empty.
    // Dropping it makes the list's size equal the page count. Empty output ends as an empty list
    // in the same way.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

Report stockReport(int rows) {
    Report report;
    report.title = QStringLiteral("Current Stock Report");
    report.headers = {"Item Name", "Category", "Opening", "Stock In", "Current", "Status"};
    report.range = ExportDateRange{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                   QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 999))};
    for (int i = 1; i <= rows; ++i) {
        // The number is padded to three digits, "Item 001" to "Item 120", so the pattern "Item
        // \d{3}" matches once per row and matches neither "Item Name" nor "Total Items: 120".
        report.rows.append({QStringLiteral("Item %1").arg(i, 3, 10, QChar(u'0')),
                            QStringLiteral("Starters"), QStringLiteral("3"), QStringLiteral("5"),
                            QStringLiteral("8"), QStringLiteral("In Stock")});
    }
    return report;
}

class InventoryReportPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Registry::resetForTesting();
        if (!haveTools()) {
            // A skip in SetUp keeps the test body from running, while TearDown still runs.
            GTEST_SKIP() << "poppler-utils is not installed";
        }
    }
    void TearDown() override { ui::Registry::resetForTesting(); }
};

TEST_F(InventoryReportPdfTest, ALongTableFlowsOntoFurtherLandscapePages) {
    Report report = stockReport(120);
    report.filters = {{QStringLiteral("Category"), QStringLiteral("Starters")},
                      {QStringLiteral("Status"), QStringLiteral("In Stock")}};
    report.summaryLines = {QStringLiteral("Total Items: 120")};
    const QByteArray pdf = runTask(InventoryReportPdfService::buildReportPdf(report));

    const QString info = popplerOutput(QStringLiteral("pdfinfo"), pdf, {});
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Page size:\\s+842 x 595 pts \\(A4\\)"))))
        << info.toStdString();
    const QStringList pages = pageTexts(pdf);
    // An assertion that ends the test here, because first() and last() below need a list that is
    // not empty. Three pages also mean at least one page between the first and the last.
    ASSERT_GE(pages.size(), 3);
    // Both tools have to agree on the page count; the \b stops 3 from matching 30.
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages.size()))));

    const QString& first = pages.first();
    EXPECT_TRUE(first.contains(QStringLiteral("Velmora")));
    EXPECT_TRUE(first.contains(QStringLiteral("Current Stock Report")));
    EXPECT_TRUE(first.contains(QStringLiteral("Date Range: 01 Mar 2024 - 07 Mar 2024")));
    EXPECT_TRUE(first.contains(QStringLiteral("Category: Starters")));
    EXPECT_TRUE(first.contains(QStringLiteral("Status: In Stock")));
    EXPECT_TRUE(first.contains(QStringLiteral("Item 001")));
    // The restaurant header only on the first page; the column titles on every one.
    int rowsSeen = 0;
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].contains(QStringLiteral("Velmora")), p == 0) << "page " << p + 1;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Item Name"))) << "page " << p + 1;
        rowsSeen += int(pages[p].count(QRegularExpression(QStringLiteral("Item \\d{3}"))));
    }
    EXPECT_EQ(rowsSeen, 120); // no row lost or doubled at a page break
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Item 120")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Total Items: 120")));
}

// Builds the same report under three registry states in turn: no profile service, a service
// without a name, and one loaded with a name.
TEST_F(InventoryReportPdfTest, HeaderNamesTheRestaurantAndLeavesOutWhatIsNotGiven) {
    Report report = stockReport(2);
    report.title = QStringLiteral("Low Stock Report");
    report.range.reset();
    QString text =
        pageTexts(runTask(InventoryReportPdfService::buildReportPdf(report))).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Velmora")));
    EXPECT_TRUE(text.contains(QStringLiteral("Low Stock Report")));
    EXPECT_FALSE(text.contains(QStringLiteral("Date Range")));
    // None of the title, column names and cells of this report holds a colon, so a single one
    // would come from a label such as "Category: Starters".
    EXPECT_FALSE(text.contains(u':')); // no filter or summary lines

    // A profile with an empty name still reads "Velmora"; a named one reads its name.
    ui::Registry::put<RestaurantPrintProfileService>(
        std::make_unique<RestaurantPrintProfileService>());
    text = pageTexts(runTask(InventoryReportPdfService::buildReportPdf(report))).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Velmora")));
    Restaurant restaurant;
    restaurant.name = QStringLiteral("Spice Route");
    runTask(ui::Registry::find<RestaurantPrintProfileService>().loadFromRestaurant(restaurant));
    text = pageTexts(runTask(InventoryReportPdfService::buildReportPdf(report))).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("Spice Route")));
    // The restaurant's name has to replace the default, not stand next to it.
    EXPECT_FALSE(text.contains(QStringLiteral("Velmora")));
}

TEST_F(InventoryReportPdfTest, PrintingGoesThroughTheDialogOnTheReportPage) {
    printing::testing::FakePrinterBackend printers;
    for (const printing::DialogPrintResult result :
         {printing::DialogPrintResult::cancelled, printing::DialogPrintResult::failed,
          printing::DialogPrintResult::printed}) {
        printers.dialogResult = result;
        EXPECT_EQ(runTask(InventoryReportPdfService::printReport(stockReport(3))), result);
    }
    // One backend serves all three rounds, so its calls add up: one dialog per print and nothing
    // else.
    EXPECT_EQ(printers.calls, (QStringList{"dialog", "dialog", "dialog"}));
    EXPECT_EQ(printers.lastJobName, QStringLiteral("Current Stock Report"));
    // In points, at 72 to the inch: 297 mm is 841.89, 210 mm is 595.28 and the 20 mm margin is
    // 56.69.
    EXPECT_NEAR(printers.lastPage.size.width(), 841.89, 0.01);
    EXPECT_NEAR(printers.lastPage.size.height(), 595.28, 0.01);
    EXPECT_NEAR(printers.lastPage.marginLeft, 56.69, 0.01);
}

} // namespace
} // namespace velmora
