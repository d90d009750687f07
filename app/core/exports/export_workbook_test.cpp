/*
 * Encodes small workbooks and reads them back with the test reader, so the checks see what is in
 * the encoded file and not the rows held in memory. Between them the tests cover cell kinds, blank
 * rows, an overlong text and a refused sheet name.
 */
#include "app/core/exports/export_workbook.h"

#include "app/core/testing/workbook_reader.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::WorkbookCell;

TEST(ExportWorkbookTest, CellsKeepTheirKindAndBlankRowsStayBlank) {
    ExportWorkbook book(QStringLiteral("Stock In"));
    book.appendRow({QStringLiteral("Title")});
    book.appendEmptyRow();
    book.appendHeaderRow({"Item", "Qty", "Price"});
    // A text that looks like a formula, a whole number, a decimal, an empty and a non-ASCII text.
    book.appendRow({QStringLiteral("=SUM(A1:A2)"), qint64(12), 2.5, QString(),
                    QStringLiteral("Paneer \u20B9 tikka")});

    const auto sheets = testing::readWorkbook(book.encode());
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 1);
    const testing::WorkbookSheet& sheet = sheets->first();
    EXPECT_EQ(sheet.name, QStringLiteral("Stock In"));
    // The blank row counts as a row: the title is at 0, nothing at 1, the headers at 2 and the
    // mixed cells at 3.
    ASSERT_EQ(sheet.rows.size(), 4);
    EXPECT_TRUE(sheet.cell(0, 0).isText(QStringLiteral("Title")));
    EXPECT_TRUE(sheet.rows[1].isEmpty());
    EXPECT_EQ(sheet.rowTexts(2), (QStringList{"Item", "Qty", "Price"}));
    EXPECT_TRUE(sheet.cell(3, 0).isText(QStringLiteral("=SUM(A1:A2)")));
    EXPECT_TRUE(sheet.cell(3, 1).isNumber(12));
    EXPECT_TRUE(sheet.cell(3, 2).isNumber(2.5));
    EXPECT_EQ(sheet.cell(3, 3).kind, WorkbookCell::Kind::empty);
    EXPECT_TRUE(sheet.cell(3, 4).isText(QStringLiteral("Paneer \u20B9 tikka")));
}

TEST(ExportWorkbookTest, AnEmptySheetAndAnOverlongTextStillEncode) {
    // A workbook without rows is still valid and must be readable.
    EXPECT_TRUE(testing::readWorkbook(ExportWorkbook(QStringLiteral("Empty")).encode()));

    ExportWorkbook book(QStringLiteral("Long"));
    // 40000 characters exceed the 32767-byte cell limit. The text is shortened, and the number
    // after it must still arrive, which shows that the row was not dropped.
    book.appendRow({QString(40000, u'x'), 1.0});
    const auto sheets = testing::readWorkbook(book.encode());
    ASSERT_TRUE(sheets);
    EXPECT_EQ(sheets->first().cell(0, 0).kind, WorkbookCell::Kind::text);
    EXPECT_LE(sheets->first().cell(0, 0).text.size(), 32767);
    EXPECT_TRUE(sheets->first().cell(0, 1).isNumber(1));
}

TEST(ExportWorkbookTest, AnInvalidSheetNameYieldsNoBytes) {
    // Spreadsheets refuse sheet names with brackets; the export then reports it could not
    // generate the file.
    EXPECT_TRUE(ExportWorkbook(QStringLiteral("Stock [old]")).encode().isEmpty());
}

} // namespace
} // namespace velmora
