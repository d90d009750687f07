/*
 * The page shows one loaded set of figures as a single tall card. The base class calls fetch(),
 * whose closure fills the optional data; from then on cardCount() is 1 and makeCard() builds the
 * summary, the bars, the consumption list, the wastage and the category values from it. That same
 * optional decides whether there is anything to export or print. The small builders at the top
 * only create widgets and hold no state.
 */
#include "app/features/inventory_reports/views/inventory_dashboard_page.h"

#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "app/features/inventory_reports/views/inventory_report_output.h"
#include "app/features/inventory_reports/widgets/dashboard_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::inventory {

namespace {

// Shared by the inventory value card and the "Stock In" bar, so a change here recolours both.
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kAmber(0xEF, 0x8F, 0x00);

// Fixes the second argument of reportMoney() in one place, so amounts on the cards, in the tiles
// and in the print are formatted alike.
QString money(double amount) {
    return reportMoney(amount, 0);
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* title = AppStyle::label(text, MyFont::bold(AppColors::navy, 16), parent);
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setContentsMargins(0, 10, 0, 2);
    return title;
}

// One bordered line with the label on the left and the figure on the right.
QWidget* listTile(const QString& label, const QString& value, QWidget* parent) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("listTile"));
    tile->setAttribute(Qt::WA_StyledBackground, true);
    // The rule is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would also draw a border around both labels inside the tile.
    tile->setStyleSheet(QStringLiteral("QFrame#listTile { background: white; border: 1px solid "
                                       "%1; border-radius: 8px; }")
                            .arg(AppColors::divider.name()));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(14, 10, 14, 10);
    auto* name = AppStyle::label(label, MyFont::regular(14, AppColors::bodyText), tile);
    name->setObjectName(QStringLiteral("tileLabel"));
    // The label takes the spare width, which pushes the figure to the right edge.
    layout->addWidget(name, 1);
    auto* figure = AppStyle::label(value, MyFont::bold(AppColors::accent, 14), tile);
    figure->setObjectName(QStringLiteral("tileValue"));
    layout->addWidget(figure);
    return tile;
}

// The printed number comes from value and the bar length from fill, so the caller must work out a
// fill that matches the value. The name goes to the bar itself, which lets the two bars be told
// apart.
QWidget* barRow(const QString& label, double value, double fill, const QColor& color,
                const QString& name, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->addWidget(AppStyle::label(label, MyFont::semiBold(color, 14), row), 1);
    line->addWidget(
        AppStyle::label(formatInventoryQuantity(value), MyFont::bold(AppColors::navy, 14), row));
    layout->addLayout(line);
    auto* bar = new DashboardBar(fill, color, row);
    bar->setObjectName(name);
    layout->addWidget(bar);
    return row;
}

} // namespace

InventoryDashboardPage::InventoryDashboardPage(DayPicker dayPicker, QWidget* parent)
    : InventoryReportPage(QStringLiteral("Inventory Dashboard"), Dated::yes,
                          SearchLoads::onNextLoad, std::move(dayPicker), parent) {
    setObjectName(QStringLiteral("inventoryDashboardPage"));
    // Has to come before start(): its render() would otherwise decide the visibility of the
    // filters itself and show them again once data arrives.
    hideSearchAndCategories();
    enablePullToRefresh();
    // No categories are fetched because their drop-down is hidden. The page is dated, so start()
    // draws the empty hint and does not load.
    start(Categories::none);
}

ui::RouteSpec InventoryDashboardPage::route() {
    return {QString::fromLatin1(kRouteName), [] { return new InventoryDashboardPage; }};
}

// Like the other report pages, this returns the assignment as a closure instead of doing it, so a
// result that arrives after the page was closed or a newer load was started is dropped by
// runLoad().
QCoro::Task<std::function<void()>> InventoryDashboardPage::fetch(bool) {
    DashboardData data = co_await repository().loadDashboard(range());
    co_return [this, data = std::move(data)] { m_data = data; };
}

// Zero without data keeps makeMoreCards() from calling makeCard(), which reads the optional
// without a check.
int InventoryDashboardPage::cardCount() const {
    return m_data ? 1 : 0;
}

// The whole dashboard is one item of the list.
QWidget* InventoryDashboardPage::makeCard(int, QWidget* parent) {
    // Needs loaded data; cardCount() guarantees it.
    const DashboardData& data = *m_data;
    auto* content = new QWidget(parent);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    list->addWidget(new DashboardSummaryGrid(
        {new InventorySummaryCard(QStringLiteral("Total Items"), QString::number(data.totalItems),
                                  std::nullopt, AppIcon::category),
         new InventorySummaryCard(QStringLiteral("Low Stock"), QString::number(data.lowStockCount),
                                  kAmber, AppIcon::info),
         new InventorySummaryCard(QStringLiteral("Out of Stock"),
                                  QString::number(data.outOfStockCount), AppColors::error,
                                  AppIcon::shoppingBag),
         new InventorySummaryCard(QStringLiteral("Inventory Value"), money(data.inventoryValue),
                                  kGreen, AppIcon::payments)},
        content));

    list->addWidget(sectionTitle(QStringLiteral("Stock In vs Stock Out"), content));
    auto* compare = new QFrame(content);
    compare->setObjectName(QStringLiteral("barCompare"));
    compare->setAttribute(Qt::WA_StyledBackground, true);
    compare->setStyleSheet(QStringLiteral("QFrame#barCompare { background: white; border: 1px "
                                          "solid %1; border-radius: 10px; }")
                               .arg(AppColors::divider.name()));
    auto* bars = new QVBoxLayout(compare);
    bars->setContentsMargins(14, 12, 14, 12);
    bars->setSpacing(12);
    // Both bars pass the same pair, stock in and stock out, as the last two arguments, and differ
    // only in the first. That measures them against the same totals, so their lengths can be
    // compared; changing the pair for one bar alone would break this.
    bars->addWidget(barRow(QStringLiteral("Stock In"), data.stockIn,
                           DashboardBar::fillFor(data.stockIn, data.stockIn, data.stockOut), kGreen,
                           QStringLiteral("stockInBar"), compare));
    bars->addWidget(barRow(QStringLiteral("Stock Out"), data.stockOut,
                           DashboardBar::fillFor(data.stockOut, data.stockIn, data.stockOut),
                           AppColors::error, QStringLiteral("stockOutBar"), compare));
    list->addWidget(compare);

    list->addWidget(sectionTitle(QStringLiteral("Top Consumed Items"), content));
    // Tiles appear in the order of the loaded list; nothing is sorted or cut here.
    for (const ItemConsumptionRow& row : data.topConsumed) {
        list->addWidget(listTile(row.itemName,
                                 formatInventoryQuantity(row.quantity) + QStringLiteral(" sold"),
                                 content));
    }
    // With no consumption the loop above adds nothing, so a hint fills the place under the section
    // title.
    if (data.topConsumed.isEmpty()) {
        auto* hint = AppStyle::label(QStringLiteral("No consumption in this period."),
                                     MyFont::regular(13, AppColors::muted), content);
        hint->setObjectName(QStringLiteral("emptyHint"));
        list->addWidget(hint);
    }

    list->addWidget(sectionTitle(QStringLiteral("Wastage"), content));
    list->addWidget(listTile(QStringLiteral("Total wastage qty"),
                             formatInventoryQuantity(data.wastageQuantity), content));
    list->addWidget(
        listTile(QStringLiteral("Total wastage cost"), money(data.wastageCost), content));

    list->addWidget(sectionTitle(QStringLiteral("Inventory Value by Category"), content));
    // Each entry is a pair of category name and value, bound by reference to avoid copying the
    // names.
    for (const auto& [category, value] : data.valueByCategory) {
        list->addWidget(listTile(category, money(value), content));
    }
    return content;
}

QCoro::Task<ExportDelivery> InventoryDashboardPage::exportWorkbook() {
    // Reads the optional without a check: exportExcel() returns early when hasRows() is false, and
    // hasRows() here means that data is present. The data is passed by value, so clearing the page
    // afterwards does not affect the export.
    return exportDashboardWorkbook(*m_data);
}

PrintedReport InventoryDashboardPage::printContent() const {
    PrintedReport report;
    report.headers = {QStringLiteral("Metric"), QStringLiteral("Value")};
    report.title = QStringLiteral("Inventory Dashboard");
    // This method is public and can be called before a load; the result then has a title and
    // headers but no rows.
    if (!m_data) {
        return report;
    }
    const DashboardData& data = *m_data;
    // The range comes from the loaded data and not from the date bar, which may have been moved
    // since, so the print names the period its figures belong to.
    report.range = data.range;
    // The print holds the single figures only; the top consumed items and the values by category
    // are not part of it. Each row is a metric and its value, matching the two headers.
    report.rows = {
        {QStringLiteral("Total Items"), QString::number(data.totalItems)},
        {QStringLiteral("Low Stock Items"), QString::number(data.lowStockCount)},
        {QStringLiteral("Out of Stock Items"), QString::number(data.outOfStockCount)},
        {QStringLiteral("Total Inventory Value"), money(data.inventoryValue)},
        {QStringLiteral("Stock In"), formatInventoryQuantity(data.stockIn)},
        {QStringLiteral("Stock Out"), formatInventoryQuantity(data.stockOut)},
        {QStringLiteral("Wastage Qty"), formatInventoryQuantity(data.wastageQuantity)},
        {QStringLiteral("Wastage Cost"), money(data.wastageCost)},
    };
    return report;
}

} // namespace velmora::inventory
