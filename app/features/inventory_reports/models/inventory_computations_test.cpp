/*
 * Checks the report arithmetic on small hand-made catalogues, bills and movements whose results
 * can be worked out by hand. Four builders fill in just the fields the calculations read, and each
 * test passes their records straight to the functions and compares exact numbers. The amounts are
 * whole numbers, so comparing doubles for equality is exact here.
 */
#include "app/features/inventory_reports/models/inventory_computations.h"

#include <gtest/gtest.h>

namespace velmora::inventory {
namespace {

// Leaves stockUpdatedAt unset; minimum and cost default to 0, which means no reorder level and no
// value.
CatalogItem item(const char* key, const char* name, const char* category, double stock,
                 double minimum = 0, double cost = 0) {
    CatalogItem c;
    c.menuItemKey = QString::fromUtf8(key);
    c.itemName = QString::fromUtf8(name);
    c.categoryName = QString::fromUtf8(category);
    c.unit = QStringLiteral("pcs");
    c.currentStock = stock;
    c.minimumStock = minimum;
    c.costPerUnit = cost;
    return c;
}

// consumptionRows multiplies price by quantity itself, so its revenue does not depend on the total
// set here.
BillLine line(const char* name, qint64 qty, qint64 price = 10) {
    BillLine l;
    l.name = QString::fromUtf8(name);
    l.qty = qty;
    l.price = price;
    l.total = qty * price;
    return l;
}

// Sets neither billedBy nor userName, which is what makes derived sales fall back to "Billing".
Bill bill(const char* id, QList<BillLine> lines) {
    Bill b;
    b.id = QString::fromUtf8(id);
    b.items = std::move(lines);
    b.createdAt = docstore::Timestamp::fromDateTime(QDateTime(QDate(2024, 5, 5), QTime(12, 0)));
    return b;
}

// Leaves the item name and category empty, so a test that looks at names or categories has to set
// them on the result. Without a price, totalCost() is 0 and the catalogue cost steps in.
MovementRecord movement(const char* key, MovementType type, double quantity,
                        std::optional<double> price = std::nullopt) {
    MovementRecord m;
    m.menuItemKey = QString::fromUtf8(key);
    m.movementType = type;
    m.quantity = quantity;
    m.purchasePrice = price;
    return m;
}

TEST(InventoryComputationsTest, DerivedSalesMatchTrimmedCaseFoldedNames) {
    const QList<CatalogItem> catalog = {item("c|tea", "masala tea", "Drinks", 5),
                                        item("c|dal", "Dal", "Mains", 5)};
    const QList<Bill> bills = {
        bill("b1", {line("Masala Tea ", 2), line("Dal (Half)", 1), line("Dal", 0), line("  ", 3),
                    line("Zomato Order", 1, 0)})};
    const QList<MovementRecord> sales = derivedSales(catalog, bills);
    // Five lines give three sales: the one with quantity 0 and the one with a blank name are
    // dropped.
    ASSERT_EQ(sales.size(), 3);
    EXPECT_EQ(sales[0].id, QStringLiteral("b1_sale_0"));
    EXPECT_EQ(sales[0].menuItemKey, QStringLiteral("c|tea"));
    EXPECT_EQ(sales[0].itemName, QStringLiteral("Masala Tea"));
    EXPECT_EQ(sales[0].reason, QStringLiteral("Sale from transaction"));
    EXPECT_EQ(sales[0].addedBy, QStringLiteral("Billing"));
    EXPECT_EQ(sales[1].menuItemKey, QString()); // "(Half)" is not the plain item
    EXPECT_EQ(sales[1].categoryName, QStringLiteral("\u2014"));
    EXPECT_EQ(sales[2].itemName, QStringLiteral("Zomato Order"));
    // The sales without a key add to no total, so the tea's 2 comes from its own line alone.
    EXPECT_EQ(periodTotals(sales).value(QStringLiteral("c|tea")).used, 2.0);
}

TEST(InventoryComputationsTest, CurrentStockOpeningFigures) {
    const QList<CatalogItem> catalog = {item("a", "Alpha", "X", 5, 2), item("b", "Beta", "X", 2),
                                        item("c", "Gamma", "Y", 0)};
    const QList<MovementRecord> movements = {
        movement("a", MovementType::stockIn, 10), movement("a", MovementType::sale, 8),
        movement("b", MovementType::stockIn, 10), movement("c", MovementType::adjustment, -4),
        movement("c", MovementType::wastage, -1)};
    const QList<CurrentStockRow> rows = currentStockRows(catalog, movements, {});
    ASSERT_EQ(rows.size(), 3);
    // 5 now, less 10 received, plus 8 sold.
    EXPECT_EQ(rows[0].opening, 3.0);
    EXPECT_EQ(rows[0].stockIn, 10.0);
    EXPECT_EQ(rows[0].used, 8.0);
    // A stock of 5 is above the minimum of 2.
    EXPECT_EQ(rows[0].status, StockStatus::inStock);
    EXPECT_EQ(rows[1].opening, 0.0); // 2 − 10 would be −8
    EXPECT_EQ(rows[2].adjustment, -4.0);
    // The wastage was given as -1 and is summed as an absolute amount, while the adjustment above
    // keeps its sign.
    EXPECT_EQ(rows[2].wastage, 1.0);
    // 0 now, plus 1 wasted, less the adjustment of -4, makes 5.
    EXPECT_EQ(rows[2].opening, 5.0);
    EXPECT_EQ(rows[2].status, StockStatus::outOfStock);

    struct Case {
        ReportFilter filter;
        qsizetype expected;
    };
    // The lowercase "x" finds nothing because categories match exactly, whereas the search ignores
    // case and surrounding spaces.
    const std::vector<Case> filters = {
        {{QStringLiteral("X"), {}, {}}, 2},
        {{QStringLiteral("x"), {}, {}}, 0},
        {{{}, QStringLiteral(" GAM "), {}}, 1},
        {{{}, {}, StockStatus::outOfStock}, 1},
    };
    for (const Case& c : filters) {
        EXPECT_EQ(currentStockRows(catalog, movements, c.filter).size(), c.expected);
    }
}

TEST(InventoryComputationsTest, LowStockValuationAndWastage) {
    const QList<CatalogItem> catalog = {item("a", "Alpha", "X", 4, 10, 20),
                                        item("b", "Beta", "X", 0, 0, 5),
                                        item("c", "Gamma", "Y", 30, 5, 2)};
    const QList<LowStockRow> low = lowStockRows(catalog, {});
    // Gamma, with 30 against a minimum of 5, is in stock and stays out; Beta's 0 sorts before
    // Alpha's 4.
    ASSERT_EQ(low.size(), 2);
    EXPECT_EQ(low[0].itemName, QStringLiteral("Beta"));
    // Beta is out of stock but has no minimum, so there is nothing to fill up to. Alpha needs 10 -
    // 4 = 6.
    EXPECT_EQ(low[0].reorderQty, 0.0);
    EXPECT_EQ(low[1].reorderQty, 6.0);
    EXPECT_EQ(low[1].status, StockStatus::lowStock);

    const QList<ValuationRow> value = valuationRows(catalog, {});
    ASSERT_EQ(value.size(), 3);
    EXPECT_EQ(value[0].itemName, QStringLiteral("Alpha"));
    // 4 units at 20 each; Gamma follows with 30 at 2, and Beta is worth 0.
    EXPECT_EQ(value[0].totalValue, 80.0);
    EXPECT_EQ(valuationRows(catalog, {QStringLiteral("Y"), {}, {}}).size(), 1);

    MovementRecord waste = movement("a", MovementType::wastage, 3);
    waste.itemName = QStringLiteral("Alpha");
    waste.categoryName = QStringLiteral("X");
    const QList<MovementRecord> wasted = wastageRows(catalog, {waste}, {});
    ASSERT_EQ(wasted.size(), 1);
    // The record has no price, so the catalogue cost of 20 applies to its 3 units.
    EXPECT_EQ(wasted[0].totalCost(), 60.0);

    const DashboardData data =
        dashboard({}, catalog,
                  {waste, movement("b", MovementType::adjustment, -4),
                   movement("c", MovementType::adjustment, 2),
                   movement("c", MovementType::stockIn, 5), movement("", MovementType::sale, 1)},
                  {});
    EXPECT_EQ(data.totalItems, 3);
    EXPECT_EQ(data.lowStockCount, 1);
    EXPECT_EQ(data.outOfStockCount, 1);
    EXPECT_EQ(data.inventoryValue, 80.0 + 0.0 + 60.0);
    // The positive adjustment of 2 plus the stock-in of 5.
    EXPECT_EQ(data.stockIn, 7.0);
    // The adjustment of -4 counts as 4 out, and the sale without a key adds 1.
    EXPECT_EQ(data.stockOut, 5.0);
    EXPECT_EQ(data.wastageQuantity, 3.0);
    EXPECT_EQ(data.wastageCost, 60.0);
    // Alpha and Beta share category X, worth 80 + 0; Gamma makes up the second.
    ASSERT_EQ(data.valueByCategory.size(), 2);
    EXPECT_EQ(data.valueByCategory[0], std::make_pair(QStringLiteral("X"), 80.0));
}

TEST(InventoryComputationsTest, ItemConsumptionGroupsAndSorts) {
    const QList<CatalogItem> catalog = {item("a", "Tea", "Drinks", 0, 0, 4)};
    const QList<Bill> bills = {bill("b1", {line("tea", 2, 10), line("Samosa", 1, 15)}),
                               bill("b2", {line("TEA ", 3, 10), line("Dal", 0)})};
    const QList<ItemConsumptionRow> most =
        consumptionRows(catalog, bills, ConsumptionSortOption::highestConsumption, {});
    ASSERT_EQ(most.size(), 2);
    // The two spellings of tea form one row under the first: 2 + 3 = 5 units, revenue 5 × 10 = 50,
    // cost 5 × 4 = 20, profit 30.
    EXPECT_EQ(most[0].itemName, QStringLiteral("tea"));
    EXPECT_EQ(most[0].quantity, 5.0);
    EXPECT_EQ(most[0].revenue, 50.0);
    EXPECT_EQ(most[0].estimatedCost, 20.0);
    EXPECT_EQ(most[0].grossProfit, 30.0);
    EXPECT_EQ(most[1].categoryName, QStringLiteral("\u2014"));
    EXPECT_EQ(
        consumptionRows(catalog, bills, ConsumptionSortOption::lowestConsumption, {})[0].itemName,
        QStringLiteral("Samosa"));
    // Samosa has no catalogue cost, so its profit is its full revenue of 15, still below the 30 of
    // tea.
    EXPECT_EQ(consumptionRows(catalog, bills, ConsumptionSortOption::highestProfit, {})[0].itemName,
              QStringLiteral("tea"));
}

} // namespace
} // namespace velmora::inventory
