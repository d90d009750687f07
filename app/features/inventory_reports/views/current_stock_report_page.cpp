/*
 * The page keeps a whole stock result in memory and reveals it in steps, so "Load more" needs no
 * new query. The base class runs the load: fetch() reads the filters and returns a closure that
 * stores the rows, and the base then asks cardCount(), makeCard() and makeFooter() for what to
 * draw. The zero-based page number limits the cards but not the workbook or the print, which both
 * take the full row list. The status choice is this page's own filter, added to the category and
 * search text that the base class holds.
 */
#include "app/features/inventory_reports/views/current_stock_report_page.h"

#include "app/core/widgets/flow_layout.h"
#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "app/features/inventory_reports/views/inventory_report_output.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::inventory {

// With onNextLoad, typing in the search field only stores the text; the rows follow at the next
// load. The status box has to be registered before start(), whose render() sets the state of the
// filter widgets.
CurrentStockReportPage::CurrentStockReportPage(DayPicker dayPicker, QWidget* parent)
    : InventoryReportPage(QStringLiteral("Current Stock"), Dated::yes, SearchLoads::onNextLoad,
                          std::move(dayPicker), parent) {
    setObjectName(QStringLiteral("currentStockReportPage"));
    auto* status = reportDropDown(QStringLiteral("Status"),
                                  {QStringLiteral("All"), stockStatusLabel(StockStatus::inStock),
                                   stockStatusLabel(StockStatus::lowStock),
                                   stockStatusLabel(StockStatus::outOfStock)},
                                  this);
    status->setObjectName(QStringLiteral("statusBox"));
    connect(status, &QComboBox::activated, this, [this](int index) {
        // Entry 0 is "All" and becomes nullopt; entry n becomes the enum value n - 1. Choosing
        // entry 2, "low stock", gives value 1, so the order of the entries above must match the
        // order of StockStatus. Adding or moving a status means changing both.
        m_status = index <= 0 ? std::nullopt : std::optional(static_cast<StockStatus>(index - 1));
        load();
    });
    addFilterWidget(QStringLiteral("Status"), status);
    start();
}

// The route holds a factory, so a new page with the default day picker and no parent is built each
// time it is called; the caller has to take ownership.
ui::RouteSpec CurrentStockReportPage::route() {
    return {QString::fromLatin1(kRouteName), [] { return new CurrentStockReportPage; }};
}

// Rows revealed so far, capped by what was loaded. With 45 rows, page 0 gives min(30, 45) = 30 and
// page 1 gives min(60, 45) = 45; an empty result gives 0.
int CurrentStockReportPage::shownRows() const {
    return std::min<int>((m_page + 1) * kPageSize, int(m_rows.size()));
}

QCoro::Task<std::function<void()>> CurrentStockReportPage::fetch(bool) {
    // The filter, status and range are copied before the wait, so a change made on the page while
    // the query runs does not alter the query.
    ReportFilter wanted = filter();
    wanted.status = m_status;
    const ExportDateRange range = this->range();
    QList<CurrentStockRow> rows = co_await repository().loadCurrentStock(range, wanted);
    // The rows are not stored here, because the page may be closed or a newer load started by the
    // time they arrive. runLoad() calls the closure only after checking both, which is also what
    // makes the captured this usable.
    co_return [this, rows = std::move(rows)] { m_rows = rows; };
}

// Gives the status line that filterLines() puts after search and category; "All" yields no line.
std::optional<std::pair<QString, QString>> CurrentStockReportPage::ownFilterLine() const {
    if (!m_status) {
        return std::nullopt;
    }
    return std::pair{QStringLiteral("Status"), stockStatusLabel(*m_status)};
}

int CurrentStockReportPage::cardCount() const {
    return shownRows();
}

QWidget* CurrentStockReportPage::makeCard(int index, QWidget* content) {
    {
        // The index stays below shownRows(), which never exceeds the number of rows, so the access
        // is in range.
        const CurrentStockRow& row = m_rows[index];
        QVBoxLayout* box = nullptr;
        QFrame* card = reportCard(content, &box);
        const QColor color = stockStatusColor(row.status);
        box->addWidget(reportCardHeader(
            row.itemName, reportBadge(stockStatusLabel(row.status), color, nullptr), card));
        box->addWidget(
            AppStyle::label(row.categoryName, MyFont::regular(12, AppColors::muted), card));
        auto* figures = new QWidget(card);
        auto* flow = new FlowLayout(figures, 14, 2);
        // Builds one "label: quantity" text; strong singles out the current stock among the
        // figures it is derived from or compared with.
        const auto chip = [&](const QString& label, double value, bool strong) {
            const QString text = label + QStringLiteral(": ") + formatInventoryQuantity(value);
            flow->addWidget(AppStyle::label(text,
                                            strong ? MyFont::bold(AppColors::accent, 13)
                                                   : MyFont::regular(13, AppColors::bodyText),
                                            figures));
        };
        chip(QStringLiteral("Opening"), row.opening, false);
        chip(QStringLiteral("In"), row.stockIn, false);
        chip(QStringLiteral("Used"), row.used, false);
        chip(QStringLiteral("Wastage"), row.wastage, false);
        chip(QStringLiteral("Adj"), row.adjustment, false);
        chip(QStringLiteral("Current"), row.current, true);
        chip(QStringLiteral("Min"), row.minimum, false);
        box->addWidget(figures);
        return card;
    }
}

// makeMoreCards() asks for this once the last allowed card exists. With 70 rows the button follows
// cards 30 and 60, and at 70 the null result leaves the list without a footer.
QWidget* CurrentStockReportPage::makeFooter(QWidget* content) {
    if (shownRows() < m_rows.size()) {
        auto* more = new QPushButton(QStringLiteral("Load more"), content);
        more->setObjectName(QStringLiteral("loadMoreButton"));
        more->setCursor(Qt::PointingHandCursor);
        more->setStyleSheet(AppStyle::textButton(AppColors::accent));
        connect(more, &QPushButton::clicked, this, [this] {
            // The new limit has to be in place before refreshCards(), which rebuilds the list from
            // the first card and reads shownRows() again.
            ++m_page;
            refreshCards();
        });
        return more;
    }
    return nullptr;
}

// Hands over all loaded rows, including those still behind "Load more". The arguments are passed
// by value, so a reload during the export cannot change its data.
QCoro::Task<ExportDelivery> CurrentStockReportPage::exportWorkbook() {
    return exportCurrentStockWorkbook(m_category, range(), m_rows, m_search, m_status);
}

PrintedReport CurrentStockReportPage::printContent() const {
    PrintedReport report;
    report.headers = {QStringLiteral("Item"),    QStringLiteral("Category"),
                      QStringLiteral("Opening"), QStringLiteral("In"),
                      QStringLiteral("Used"),    QStringLiteral("Wastage"),
                      QStringLiteral("Adj"),     QStringLiteral("Current"),
                      QStringLiteral("Min"),     QStringLiteral("Status")};
    // The cells must follow the order of the headers above, since nothing but position ties a
    // value to its column.
    for (const CurrentStockRow& row : m_rows) {
        report.rows.append({row.itemName, row.categoryName, formatInventoryQuantity(row.opening),
                            formatInventoryQuantity(row.stockIn), formatInventoryQuantity(row.used),
                            formatInventoryQuantity(row.wastage),
                            formatInventoryQuantity(row.adjustment),
                            formatInventoryQuantity(row.current),
                            formatInventoryQuantity(row.minimum), stockStatusLabel(row.status)});
    }
    report.range = range();
    report.title = QStringLiteral("Current Stock Report");
    report.filters = filterLines();
    return report;
}

} // namespace velmora::inventory
