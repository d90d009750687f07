/*
 * Holds two undated report pages, one for items short of stock and one for the value of the stock
 * held. Both pass the base page's filter to a repository query in fetch(), keep the result in
 * m_rows and build cards, workbook and printout from it. Both also ask the base for loads on every
 * search change and for pull to refresh. The first adds a status choice that narrows the query;
 * the second adds a total computed from its rows.
 */
#include "app/features/inventory_reports/views/low_stock_report_page.h"

#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "app/features/inventory_reports/views/inventory_report_output.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::inventory {

// Dated::no means the page has no date range, so neither the query nor the outputs use one. The
// status box is added before start() so that it is in place when the page begins its work.
LowStockReportPage::LowStockReportPage(QWidget* parent)
    : InventoryReportPage(QStringLiteral("Low Stock Report"), Dated::no, SearchLoads::onEveryChange,
                          pickDay, parent) {
    setObjectName(QStringLiteral("lowStockReportPage"));
    // The handler below tells these entries apart by position, so reordering them means changing
    // its index tests too.
    auto* status = reportDropDown(QStringLiteral("Status"),
                                  {QStringLiteral("All"), stockStatusLabel(StockStatus::lowStock),
                                   stockStatusLabel(StockStatus::outOfStock)},
                                  this);
    status->setObjectName(QStringLiteral("statusBox"));
    connect(status, &QComboBox::activated, this, [this](int index) {
        // Index 1 gives lowStock and index 2 gives outOfStock. Index 0, and a negative index as
        // well, gives an empty optional, which stands for "All".
        m_status = index == 1   ? std::optional(StockStatus::lowStock)
                   : index == 2 ? std::optional(StockStatus::outOfStock)
                                : std::nullopt;
        load();
    });
    addFilterWidget(QStringLiteral("Status"), status);
    enablePullToRefresh();
    start();
}

ui::RouteSpec LowStockReportPage::route() {
    return {QString::fromLatin1(kRouteName), [] { return new LowStockReportPage; }};
}

QCoro::Task<std::function<void()>> LowStockReportPage::fetch(bool) {
    // Works on a copy, so the status goes into this query alone and the filter held by the base
    // page stays as it was.
    ReportFilter wanted = filter();
    wanted.status = m_status;
    QList<LowStockRow> rows = co_await repository().loadLowStockReport(wanted);
    co_return [this, rows = std::move(rows)] { m_rows = rows; };
}

// With "All" selected there is no value to name, so no status line is given. This test also guards
// the dereference below.
std::optional<std::pair<QString, QString>> LowStockReportPage::ownFilterLine() const {
    if (!m_status) {
        return std::nullopt;
    }
    return std::pair{QStringLiteral("Status"), stockStatusLabel(*m_status)};
}

int LowStockReportPage::cardCount() const {
    return int(m_rows.size());
}

QWidget* LowStockReportPage::makeCard(int index, QWidget* content) {
    {
        const LowStockRow& row = m_rows[index];
        // One color, chosen from the row's own status, goes to both the card and the status label,
        // so the two cannot disagree.
        const QColor color = stockStatusColor(row.status);
        QVBoxLayout* box = nullptr;
        QFrame* card = reportCard(content, &box, color, color);
        // The status label is made without a parent and handed to reportCardHeader, unlike the
        // labels below, which get the card as their parent at once.
        box->addWidget(reportCardHeader(
            row.itemName,
            AppStyle::label(stockStatusLabel(row.status), MyFont::bold(color, 12), nullptr), card));
        box->addWidget(
            AppStyle::label(row.categoryName, MyFont::regular(12, AppColors::muted), card));
        // All four values go into a single arg() call, which fills the places in one pass. With
        // chained calls, a unit text containing something like "%3" would itself be replaced.
        box->addWidget(AppStyle::label(QStringLiteral("Current %1 %2 · Min %3 · Reorder %4")
                                           .arg(formatInventoryQuantity(row.currentStock), row.unit,
                                                formatInventoryQuantity(row.minimumStock),
                                                formatInventoryQuantity(row.reorderQty)),
                                       MyFont::regular(13, AppColors::bodyText), card));
        return card;
    }
}

QCoro::Task<ExportDelivery> LowStockReportPage::exportWorkbook() {
    return exportLowStockWorkbook(filterLines(), m_rows);
}

// report.range keeps its default because this page is undated. The cells follow the order of the
// headers, with the unit in a column of its own rather than joined to the quantity as on the card.
PrintedReport LowStockReportPage::printContent() const {
    PrintedReport report;
    report.headers = {QStringLiteral("Item"),    QStringLiteral("Category"),
                      QStringLiteral("Current"), QStringLiteral("Minimum"),
                      QStringLiteral("Unit"),    QStringLiteral("Reorder"),
                      QStringLiteral("Status")};
    for (const LowStockRow& row : m_rows) {
        report.rows.append({row.itemName, row.categoryName,
                            formatInventoryQuantity(row.currentStock),
                            formatInventoryQuantity(row.minimumStock), row.unit,
                            formatInventoryQuantity(row.reorderQty), stockStatusLabel(row.status)});
    }
    report.title = QStringLiteral("Low Stock Report");
    report.filters = filterLines();
    return report;
}

// Adds no filter of its own, so the query depends on the base page's filter alone.
InventoryValuationPage::InventoryValuationPage(QWidget* parent)
    : InventoryReportPage(QStringLiteral("Inventory Valuation"), Dated::no,
                          SearchLoads::onEveryChange, pickDay, parent) {
    setObjectName(QStringLiteral("inventoryValuationPage"));
    enablePullToRefresh();
    start();
}

ui::RouteSpec InventoryValuationPage::route() {
    return {QString::fromLatin1(kRouteName), [] { return new InventoryValuationPage; }};
}

// Adds up the totalValue stored in each row and does not multiply quantity by cost again, so it
// agrees with the values on the cards. Rows worth 120.5 and 79.5 give 200, and an empty list gives
// 0.
double InventoryValuationPage::totalValue() const {
    double total = 0;
    for (const ValuationRow& row : m_rows) {
        total += row.totalValue;
    }
    return total;
}

// The filter is read when the query starts, so a change made while it is running takes effect with
// the next load.
QCoro::Task<std::function<void()>> InventoryValuationPage::fetch(bool) {
    QList<ValuationRow> rows = co_await repository().loadValuationReport(filter());
    co_return [this, rows = std::move(rows)] { m_rows = rows; };
}

// Always returns a line, so an empty list yields a total of zero rather than no total.
std::optional<QString> InventoryValuationPage::totalLine() const {
    return QStringLiteral("Total Inventory Value: ") + reportMoney(totalValue());
}

int InventoryValuationPage::cardCount() const {
    return int(m_rows.size());
}

QWidget* InventoryValuationPage::makeCard(int index, QWidget* content) {
    {
        const ValuationRow& row = m_rows[index];
        QVBoxLayout* box = nullptr;
        QFrame* card = reportCard(content, &box);
        // Puts the texts on the left and the value on the right. The stretch of 1 gives the text
        // column the spare width, which pushes the value to the card's edge.
        auto* line = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = AppStyle::label(row.itemName, MyFont::bold(AppColors::navy, 15), card);
        name->setObjectName(QStringLiteral("cardTitle"));
        texts->addWidget(name);
        texts->addWidget(AppStyle::label(
            QStringLiteral("%1 %2 · %3/unit")
                .arg(formatInventoryQuantity(row.quantity), row.unit, reportMoney(row.costPerUnit)),
            MyFont::regular(12, AppColors::muted), card));
        line->addLayout(texts, 1);
        auto* value =
            AppStyle::label(reportMoney(row.totalValue), MyFont::bold(AppColors::accent, 15), card);
        value->setObjectName(QStringLiteral("valueLabel"));
        line->addWidget(value);
        box->addLayout(line);
        return card;
    }
}

// The total is computed from the same m_rows that are passed along, so the figure handed to the
// workbook matches its rows.
QCoro::Task<ExportDelivery> InventoryValuationPage::exportWorkbook() {
    return exportValuationWorkbook(filterLines(), m_rows, totalValue());
}

PrintedReport InventoryValuationPage::printContent() const {
    PrintedReport report;
    report.headers = {QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Unit"),
                      QStringLiteral("Cost/Unit"), QStringLiteral("Total Value")};
    for (const ValuationRow& row : m_rows) {
        report.rows.append({row.itemName, formatInventoryQuantity(row.quantity), row.unit,
                            reportMoney(row.costPerUnit), reportMoney(row.totalValue)});
    }
    report.title = QStringLiteral("Inventory Valuation");
    report.filters = filterLines();
    // Uses the same wording and sum as totalLine(), but as a separate literal, so a change of text
    // has to be made in both places.
    report.summaryLines = {QStringLiteral("Total Inventory Value: ") + reportMoney(totalValue())};
    return report;
}

} // namespace velmora::inventory
