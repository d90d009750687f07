/*
 * Shows consumption per item over a date range, in an order picked from a drop-down. Choosing an
 * order stores it in m_sort and calls load(); fetch() then queries the repository with the range,
 * order and filter, and its result replaces m_rows. Cards, workbook and printout all read m_rows,
 * so they show the same rows in the order the repository returned them. Sorting is not redone
 * here, which is why a new order needs a new load.
 */
#include "app/features/inventory_reports/views/item_consumption_report_page.h"

#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "app/features/inventory_reports/views/inventory_report_output.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace velmora::inventory {

// start() comes last, when the sort box is registered and m_sort has its default. It is called
// from this constructor because virtual calls made during the base constructor would not reach the
// overrides of this class.
ItemConsumptionReportPage::ItemConsumptionReportPage(DayPicker dayPicker, QWidget* parent)
    : InventoryReportPage(QStringLiteral("Item Consumption"), Dated::yes, SearchLoads::onNextLoad,
                          std::move(dayPicker), parent) {
    setObjectName(QStringLiteral("itemConsumptionReportPage"));
    QStringList entries;
    // The list position is later cast straight to ConsumptionSortOption, so this order must match
    // the enum's values. The third entry, index 2, shows the highestRevenue label, so
    // highestRevenue must have the value 2.
    for (const ConsumptionSortOption option :
         {ConsumptionSortOption::highestConsumption, ConsumptionSortOption::lowestConsumption,
          ConsumptionSortOption::highestRevenue, ConsumptionSortOption::highestProfit}) {
        entries.append(consumptionSortLabel(option));
    }
    auto* sort = reportDropDown(QStringLiteral("Sort by"), entries, this);
    sort->setObjectName(QStringLiteral("sortBox"));
    // activated fires for a user's choice, not for an index set by code, and also when the current
    // entry is picked again, which reloads. A negative index is raised to 0, the first entry.
    connect(sort, &QComboBox::activated, this, [this](int index) {
        m_sort = static_cast<ConsumptionSortOption>(std::max(index, 0));
        load();
    });
    addFilterWidget(QStringLiteral("Sort by"), sort);
    start();
}

ui::RouteSpec ItemConsumptionReportPage::route() {
    return {QString::fromLatin1(kRouteName), [] { return new ItemConsumptionReportPage; }};
}

QString ItemConsumptionReportPage::plainQuantity(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1Char('n')) && !text.contains(QLatin1Char('i'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

// Returns a closure instead of writing m_rows itself, so the shown rows stay unchanged until the
// caller runs it. The closure holds a plain this and must run while the page exists. The load-more
// flag is ignored because each result replaces the whole list.
QCoro::Task<std::function<void()>> ItemConsumptionReportPage::fetch(bool) {
    QList<ItemConsumptionRow> rows =
        co_await repository().loadItemConsumption(range(), m_sort, filter());
    co_return [this, rows = std::move(rows)] { m_rows = rows; };
}

std::optional<std::pair<QString, QString>> ItemConsumptionReportPage::ownFilterLine() const {
    return std::pair{QStringLiteral("Sort"), consumptionSortLabel(m_sort)};
}

int ItemConsumptionReportPage::cardCount() const {
    return int(m_rows.size());
}

// index must lie between 0 and cardCount() - 1, as m_rows is read without a check here. The
// estimated cost is left off the card and appears in the printout.
QWidget* ItemConsumptionReportPage::makeCard(int index, QWidget* content) {
    {
        const ItemConsumptionRow& row = m_rows[index];
        QVBoxLayout* box = nullptr;
        QFrame* card = reportCard(content, &box);
        box->addWidget(reportCardHeader(row.itemName, nullptr, card));
        box->addWidget(
            AppStyle::label(row.categoryName, MyFont::regular(12, AppColors::muted), card));
        auto* line = AppStyle::label(QStringLiteral("Qty %1 · Revenue %2 · Profit %3")
                                         .arg(plainQuantity(row.quantity), reportMoney(row.revenue),
                                              reportMoney(row.grossProfit)),
                                     MyFont::regular(13, AppColors::bodyText), card);
        line->setObjectName(QStringLiteral("detailLine"));
        box->addWidget(line);
        return card;
    }
}

QCoro::Task<ExportDelivery> ItemConsumptionReportPage::exportWorkbook() {
    return exportItemConsumptionWorkbook(filterLines(), range(), m_rows);
}

// Cells are matched to headers by position alone, so a column added to one list needs the same
// place in the other.
PrintedReport ItemConsumptionReportPage::printContent() const {
    PrintedReport report;
    report.headers = {QStringLiteral("Item"),      QStringLiteral("Category"),
                      QStringLiteral("Qty"),       QStringLiteral("Revenue"),
                      QStringLiteral("Est. Cost"), QStringLiteral("Gross Profit")};
    for (const ItemConsumptionRow& row : m_rows) {
        report.rows.append({row.itemName, row.categoryName, plainQuantity(row.quantity),
                            reportMoney(row.revenue), reportMoney(row.estimatedCost),
                            reportMoney(row.grossProfit)});
    }
    report.range = range();
    report.title = QStringLiteral("Item Consumption Report");
    report.filters = filterLines();
    return report;
}

} // namespace velmora::inventory
