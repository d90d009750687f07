/*
 * Tests the exports from stored documents to the bytes on disk, along with the controllers and the
 * page that start them. A test seeds bills or expenses through env, runs a coroutine to its end
 * with runTask, and reads back the file that the replaced save dialog placed in a temporary
 * folder. The clock stands at 17 June 2024, so the default range of a controller matches june()
 * and the file names are known in advance. Controller tests collect their notices in a vector.
 */
#include "app/features/export/services/export_excel_service.h"

#include "app/core/testing/core_test_environment.h"
#include "app/core/testing/workbook_reader.h"
#include "app/features/export/controllers/export_controller.h"
#include "app/features/export/controllers/item_sales_report_controller.h"
#include "app/features/export/views/item_sales_report_page.h"
#include "platform/common/testing/manual_clock.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Array;
using docstore::Map;
using docstore::Timestamp;
using testing::WorkbookCell;
using testing::WorkbookSheet;

// Gives each test its own store, folder and clock, with helpers to seed documents and to read a
// saved workbook. The read helpers report a mismatch and carry on, so one run can show several
// wrong cells.
class ExportServiceTest : public ::testing::Test {
protected:
    // Times fall on the half hour, so the default shows up in a sheet as 12:30 PM.
    QDateTime at(int day, int hour = 12) const {
        return QDateTime(QDate(2024, 6, day), QTime(hour, 30));
    }
    // The day decides whether the bill is exported: 1 to 17 lie within june(), 18 does not.
    void addBill(const QString& id, const Map& fields, int day) {
        Map data = fields;
        data.insert(QStringLiteral("createdAt"), Timestamp::fromDateTime(at(day)));
        env.setDoc(QStringLiteral("restaurants/default/transactions/") + id, data);
    }
    // Expenses go to a collection of their own, so bills seeded in the same test do not affect an
    // expense export.
    void addExpense(const QString& id, const Map& fields, int day) {
        Map data = fields;
        data.insert(QStringLiteral("createdAt"), Timestamp::fromDateTime(at(day)));
        env.setDoc(QStringLiteral("restaurants/default/expenses/") + id, data);
    }
    // Equal to the range a new ExportRangeFields holds under the fixture's clock, so direct
    // service calls and controller calls suggest the same file names.
    ExportDateRange june() const {
        return {QDateTime(QDate(2024, 6, 1), QTime(0, 0)),
                QDateTime(QDate(2024, 6, 17), QTime(23, 59, 59, 999))};
    }
    // Saves into the temporary folder under the suggested name; the file manager always opens.
    ExportDesktop desktop(bool revealWorks = true) {
        ExportDesktop d;
        // Records the suggested name before answering, so an offeredName that is still empty shows
        // that no dialog was asked for. The lambda refers to this fixture and must not outlive it.
        d.saveDialog = [this](const QString& name, const ExportFileType&) {
            offeredName = name;
            return std::optional<QString>(dir.filePath(name));
        };
        // The flag is captured by value because the lambda runs after this function has returned;
        // false stands for a file that was saved but could not be shown.
        d.reveal = [revealWorks](const QString&) { return revealWorks; };
        return d;
    }
    WorkbookSheet readBack(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const auto sheets = testing::readWorkbook(file.readAll());
        EXPECT_TRUE(sheets && sheets->size() == 1) << path.toStdString();
        // Falls back to an empty sheet after a failed read, so the test goes on to report
        // mismatches instead of dereferencing nothing.
        return sheets && !sheets->isEmpty() ? sheets->first() : WorkbookSheet();
    }
    // Rows counted from 1, as the spreadsheet shows them.
    QString text(const WorkbookSheet& sheet, int row, int column) {
        // Only the row is shifted by one; columns are counted from 0, so row 2, column 0 is the
        // first cell below the header. Rejecting numbers and formulas here makes each text
        // comparison check the cell's kind as well.
        const WorkbookCell cell = sheet.cell(row - 1, column);
        EXPECT_NE(cell.kind, WorkbookCell::Kind::number) << row << ":" << column;
        EXPECT_NE(cell.kind, WorkbookCell::Kind::formula) << row << ":" << column;
        return cell.text;
    }
    double number(const WorkbookSheet& sheet, int row, int column) {
        // Checks the kind too, so an amount written as text fails even if it looks right.
        const WorkbookCell cell = sheet.cell(row - 1, column);
        EXPECT_EQ(cell.kind, WorkbookCell::Kind::number) << row << ":" << column;
        return cell.number;
    }
    bool blankRow(const WorkbookSheet& sheet, int row) {
        // The size is tested first, so a sheet that ends too early gives false instead of an
        // access past its end.
        return row - 1 < sheet.rows.size() && sheet.rows.at(row - 1).isEmpty();
    }

    // Declared ahead of env, so it is constructed before the environment and destroyed after it.
    testing::ManualClock clock{QDateTime(QDate(2024, 6, 17), QTime(18, 0))};
    testing::CoreTestEnvironment env;
    QTemporaryDir dir;
    QString offeredName;
};

TEST_F(ExportServiceTest, BillWorkbookReadsBackWithItsTotalRowAfterOneBlankRow) {
    // Mixes the shapes a stored bill can have: a fractional total, amounts held as text, a line
    // with empty remarks, and an element that is not a line at all.
    addBill(
        "b1",
        {{"table", "Table 4"},
         {"items",
          Array{Map{{"name", "Masala Dosa"}, {"qty", 2}, {"price", 120}, {"remarks", "no onion"}},
                QStringLiteral("not a line"),
                Map{{"name", "Filter Coffee"}, {"qty", 1}, {"price", 40}, {"remarks", ""}}}},
         {"subtotal", 280},
         {"tax", 14},
         {"discount", 0},
         {"total", 99.5},
         {"cashAmount", "250"},
         {"onlineAmount", "12.5"}},
        3);
    // This bill and the next leave out items and several amounts, which must export as empty text
    // and count as 0 in the sums.
    addBill("b2", {{"table", "Takeaway 1"}, {"total", 50}, {"cashAmount", 50}}, 5);
    addBill("b3", {{"total", 10}, {"onlineAmount", 10}}, 16);
    // One day past the end of the range; if it were included, its 1000 would show in the total and
    // in the row count.
    addBill("outside", {{"total", 1000}}, 18);

    const ExportDelivery delivery =
        velmora::testing::runTask(ExportExcelService::exportTransactions(june(), desktop()));
    EXPECT_EQ(offeredName, QStringLiteral("transactions_20240601_20240617.xlsx"));
    EXPECT_TRUE(delivery.warning.isEmpty());
    const WorkbookSheet sheet = readBack(delivery.path);
    EXPECT_EQ(sheet.name, QStringLiteral("Transactions"));
    const QStringList header = {"Date & Time", "Table", "Items", "Subtotal", "Tax",
                                "Discount",    "Total", "Cash",  "Online"};
    for (int c = 0; c < header.size(); ++c) {
        EXPECT_EQ(text(sheet, 1, c), header[c]);
    }
    EXPECT_EQ(text(sheet, 2, 0), QStringLiteral("03 Jun 2024, 12:30 PM"));
    EXPECT_EQ(text(sheet, 2, 1), QStringLiteral("Table 4"));
    EXPECT_EQ(text(sheet, 2, 2), QString::fromUtf8("2x Masala Dosa @ ₹120 (no onion); "
                                                   "1x Filter Coffee @ ₹40"));
    EXPECT_EQ(number(sheet, 2, 3), 280);
    EXPECT_EQ(number(sheet, 2, 6), 100); // 99.5, halves away from zero
    EXPECT_EQ(number(sheet, 2, 7), 250); // the text 250
    EXPECT_EQ(number(sheet, 2, 8), 13);  // the text 12.5 read as the number it holds
    // Rows follow the bill dates: 3 June is row 2, 5 June row 3 and 16 June row 4.
    EXPECT_EQ(text(sheet, 3, 1), QStringLiteral("Takeaway 1"));
    EXPECT_EQ(text(sheet, 4, 2), QString()); // no lines
    // Row 5 stays blank; the TOTAL row follows it.
    EXPECT_TRUE(blankRow(sheet, 5));
    // A header, three bills, the blank row and TOTAL make six, so nothing may follow the total.
    EXPECT_EQ(sheet.rows.size(), 6);
    EXPECT_EQ(text(sheet, 6, 0), QStringLiteral("TOTAL"));
    EXPECT_EQ(text(sheet, 6, 2), QStringLiteral("3 transaction(s)"));
    // The sums use the rounded cells: 100 + 50 + 10 = 160 in total, 250 + 50 = 300 in cash, and 13
    // + 10 = 23 online.
    EXPECT_EQ(number(sheet, 6, 6), 160);
    EXPECT_EQ(number(sheet, 6, 7), 300);
    EXPECT_EQ(number(sheet, 6, 8), 23);
}

TEST_F(ExportServiceTest, ExpenseWorkbookKeepsDecimalAmounts) {
    addExpense("e1",
               {{"title", "Vegetables"}, {"category", "Supplies"}, {"amount", 250.5}, {"note", ""}},
               4);
    // Has a title only, so amount, category and note are all missing; the export must accept that
    // rather than throw.
    addExpense("e2", {{"title", "=HYPERLINK(\"x\")"}}, 6);
    const ExportDelivery delivery =
        velmora::testing::runTask(ExportExcelService::exportExpenses(june(), desktop()));
    EXPECT_EQ(offeredName, QStringLiteral("expenses_20240601_20240617.xlsx"));
    const WorkbookSheet sheet = readBack(delivery.path);
    EXPECT_EQ(sheet.name, QStringLiteral("Expenses"));
    EXPECT_EQ(text(sheet, 1, 3), QStringLiteral("Amount"));
    EXPECT_EQ(text(sheet, 2, 1), QStringLiteral("Vegetables"));
    EXPECT_EQ(text(sheet, 2, 2), QStringLiteral("Supplies"));
    EXPECT_DOUBLE_EQ(number(sheet, 2, 3), 250.5);
    // A formula-like title stays text; a missing amount is 0.
    EXPECT_EQ(text(sheet, 3, 1), QStringLiteral("=HYPERLINK(\"x\")"));
    EXPECT_EQ(number(sheet, 3, 3), 0);
    EXPECT_TRUE(blankRow(sheet, 4));
    // A header, two expenses, the blank row and TOTAL.
    EXPECT_EQ(sheet.rows.size(), 5);
    EXPECT_EQ(text(sheet, 5, 0), QStringLiteral("TOTAL"));
    EXPECT_EQ(text(sheet, 5, 1), QStringLiteral("2 record(s)"));
    // The missing amount adds nothing, and the half is kept because expenses are not rounded.
    EXPECT_DOUBLE_EQ(number(sheet, 5, 3), 250.5);
}

TEST_F(ExportServiceTest, FailuresTheUserReads) {
    // Nothing in the range: no dialog opens.
    try {
        velmora::testing::runTask(ExportExcelService::exportTransactions(june(), desktop()));
        // Reached only if no exception was thrown; without it the test would pass when the export
        // wrongly succeeds.
        ADD_FAILURE() << "exported an empty range";
    } catch (const ExportException& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("No transactions found for 01-06-2024 to 17-06-2024."));
    }
    EXPECT_TRUE(offeredName.isEmpty());

    // The range is no longer empty, so the export gets as far as checkBill, which rejects items
    // held as text.
    addBill("b1", {{"total", 10}, {"items", QStringLiteral("Tea")}}, 3);
    EXPECT_THROW(
        velmora::testing::runTask(ExportExcelService::exportTransactions(june(), desktop())),
        AppError);

    addExpense("e1", {{"title", "Rent"}, {"amount", 100}}, 3);
    // Starts from the working desktop and replaces the dialog alone, so the missing path is the
    // only difference from a successful save.
    ExportDesktop cancelled = desktop();
    cancelled.saveDialog = [](const QString&, const ExportFileType&) {
        return std::optional<QString>();
    };
    try {
        velmora::testing::runTask(ExportExcelService::exportExpenses(june(), cancelled));
        ADD_FAILURE() << "a cancelled dialog saved";
    } catch (const ExportException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Export cancelled."));
    }
}

TEST_F(ExportServiceTest, ASavedExportWhoseRevealFailsIsReportedAsSaved) {
    addExpense("e1", {{"title", "Rent"}, {"amount", 100}}, 3);
    std::vector<Notice> notices;
    // The picker gives no date because this test exports with the default range and does not pick
    // one.
    ExportController controller(
        [](bool, QDateTime, QDate) -> QCoro::Task<std::optional<QDateTime>> {
            co_return std::nullopt;
        },
        [&notices](const Notice& n) { notices.push_back(n); }, desktop(false));
    velmora::testing::runTask(controller.exportExpenses());
    // Asserted rather than expected, since the lines below read the first element.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].success);
    EXPECT_EQ(notices[0].title, QStringLiteral("Export saved"));
    const QString path = dir.filePath(QStringLiteral("expenses_20240601_20240617.xlsx"));
    EXPECT_TRUE(notices[0].message.startsWith(QStringLiteral("Excel saved to:\n") + path));
    // The failed reveal shows only as a warning inside a successful notice, because the file
    // itself was written.
    EXPECT_TRUE(notices[0].message.contains(QStringLiteral("could not be shown")));
    EXPECT_TRUE(QFile::exists(path));
    // The controller must accept another export after this one.
    EXPECT_FALSE(controller.isBusy());
}

TEST_F(ExportServiceTest, ItemSalesSumTrimmedNamesAndSkipLinesThatDoNotCount) {
    // The quantities cover the rounding and the skipping: 1.5 counts as 2 and the text "2" as 2,
    // while 0, -1, 0.4, the word "two" and the line without a name must leave no row.
    addBill("b1",
            {{"items",
              Array{Map{{"name", "Tea "}, {"qty", 2}}, Map{{"name", "tea"}, {"qty", 1}},
                    Map{{"name", "cherry"}, {"qty", 1.5}}, Map{{"name", "Banana"}, {"qty", "2"}},
                    Map{{"name", "apple"}, {"qty", 2}}, Map{{"name", "Zero"}, {"qty", 0}},
                    Map{{"name", "Minus"}, {"qty", -1}}, Map{{"name", "Little"}, {"qty", 0.4}},
                    Map{{"name", "Words"}, {"qty", "two"}}, Map{{"qty", 3}}}}},
            3);
    // Adds to the "Tea " of the first bill, which shows that names are merged across bills after
    // trimming.
    addBill("b2", {{"items", Array{Map{{"name", "Tea"}, {"qty", 1}}}}}, 4);
    // Has no items, yet must count in the three transactions.
    addBill("b3", {}, 5);
    const ItemSalesReportData report =
        velmora::testing::runTask(ExportExcelService::loadItemSales(june()));
    // Tea is 2 + 1. The three items with 2 are ordered without regard to case; a plain comparison
    // would put "Banana" before "apple".
    const QList<ItemSalesRow> expected = {
        {"Tea", 3}, {"apple", 2}, {"Banana", 2}, {"cherry", 2}, {"tea", 1}};
    EXPECT_EQ(report.rows, expected);
    EXPECT_EQ(report.transactionCount, 3);
    // The rows add up to 3 + 2 + 2 + 2 + 1.
    EXPECT_EQ(report.totalQuantity, 10);
}

TEST_F(ExportServiceTest, ItemSalesCsvBytes) {
    ItemSalesReportData report;
    report.range = june();
    // The names bring out each escaping case: a comma, a double quote, and two first characters
    // that call for an apostrophe, next to one plain name.
    report.rows = {
        {"Masala Tea", 5}, {"Dosa, plain", 3}, {"6\" Pizza", 2}, {"=SUM(A1)", 1}, {"-Chaat", 1}};
    report.transactionCount = 4;
    // Filled in by hand as 5 + 3 + 2 + 1 + 1, because itemSalesCsv prints the stored totals
    // instead of adding up the rows.
    report.totalQuantity = 12;
    // Compared as whole bytes, so a changed line ending, a lost trailing comma or a comma on a
    // blank line fails the test.
    const QByteArray expected = "Item Sales Report,,\n"
                                "Date range,01-06-2024 to 17-06-2024,\n"
                                "Transactions,4,\n"
                                "\n"
                                "Item Name,Quantity Sold\n"
                                "Masala Tea,5\n"
                                "\"Dosa, plain\",3\n"
                                "\"6\"\" Pizza\",2\n"
                                "'=SUM(A1),1\n"
                                "'-Chaat,1\n"
                                "\n"
                                "TOTAL,12\n";
    EXPECT_EQ(ExportExcelService::itemSalesCsv(report), expected);
    // Letters beyond ASCII reach the file as UTF-8, without a byte-order mark.
    report.rows = {{QString::fromUtf8("पनीर"), 1}};
    // These three bytes are the UTF-8 form of the name's first letter.
    EXPECT_TRUE(ExportExcelService::itemSalesCsv(report).contains("\xE0\xA4\xAA"));
    EXPECT_TRUE(ExportExcelService::itemSalesCsv(report).startsWith("Item Sales Report"));
}

TEST_F(ExportServiceTest, ItemSalesScreenDropsItsReportWhenADateChanges) {
    addBill("b1",
            {{"items",
              Array{Map{{"name", "Masala Tea"}, {"qty", 2}},
                    Map{{"name", "Tea Biscuit"}, {"qty", 1}}, Map{{"name", "Dosa"}, {"qty", 4}}}}},
            3);
    std::vector<Notice> notices;
    ItemSalesReportController controller(
        [](bool, QDateTime, QDate day) -> QCoro::Task<std::optional<QDateTime>> {
            // Answers with the earliest day offered. When To is picked that is From's date, so To
            // moves from 17 June to the end of 1 June.
            co_return QDateTime(day, QTime(23, 59, 59, 999));
        },
        [&notices](const Notice& n) { notices.push_back(n); }, desktop());
    velmora::testing::runTask(controller.generateReport());
    ASSERT_TRUE(controller.report().has_value());
    // 2 + 1 + 4 gives the 7.
    EXPECT_EQ(controller.summaryText(),
              QString::fromUtf8("3 items · 7 total qty · 1 transactions"));
    controller.setSearchText(QStringLiteral("  TEA "));
    // Dosa does not match. Masala Tea leads the two that do, as the filter keeps the report's
    // order of largest quantity first.
    ASSERT_EQ(controller.filteredRows().size(), 2);
    EXPECT_EQ(controller.filteredRows()[0].name, QStringLiteral("Masala Tea"));
    // The export still writes every row.
    velmora::testing::runTask(controller.exportCsv());
    // A successful generateReport sends no notice, so the single one here comes from the export.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].success) << notices[0].message.toStdString();
    QFile file(dir.filePath(QStringLiteral("item_sales_20240601_20240617.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Dosa is hidden by the search at this point, so finding it proves that the CSV is built from
    // the whole report.
    EXPECT_TRUE(file.readAll().contains("Dosa,4\n"));

    velmora::testing::runTask(controller.pickDate(false));
    EXPECT_FALSE(controller.report().has_value());
}

TEST_F(ExportServiceTest, ItemSalesPageHidesItsExportWhenADateChanges) {
    addBill("b1", {{"items", Array{Map{{"name", "Masala Tea"}, {"qty", 2}}}}}, 3);
    ItemSalesReportPage page(
        [](bool, QDateTime, QDate day) -> QCoro::Task<std::optional<QDateTime>> {
            co_return QDateTime(day, QTime(23, 59, 59, 999));
        },
        desktop());
    page.resize(800, 700);
    // Qt reports a child as visible only when its window is shown, so without this the checks for
    // a visible bar could not succeed.
    page.show();
    auto* bottomBar = page.findChild<QWidget*>(QStringLiteral("bottomBar"));
    auto* barExport = page.findChild<QWidget*>(QStringLiteral("barExport"));
    EXPECT_FALSE(bottomBar->isVisible());
    page.findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
    // The click starts the load without a task to await, so the test waits until the report has
    // arrived.
    ASSERT_TRUE(
        velmora::testing::waitUntil([&] { return page.controller().report().has_value(); }));
    EXPECT_TRUE(bottomBar->isVisible());
    EXPECT_TRUE(barExport->isVisible());
    auto* search = page.findChild<QLineEdit*>(QStringLiteral("searchField"));
    search->setText(QStringLiteral("coffee"));
    // No row matches, and the page must show the search text as it was typed.
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("noRowsText"))->text(),
              QStringLiteral("No items match \"coffee\""));
    // Goes through the controller instead of a button, which checks that the page follows the
    // changed signal.
    velmora::testing::runTask(page.controller().pickDate(false));
    EXPECT_FALSE(bottomBar->isVisible());
    EXPECT_FALSE(barExport->isVisible());
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("placeholderText"))->text(),
              QStringLiteral("Select a date range and tap Generate Report."));
}

} // namespace
} // namespace velmora
