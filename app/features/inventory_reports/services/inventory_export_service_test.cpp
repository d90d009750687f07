#include "app/features/inventory_reports/services/inventory_export_service.h"

#include "app/core/testing/workbook_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velmora {
namespace {

using inventory::MovementRecord;
using inventory::MovementType;
using testing::WorkbookCell;
using testing::WorkbookSheet;
using Workbook = InventoryExportService::Workbook;

// The range runs in local time from the first to the last millisecond of its days. It appears in
// three forms: 20240301_20240307 in file names, 01-03-2024 to 07-03-2024 in subjects and 01 Mar
// 2024 - 07 Mar 2024 in the sheet.
const ExportDateRange kMarch{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                             QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 999))};
// Handed to the two workbooks that have no range, so their names end in 20240409 whatever day the
// tests run.
const QDate kToday(2024, 4, 9);

// The checks here are non-fatal because a fatal assertion needs a function that returns void. A
// workbook that can't be read, or has another number of sheets than one, is recorded as a failure
// and comes back as an empty sheet.
WorkbookSheet readBack(const Workbook& book) {
    const auto sheets = testing::readWorkbook(book.sheet.encode());
    EXPECT_TRUE(sheets);
    if (!sheets || sheets->size() != 1) {
        ADD_FAILURE() << "expected one sheet";
        return {};
    }
    // Item names and filter values are free text, so a value that was written as a formula would
    // show up here for whichever workbook is being read.
    for (const auto& row : sheets->first().rows) {
        for (const WorkbookCell& cell : row) {
            EXPECT_NE(cell.kind, WorkbookCell::Kind::formula);
        }
    }
    return sheets->first();
}

// Previous stock is fixed at 3 and the quantity is signed, so a quantity of -4 gives a current
// stock of -1, which the movement test expects. Supplier, invoice number and reasons stay unset
// for a test to fill in. The time is local, 19:30, and reads as 07:30 PM in a cell with a time.
MovementRecord record(MovementType type, double quantity, std::optional<double> price) {
    MovementRecord m;
    m.id = QStringLiteral("m1");
    m.menuItemKey = QStringLiteral("c1|i1");
    m.itemName = QStringLiteral("Paneer Tikka");
    m.categoryName = QStringLiteral("Starters");
    m.movementType = type;
    m.quantity = quantity;
    m.previousStock = 3;
    m.currentStock = 3 + quantity;
    m.purchasePrice = price;
    m.unit = QStringLiteral("kg");
    m.addedBy = QStringLiteral("Asha");
    m.createdAt = QDateTime(QDate(2024, 3, 2), QTime(19, 30));
    return m;
}

// Every workbook: its sheet, file name, subject, the rows above the header and the header.
TEST(InventoryWorkbookTest, SheetNamesFileNamesSubjectsAndHeaders) {
    const inventory::ReportFilterLines oneFilter{{QStringLiteral("Category"), "Starters"}};
    // The range row has two cells, label and value, just like a filter row, and comes straight
    // after the title.
    const QStringList dateRows{"Date Range", "01 Mar 2024 - 07 Mar 2024"};
    inventory::DashboardData dashboard;
    dashboard.range = kMarch;
    // One expected workbook. topRows holds the rows above the header in order, with an empty list
    // for the blank separator, so its length is also the index of the header row. build is a
    // function so that the workbook is made inside the loop, under the trace that names the sheet.
    struct Case {
        const char* sheet;
        const char* fileName;
        const char* subject;
        std::function<Workbook()> build;
        QList<QStringList> topRows;
        QStringList header;
    };
    // The data lists are empty, so only the frame of each sheet is under test. Current Stock gets
    // no category, search or status and so has no filter rows, which puts its header at row 3.
    // Stock Movement has one filter and its header at row 4. Valuation and Low Stock have no range
    // row.
    const std::vector<Case> cases = {
        {"Current Stock",
         "current_stock_20240301_20240307.xlsx",
         "Inventory Report 01-03-2024 to 07-03-2024",
         [] { return InventoryExportService::currentStockWorkbook({}, kMarch, {}, {}, {}); },
         {{"Current Stock Report"}, dateRows, {}},
         {"Item Name", "Category", "Opening Stock", "Stock In", "Used", "Wastage", "Adjustment",
          "Current Stock", "Minimum Stock", "Status"}},
        {"Stock Movement",
         "stock_movement_20240301_20240307.xlsx",
         "Inventory Report 01-03-2024 to 07-03-2024",
         [&] { return InventoryExportService::stockMovementWorkbook(oneFilter, kMarch, {}); },
         {{"Stock Movement Report"}, dateRows, {"Category", "Starters"}, {}},
         {"Date & Time", "Item", "Category", "Movement Type", "Quantity", "Previous Stock",
          "Current Stock", "Reason", "Added By"}},
        {"Stock In",
         "stock_in_20240301_20240307.xlsx",
         "Inventory Report 01-03-2024 to 07-03-2024",
         [&] { return InventoryExportService::stockInWorkbook(oneFilter, kMarch, {}); },
         {{"Stock In Report"}, dateRows, {"Category", "Starters"}, {}},
         {"Date", "Item", "Category", "Supplier", "Quantity", "Unit", "Purchase Price",
          "Total Cost", "Invoice/Reference", "Added By"}},
        {"Wastage",
         "wastage_20240301_20240307.xlsx",
         "Inventory Report 01-03-2024 to 07-03-2024",
         [&] { return InventoryExportService::wastageWorkbook(oneFilter, kMarch, {}); },
         {{"Wastage Report"}, dateRows, {"Category", "Starters"}, {}},
         {"Date", "Item", "Category", "Quantity", "Unit", "Reason", "Cost", "Added By"}},
        {"Item Consumption",
         "item_consumption_20240301_20240307.xlsx",
         "Inventory Report 01-03-2024 to 07-03-2024",
         [&] { return InventoryExportService::itemConsumptionWorkbook(oneFilter, kMarch, {}); },
         {{"Item Consumption Report"}, dateRows, {"Category", "Starters"}, {}},
         {"Item Name", "Category", "Quantity Sold/Consumed", "Revenue", "Estimated Cost",
          "Gross Profit"}},
        {"Dashboard",
         "inventory_dashboard_20240301_20240307.xlsx",
         "Inventory Report 01-03-2024 to 07-03-2024",
         [&] { return InventoryExportService::dashboardWorkbook(dashboard); },
         {{"Inventory Dashboard"}, dateRows, {}},
         {"Metric", "Value"}},
        {"Valuation",
         "inventory_valuation_20240409.xlsx",
         "Inventory Report",
         [&] { return InventoryExportService::valuationWorkbook(oneFilter, {}, 0, kToday); },
         {{"Inventory Valuation"}, {"Category", "Starters"}, {}},
         {"Item", "Current Quantity", "Unit", "Cost Per Unit", "Total Value"}},
        {"Low Stock",
         "low_stock_20240409.xlsx",
         "Inventory Report",
         [&] { return InventoryExportService::lowStockWorkbook({}, {}, kToday); },
         {{"Low Stock Report"}, {}},
         {"Item Name", "Category", "Current Stock", "Minimum Stock", "Unit", "Reorder Qty",
          "Status"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const Workbook book = c.build();
        EXPECT_EQ(book.fileName, QString::fromUtf8(c.fileName));
        EXPECT_EQ(book.shareSubject, QString::fromUtf8(c.subject));
        const WorkbookSheet sheet = readBack(book);
        EXPECT_EQ(sheet.name, QString::fromUtf8(c.sheet));
        // Fatal, because the loop below indexes each top row and the header is read one row
        // further on.
        ASSERT_GT(sheet.rows.size(), c.topRows.size());
        for (int r = 0; r < c.topRows.size(); ++r) {
            EXPECT_EQ(sheet.rowTexts(r), c.topRows[r]) << "row " << r;
            // Dates and filter values must be stored as text, not as numbers. The blank row has no
            // cells, so it passes through this loop without a check.
            for (const WorkbookCell& cell : sheet.rows[r]) {
                EXPECT_EQ(cell.kind, WorkbookCell::Kind::text);
            }
        }
        EXPECT_EQ(sheet.rowTexts(int(c.topRows.size())), c.header);
    }
}

TEST(InventoryWorkbookTest, CurrentStockFiltersAndFigures) {
    // The figures agree with each other: 3 + 5 - 1.5 - 0.25 - 4 = 2.25. The adjustment carries its
    // own sign, while used and wastage are positive amounts that reduce the stock.
    inventory::CurrentStockRow row{
        QStringLiteral("Paneer Tikka"), QStringLiteral("Starters"), 3, 5, 1.5, 0.25, -4, 2.25, 2,
        inventory::StockStatus::inStock};
    // The status filter says low stock while the row is in stock. The row must still be written,
    // with its own status, since the builder prints the filters and does not apply them to the
    // rows.
    const WorkbookSheet sheet = readBack(InventoryExportService::currentStockWorkbook(
        QStringLiteral("Starters"), kMarch, {row}, QStringLiteral("pan"),
        inventory::StockStatus::lowStock));
    EXPECT_EQ(sheet.rowTexts(2), (QStringList{"Search", "pan"}));
    EXPECT_EQ(sheet.rowTexts(3), (QStringList{"Category", "Starters"}));
    EXPECT_EQ(sheet.rowTexts(4), (QStringList{"Status", "Low Stock"}));
    EXPECT_TRUE(sheet.rows[5].isEmpty());
    // Title, range, three filters, a blank row and the header take rows 0 to 6, which leaves the
    // single item at row 7.
    ASSERT_EQ(sheet.rows.size(), 8);
    // In column order from Opening Stock to Minimum Stock, so entry i belongs in column 2 + i,
    // after the name and the category.
    const QList<double> figures{3, 5, 1.5, 0.25, -4, 2.25, 2};
    EXPECT_TRUE(sheet.cell(7, 0).isText(QStringLiteral("Paneer Tikka")));
    for (int i = 0; i < figures.size(); ++i) {
        EXPECT_TRUE(sheet.cell(7, 2 + i).isNumber(figures[i])) << "column " << 2 + i;
    }
    EXPECT_TRUE(sheet.cell(7, 9).isText(QStringLiteral("In Stock")));
}

TEST(InventoryWorkbookTest, StockInAndWastageCostsAndTotals) {
    // The cost is quantity times price, here 5 * 40 = 200. The second record has no price and adds
    // nothing, so the total stays at 200.
    MovementRecord priced = record(MovementType::stockIn, 5, 40);
    priced.supplier = QStringLiteral("Fresh Farms");
    priced.invoiceNumber = QStringLiteral("INV-7");
    const MovementRecord unpriced = record(MovementType::stockIn, 2, std::nullopt);
    const WorkbookSheet stockIn =
        readBack(InventoryExportService::stockInWorkbook({}, kMarch, {priced, unpriced}));
    // title, range, blank, header, two rows, blank, total
    ASSERT_EQ(stockIn.rows.size(), 8);
    EXPECT_EQ(stockIn.rowTexts(4),
              (QStringList{"02 Mar 2024", "Paneer Tikka", "Starters", "Fresh Farms", "5", "kg",
                           "40", "200", "INV-7", "Asha"}));
    // A missing price is written as the number 0, in both the price and the cost column, and not
    // as a blank cell.
    EXPECT_TRUE(stockIn.cell(5, 6).isNumber(0));
    EXPECT_TRUE(stockIn.cell(5, 7).isNumber(0));
    EXPECT_TRUE(stockIn.rows[6].isEmpty());
    EXPECT_TRUE(stockIn.cell(7, 0).isText(QStringLiteral("TOTAL COST")));
    // The total stands in the same column as the costs it adds up, column 7 here and column 6 in
    // the wastage sheet.
    EXPECT_TRUE(stockIn.cell(7, 7).isNumber(200));
    EXPECT_EQ(stockIn.rows[7].size(), 8); // trailing empty texts stay blank

    // A negative quantity keeps its sign in its own cell, but the cost is taken from its size: 3 *
    // 10 = 30. With 1.5 * 4 = 6 from the second record the total is 36; a signed cost would give
    // -24.
    MovementRecord mistake = record(MovementType::wastage, -3, 10);
    mistake.wastageReason = inventory::WastageReason::kitchenMistake;
    mistake.reason = QStringLiteral("dropped tray");
    MovementRecord noted = record(MovementType::wastage, 1.5, 4);
    noted.reason = QStringLiteral("dropped tray");
    const WorkbookSheet wastage =
        readBack(InventoryExportService::wastageWorkbook({}, kMarch, {mistake, noted}));
    ASSERT_EQ(wastage.rows.size(), 8);
    // A chosen wastage reason wins over the free text, although this record has both. The next
    // record has only the text, which is then shown instead.
    EXPECT_TRUE(wastage.cell(4, 5).isText(QStringLiteral("Kitchen Mistake")));
    EXPECT_TRUE(wastage.cell(4, 3).isNumber(-3));
    EXPECT_TRUE(wastage.cell(4, 6).isNumber(30));
    EXPECT_TRUE(wastage.cell(5, 5).isText(QStringLiteral("dropped tray")));
    EXPECT_TRUE(wastage.cell(7, 0).isText(QStringLiteral("TOTAL WASTAGE COST")));
    EXPECT_TRUE(wastage.cell(7, 6).isNumber(36));

    // Empty reports still end with a zero total.
    for (const Workbook& book : {InventoryExportService::stockInWorkbook({}, kMarch, {}),
                                 InventoryExportService::wastageWorkbook({}, kMarch, {}),
                                 InventoryExportService::valuationWorkbook({}, {}, 0, kToday)}) {
        const WorkbookSheet sheet = readBack(book);
        SCOPED_TRACE(sheet.name.toStdString());
        // Fatal, because the row before the last is indexed next.
        ASSERT_GE(sheet.rows.size(), 2);
        EXPECT_TRUE(sheet.rows[sheet.rows.size() - 2].isEmpty());
        // The label is in the first cell and the amount in the last, so the same check fits all
        // three sheets although their totals stand in different columns.
        const QList<WorkbookCell>& total = sheet.rows.last();
        EXPECT_EQ(total.first().kind, WorkbookCell::Kind::text);
        EXPECT_TRUE(total.last().isNumber(0));
    }
}

TEST(InventoryWorkbookTest, MovementsConsumptionDashboardValuationAndLowStockRows) {
    // A sale without a creation time must still get its row, with the date cell left empty.
    MovementRecord sale = record(MovementType::sale, 2, std::nullopt);
    sale.createdAt.reset();
    const WorkbookSheet movements = readBack(InventoryExportService::stockMovementWorkbook(
        {}, kMarch, {record(MovementType::adjustment, -4, std::nullopt), sale}));
    EXPECT_EQ(movements.rowTexts(4),
              (QStringList{"02 Mar 2024, 07:30 PM", "Paneer Tikka", "Starters", "Manual Adjustment",
                           "-4", "3", "-1", "", "Asha"}));
    EXPECT_EQ(movements.cell(5, 0).kind, WorkbookCell::Kind::empty);
    EXPECT_TRUE(movements.cell(5, 3).isText(QStringLiteral("Sale/Consumption")));

    // rowTexts gives the cells as strings, so a number stored as text would pass the comparison
    // below; the separate isNumber check on the revenue tells the two apart.
    const WorkbookSheet consumption = readBack(InventoryExportService::itemConsumptionWorkbook(
        {}, kMarch, {{"Dal", "Mains", 12, 1440.5, 600, 840.5}}));
    EXPECT_EQ(consumption.rowTexts(4),
              (QStringList{"Dal", "Mains", "12", "1440.5", "600", "840.5"}));
    EXPECT_TRUE(consumption.cell(4, 3).isNumber(1440.5));

    inventory::DashboardData data;
    data.range = kMarch;
    data.totalItems = 14;
    data.lowStockCount = 3;
    data.outOfStockCount = 1;
    data.inventoryValue = 12500.75;
    data.stockIn = 40;
    data.stockOut = 22.5;
    data.wastageQuantity = 2;
    data.wastageCost = 80;
    // The most consumed items are part of the dashboard data but have no place in this sheet. The
    // exact row count below fails if they add a row.
    data.topConsumed = {{"Dal", "Mains", 12, 1, 1, 1}};
    const WorkbookSheet dashboard = readBack(InventoryExportService::dashboardWorkbook(data));
    const QList<std::pair<const char*, double>> metrics{
        {"Total Items", 14},         {"Low Stock Items", 3},
        {"Out of Stock Items", 1},   {"Total Inventory Value", 12500.75},
        {"Stock In (period)", 40},   {"Stock Out (period)", 22.5},
        {"Wastage Qty (period)", 2}, {"Wastage Cost (period)", 80}};
    // Title, range, blank row and header come before the eight metrics, so the sheet has 12 rows
    // and the first metric is at row 4.
    ASSERT_EQ(dashboard.rows.size(), 4 + metrics.size());
    for (int i = 0; i < metrics.size(); ++i) {
        EXPECT_TRUE(dashboard.cell(4 + i, 0).isText(QString::fromUtf8(metrics[i].first)));
        EXPECT_TRUE(dashboard.cell(4 + i, 1).isNumber(metrics[i].second)) << metrics[i].first;
    }

    // Rows without a range or filters start at index 3, after title, blank row and header. The
    // total is the caller's 550, which matches 450 + 100, and follows a blank row at index 6.
    const WorkbookSheet valuation = readBack(InventoryExportService::valuationWorkbook(
        {}, {{"Dal", 4.5, "kg", 100, 450}, {"Naan", 20, "pcs", 5, 100}}, 550, kToday));
    ASSERT_EQ(valuation.rows.size(), 7);
    EXPECT_EQ(valuation.rowTexts(3), (QStringList{"Dal", "4.5", "kg", "100", "450"}));
    EXPECT_EQ(valuation.rowTexts(6), (QStringList{"TOTAL INVENTORY VALUE", "", "", "", "550"}));

    // The filter row moves the data down by one compared with the valuation above, to row 4. A
    // stock of 0 is a real figure and must not turn into an empty cell.
    const WorkbookSheet lowStock = readBack(InventoryExportService::lowStockWorkbook(
        {{"Status", "Out of Stock"}},
        {{"Naan", "Breads", 0, 10, "pcs", 20, inventory::StockStatus::outOfStock}}, kToday));
    EXPECT_EQ(lowStock.rowTexts(4),
              (QStringList{"Naan", "Breads", "0", "10", "pcs", "20", "Out of Stock"}));
}

// The export as a page runs it: saved where the dialog says, then shown in the file manager.
TEST(InventoryWorkbookTest, ExportSavesTheWorkbookAndShowsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList offered;
    QStringList revealed;
    // The dialog below captures this variable by reference, so changing it later changes the
    // answer of the same desktop object.
    std::optional<QString> chosen = dir.filePath(QStringLiteral("chosen.xlsx"));
    ExportDesktop desktop;
    // Name and extension are joined by a space, which is why the expected entry ends in ".xlsx
    // xlsx".
    desktop.saveDialog = [&](const QString& name, const ExportFileType& type) {
        offered.append(name + u' ' + type.extension);
        return chosen;
    };
    // Also captured by reference; setting it to false makes the file manager fail from then on.
    bool revealWorks = true;
    desktop.reveal = [&](const QString& path) {
        revealed.append(path);
        return revealWorks;
    };

    const ExportDelivery delivery = InventoryExportService::exportStockIn(
        {}, kMarch, {record(MovementType::stockIn, 5, 40)}, desktop);
    EXPECT_EQ(delivery.path, *chosen);
    EXPECT_TRUE(delivery.warning.isEmpty());
    EXPECT_EQ(offered, QStringList{"stock_in_20240301_20240307.xlsx xlsx"});
    EXPECT_EQ(revealed, QStringList{*chosen});
    QFile saved(*chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const auto sheets = testing::readWorkbook(saved.readAll());
    ASSERT_TRUE(sheets);
    // With no filters the single record is at row 4 and the total at row 6, so the 200 read from
    // disk is the total of 5 * 40.
    EXPECT_TRUE(sheets->first().cell(6, 7).isNumber(200));

    // Saved but not shown: a warning that names the file, not a failure.
    revealWorks = false;
    const ExportDelivery unshown = InventoryExportService::exportValuation({}, {}, 0, desktop);
    EXPECT_EQ(unshown.path, *chosen);
    EXPECT_TRUE(unshown.warning.contains(*chosen));

    // An empty optional is how the dialog reports that the user cancelled.
    chosen.reset();
    try {
        InventoryExportService::exportLowStock({}, {}, desktop);
        // Reached only if the export returns normally, so a cancel that goes unnoticed fails the
        // test instead of skipping the catch block.
        ADD_FAILURE() << "a cancelled dialog must fail the export";
    } catch (const ExportException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Export cancelled."));
    }
    // The first export and the one with the warning each asked for the file to be shown; the
    // cancelled one must stop before that step.
    EXPECT_EQ(revealed.size(), 2);
}

} // namespace
} // namespace velmora
