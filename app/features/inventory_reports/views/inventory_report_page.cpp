/*
 * The shared frame of the report pages: it owns the filters, the card list, the total line and the
 * export bar, and leaves the data and card contents to virtual methods. User actions change
 * members and end in render(), which derives what is visible from those members. A load takes a
 * generation number, awaits fetch() and applies the returned closure only if the page still exists
 * and no newer load has begun. Cards are made in batches as the user scrolls. Derived constructors
 * add their filters first and call start() last.
 */
#include "app/features/inventory_reports/views/inventory_report_page.h"

#include "app/core/widgets/settings_rows.h"
#include "app/features/inventory_reports/repositories/inventory_reports_repository.h"
#include "app/features/inventory_reports/views/inventory_report_output.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/service_registry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::inventory {

namespace {

constexpr auto kTag = "InventoryReport";

// A filter of the filter line under its small grey label.
QWidget* labelledFilter(const QString& label, QWidget* filter, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(AppStyle::label(label, MyFont::regular(11, AppColors::muted), box));
    // The caller may have created the filter under another parent, as the stock page does with its
    // status box, so it is moved into this box.
    filter->setParent(box);
    layout->addWidget(filter);
    return box;
}

// One printer for all report pages, empty until setPrinter() fills it.
ReportPrinter& printerSlot() {
    static ReportPrinter slot;
    return slot;
}

} // namespace

void InventoryReportPage::setPrinter(ReportPrinter printer) {
    printerSlot() = std::move(printer);
}

// An empty slot means the normal print dialog, so setting an empty printer restores the default.
// The result is a copy of the callable.
ReportPrinter InventoryReportPage::printer() {
    if (printerSlot()) {
        return printerSlot();
    }
    return printInventoryReport;
}

// Only builds widgets. It cannot load or render, because virtual calls made here would not reach
// the derived class yet; start() does that later.
InventoryReportPage::InventoryReportPage(const QString& title, Dated dated, SearchLoads searchLoads,
                                         DayPicker dayPicker, QWidget* parent)
    : QWidget(parent)
    , m_dated(dated)
    , m_searchLoads(searchLoads)
    , m_dayPicker(std::move(dayPicker))
    , m_range(inventoryQuickDateRange(QuickDateFilter::today)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new InventoryReportScaffold(title, this);
    layout->addWidget(scaffold);
    QVBoxLayout* body = scaffold->body();

    if (m_dated == Dated::yes) {
        // The callbacks are matched by position: quick filter, from date, to date, generate.
        m_filterBar = new InventoryDateFilterBar(
            {[this](QuickDateFilter filter) { applyQuickFilter(filter); },
             [this] { runDetached(pickDate(true), kTag, QStringLiteral("Picking a date")); },
             [this] { runDetached(pickDate(false), kTag, QStringLiteral("Picking a date")); },
             [this] { generate(); }},
            scaffold);
        body->addWidget(m_filterBar);
    }

    m_filters = new QWidget(scaffold);
    m_filters->setObjectName(QStringLiteral("reportFilters"));
    auto* filters = new QVBoxLayout(m_filters);
    filters->setContentsMargins(16, 10, 16, 0);
    filters->setSpacing(8);
    m_searchField = new InventorySearchField(
        QStringLiteral("Search item…"),
        [this](const QString& text) {
            m_search = text;
            // With the other setting the stored text simply waits for the next load.
            if (m_searchLoads == SearchLoads::onEveryChange) {
                load();
            }
        },
        [this] { clearSearch(); }, m_filters);
    filters->addWidget(m_searchField);
    m_filterLine = new QHBoxLayout;
    m_filterLine->setSpacing(10);
    m_categoryBox = reportDropDown(QStringLiteral("Category"), categoryEntries({}), m_filters);
    m_categoryBox->setObjectName(QStringLiteral("categoryBox"));
    connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
        // Entry 0 is "All" and gives an empty category; entry 3 gives m_categories[2]. An index
        // beyond the list yields an empty string through value(), which again means no category
        // filter.
        m_category = index <= 0 ? QString() : m_categories.value(index - 1);
        load();
    });
    m_filterLine->addWidget(labelledFilter(QStringLiteral("Category"), m_categoryBox, m_filters),
                            1);
    filters->addLayout(m_filterLine);
    body->addWidget(m_filters);

    m_list = makePagedListBody(scaffold, QStringLiteral("reportList"), 10);
    // Makes cards ahead of need, once less than two viewport heights remain below. With a maximum
    // of 1000 and a viewport of 300 this begins at position 400.
    const auto nearEnd = [this] {
        const QScrollBar* bar = m_list.scrollArea->verticalScrollBar();
        if (bar->value() >= bar->maximum() - 2 * m_list.scrollArea->viewport()->height()) {
            makeMoreCards();
        }
    };
    connect(m_list.scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, nearEnd);
    // A range change also runs the test, so when a new batch makes the content taller but the end
    // is still near, the next batch follows without any scrolling.
    connect(m_list.scrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, this, nearEnd);
    body->addWidget(m_list.body, 1);

    m_total = AppStyle::label(QString(), MyFont::bold(AppColors::navy, 15), scaffold);
    m_total->setObjectName(QStringLiteral("totalLine"));
    m_total->setAttribute(Qt::WA_StyledBackground, true);
    // Appended to the existing style sheet, since setting a new one alone would drop what
    // AppStyle::label() put there.
    m_total->setStyleSheet(m_total->styleSheet() +
                           QStringLiteral("QLabel#totalLine { background: white; padding: 10px "
                                          "16px; border-top: 1px solid %1; }")
                               .arg(AppColors::divider.name()));
    m_total->hide();
    body->addWidget(m_total);

    m_exportBar =
        new InventoryExportBar([this] { exportExcel(); }, [this] { exportPdf(); }, scaffold);
    body->addWidget(m_exportBar);
}

InventoryReportPage::~InventoryReportPage() = default;

// Throws when no repository is registered. The callers are coroutines awaited inside a try block,
// so the text ends up as the load's error message.
InventoryReportsRepository InventoryReportPage::repository() {
    auto* found = ui::Registry::tryFind<InventoryReportsRepository>();
    if (!found) {
        throw AppError(QStringLiteral("The inventory reports are not available."));
    }
    return *found;
}

ReportFilter InventoryReportPage::filter() const {
    ReportFilter filter;
    filter.category = m_category;
    filter.search = m_search;
    return filter;
}

// Call this at the end of the derived constructor: render() and load() use virtual methods and the
// filters added before. An undated page loads at once; a dated one waits for the user.
void InventoryReportPage::start(Categories categories) {
    if (categories == Categories::load) {
        runDetached(runCategories(), kTag, QStringLiteral("Loading the categories"));
    }
    if (m_dated == Dated::no) {
        load();
    }
    render();
}

void InventoryReportPage::addFilterWidget(const QString& label, QWidget* widget) {
    m_filterLine->addWidget(labelledFilter(label, widget, m_filters), 1);
    // Remembered so that render() can disable the drop-downs during a load.
    m_filterWidgets.append(widget);
}

void InventoryReportPage::hideSearchAndCategories() {
    // Hiding alone would not last, because render() sets the visibility of the filters again; the
    // flag makes it skip that.
    m_filterWidgetsHidden = true;
    m_filters->hide();
}

void InventoryReportPage::enablePullToRefresh() {
    new ui::PullToRefresh(m_list.scrollArea, [this] { load(); });
}

QCoro::Task<void> InventoryReportPage::runCategories() {
    // Taken before the first wait. After each wait it must be tested before a member is touched,
    // as the page may have been destroyed meanwhile.
    const auto alive = watch();
    QStringList names;
    try {
        names = co_await repository().loadCategories();
    } catch (...) {
        co_return; // the drop-down offers only "All"
    }
    if (!alive) {
        co_return;
    }
    m_categories = names;
    // Refilling the box changes its index, which must not look like a choice made by the user.
    const QSignalBlocker blocker(m_categoryBox);
    m_categoryBox->clear();
    m_categoryBox->addItems(categoryEntries(m_categories));
    // Restores a category picked earlier. If it is the third in the list, indexOf() gives 2 and
    // the entry is 3; if it is absent, -1 + 1 selects "All".
    const int index = m_category.isEmpty() ? 0 : int(m_categories.indexOf(m_category)) + 1;
    m_categoryBox->setCurrentIndex(std::max(index, 0));
}

// Starts a load without waiting for one already running. If load 4 is pending when load 5 starts,
// the result of 4 no longer matches m_generation and is dropped.
void InventoryReportPage::load(bool loadMore) {
    const int generation = ++m_generation;
    m_loading = true;
    onLoadStarted(loadMore);
    // A fresh load rebuilds the list right away; loading more leaves the present cards until the
    // data arrives.
    if (!loadMore) {
        m_cardsDirty = true;
    }
    render();
    runDetached(runLoad(generation, loadMore), kTag, QStringLiteral("Loading the report"));
}

QCoro::Task<void> InventoryReportPage::runLoad(int generation, bool loadMore) {
    const auto alive = watch();
    std::function<void()> apply;
    std::optional<QString> failure;
    try {
        apply = co_await fetch(loadMore);
    } catch (...) {
        // The message is kept and not shown yet, so that a failed load which is already outdated
        // stays silent.
        failure = currentErrorMessage();
    }
    // This comes before m_loading is cleared: an outdated load must leave the flag set for the
    // newer one still running.
    if (!alive || generation != m_generation) {
        co_return; // closed, or a newer load decides what is shown
    }
    if (failure) {
        showSettingsMessage(*failure, SettingsMessageTone::failure, QStringLiteral("Error"));
    } else if (apply) {
        // The closure changes the data, so the cards are marked for rebuilding. After a failure
        // the old data stays as it was.
        apply();
        m_cardsDirty = true;
    }
    m_loading = false;
    render();
}

void InventoryReportPage::clearSearch() {
    // With signals blocked, clearing the field does not start a load of its own, but the button
    // and the stored text no longer follow by themselves and are reset by hand. One load follows,
    // whatever m_searchLoads says.
    const QSignalBlocker blocker(m_searchField->field());
    m_searchField->field()->clear();
    m_searchField->clearButton()->hide();
    m_search.clear();
    load();
}

void InventoryReportPage::applyQuickFilter(QuickDateFilter filter) {
    if (m_loading) {
        return;
    }
    m_quickFilter = filter;
    // "Custom" keeps the current range as the starting point for picking dates.
    if (filter != QuickDateFilter::custom) {
        m_range = inventoryQuickDateRange(filter);
    }
    // The old rows belong to the previous range, so they are dropped; new ones come with the next
    // load.
    clearRows();
    m_cardsDirty = true;
    render();
}

QCoro::Task<void> InventoryReportPage::pickDate(bool isFrom) {
    if (m_loading) {
        co_return;
    }
    const auto alive = watch();
    const QDate today = Clock::instance().now().date();
    const QDate initial = (isFrom ? m_range.from : m_range.to).date();
    // The picker is given the current end of the range, the earliest day and today as its limits.
    // An empty answer means nothing was picked and leaves the range unchanged.
    const std::optional<QDate> picked = co_await m_dayPicker(initial, QDate(2023, 1, 1), today);
    if (!alive || !picked) {
        co_return;
    }
    m_quickFilter = QuickDateFilter::custom;
    if (isFrom) {
        // Picked days count in full: the start is set to 00:00 and the end to 23:59:59.999, so
        // choosing the same day for both covers that whole day.
        m_range.from = QDateTime(*picked, QTime(0, 0));
    } else {
        m_range.to = QDateTime(*picked, QTime(23, 59, 59, 999));
    }
    render();
}

// Collects the active filters for exports and prints in a fixed order: search, category, then the
// page's own. Unset filters leave no line.
FilterLines InventoryReportPage::filterLines() const {
    FilterLines lines;
    if (!m_search.isEmpty()) {
        lines.append({QStringLiteral("Search"), m_search});
    }
    if (!m_category.isEmpty()) {
        lines.append({QStringLiteral("Category"), m_category});
    }
    if (const auto own = ownFilterLine()) {
        lines.append(*own);
    }
    return lines;
}

void InventoryReportPage::exportExcel() {
    // The flag is shared with exportPdf(), so a workbook and a print cannot run at the same time
    // on one page.
    if (m_exporting || !hasRows()) {
        return;
    }
    m_exporting = true;
    render();
    runDetached(runExport(), kTag, QStringLiteral("Exporting the report"));
}

QCoro::Task<void> InventoryReportPage::runExport() {
    const auto alive = watch();
    std::optional<ExportDelivery> delivery;
    QString failure;
    try {
        delivery = co_await exportWorkbook();
    } catch (...) {
        failure = currentErrorMessage();
    }
    // The outcome is shown before the alive test, so the user learns where the file went even
    // after leaving the page; only the members below need the page.
    if (delivery) {
        const QString text = delivery->warning.isEmpty()
                                 ? delivery->path
                                 : delivery->path + QLatin1Char('\n') + delivery->warning;
        showSettingsMessage(text, SettingsMessageTone::success, QStringLiteral("Export saved"),
                            6000);
    } else {
        showSettingsMessage(failure, SettingsMessageTone::failure, QStringLiteral("Export failed"));
    }
    if (alive) {
        m_exporting = false;
        render();
    }
}

void InventoryReportPage::exportPdf() {
    if (m_exporting || !hasRows()) {
        return;
    }
    m_exporting = true;
    render();
    runDetached(runPrint(), kTag, QStringLiteral("Printing the report"));
}

QCoro::Task<void> InventoryReportPage::runPrint() {
    const auto alive = watch();
    // A local copy, so replacing the printer while the job runs does not destroy the callable in
    // use.
    const ReportPrinter print = printer();
    try {
        co_await print(printContent());
    } catch (...) {
        showSettingsMessage(currentErrorMessage(), SettingsMessageTone::failure,
                            QStringLiteral("Print failed"));
    }
    if (alive) {
        m_exporting = false;
        render();
    }
}

// Continues from m_madeCards and adds at most one batch, so a long report does not build all its
// widgets at once.
void InventoryReportPage::makeMoreCards() {
    const int count = cardCount();
    if (m_madeCards >= count) {
        return;
    }
    const int until = std::min(count, m_madeCards + kCardBatch);
    for (; m_madeCards < until; ++m_madeCards) {
        // The last layout item is the stretch that render() added; inserting before it keeps the
        // cards in order and at the top.
        m_list.list->insertWidget(m_list.list->count() - 1, makeCard(m_madeCards, m_list.content));
    }
    // Reached once per rebuild, since later calls return at the first test; the footer is
    // therefore not added twice.
    if (m_madeCards == count) {
        if (QWidget* footer = makeFooter(m_list.content)) {
            m_list.list->insertWidget(m_list.list->count() - 1, footer, 0, Qt::AlignHCenter);
        }
    }
}

// For changes that affect the cards but not the data, such as a higher card limit; without the
// flag render() would keep the old cards.
void InventoryReportPage::refreshCards() {
    m_cardsDirty = true;
    render();
}

void InventoryReportPage::render() {
    const bool rows = hasRows();
    if (m_filterBar) {
        m_filterBar->showState(m_quickFilter, m_range, m_loading);
    }
    if (!m_filterWidgetsHidden) {
        // A dated page has nothing to filter until rows exist, so its filters appear with them.
        m_filters->setVisible(m_dated == Dated::no || rows);
    }
    m_categoryBox->setEnabled(!m_loading);
    for (QWidget* widget : m_filterWidgets) {
        // Only drop-downs are locked during a load; other filter widgets stay usable.
        if (qobject_cast<QComboBox*>(widget)) {
            widget->setEnabled(!m_loading);
        }
    }
    if (m_cardsDirty) {
        m_cardsDirty = false;
        clearLayout(m_list.list);
        m_madeCards = 0;
        // Must come before makeMoreCards(), which inserts ahead of the last item; without the
        // stretch each new card would land before the previous one.
        m_list.list->addStretch(1);
        if (rows) {
            makeMoreCards();
        }
    }
    // An undated page shows the loading page even over old rows. A dated page keeps old rows
    // visible while loading, and without rows the empty page carries the loading or the empty
    // hint.
    if (m_dated == Dated::no && m_loading) {
        m_list.body->setCurrentIndex(PagedListBody::kLoadingPage);
    } else if (rows) {
        m_list.body->setCurrentIndex(PagedListBody::kListPage);
    } else {
        m_list.emptyText->setText(m_loading ? loadingHint() : emptyHint());
        m_list.body->setCurrentIndex(PagedListBody::kEmptyPage);
    }
    const std::optional<QString> total = totalLine();
    m_total->setVisible(total.has_value());
    if (total) {
        m_total->setText(*total);
    }
    // Follows the same condition as the guards in exportExcel() and exportPdf(), so the bar is not
    // offered without data.
    m_exportBar->setVisible(rows);
    m_exportBar->setExporting(m_exporting);
}

} // namespace velmora::inventory
