#pragma once

#include "app/core/exports/export_files.h"
#include "app/core/widgets/date_time_picker.h"
#include "app/core/widgets/page_parts.h"
#include "app/features/inventory_reports/models/inventory_computations.h"
#include "app/features/inventory_reports/models/inventory_date_utils.h"
#include "app/features/inventory_reports/widgets/inventory_report_widgets.h"
#include "platform/common/lifetime_guard.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;

namespace velmora {
class InventoryReportsRepository;
}

namespace velmora::inventory {

// What a report hands to the printer: the table, already written as texts, with its heading.
struct PrintedReport {
    QStringList headers;
    std::optional<ExportDateRange> range;
    QString title;
    QList<QStringList> rows;
    FilterLines filters;
    QStringList summaryLines;
};
using ReportPrinter = std::function<QCoro::Task<void>(PrintedReport report)>;

// The frame every inventory report screen shares: the date filter bar (dated screens), the search
// field and the filter line, the list of cards or a hint, a total line and the export bar; and
// how they load, export and print.
//
// Loads may overlap (each keystroke on the screens that search as one types, the clear button
// during a load): every load is numbered and only the newest one's result or failure is shown;
// the screen stays busy until the newest ends. While an export or a print runs both export
// buttons are inert. A failed load shows "Error", a failed export "Export failed" and a failed
// print "Print failed"; a saved workbook is reported with its path.
class InventoryReportPage : public QWidget {
    Q_OBJECT

public:
    enum class Dated { yes, no };
    // When the search takes effect: at the next load, or on every change of the text.
    enum class SearchLoads { onNextLoad, onEveryChange };
    // Cards are made this many at a time, as the list scrolls to them.
    static constexpr int kCardBatch = 40;

    ~InventoryReportPage() override;

    // The printer of every report screen; the default builds the report PDF and opens the
    // print dialog.
    static void setPrinter(ReportPrinter printer);
    static ReportPrinter printer();

    QuickDateFilter quickFilter() const { return m_quickFilter; }
    const ExportDateRange& range() const { return m_range; }
    bool isLoading() const { return m_loading; }
    bool isExporting() const { return m_exporting; }
    const QString& search() const { return m_search; }

    void applyQuickFilter(QuickDateFilter filter);
    QCoro::Task<void> pickDate(bool isFrom);
    // "Generate Report".
    void generate() { load(); }
    void exportExcel();
    void exportPdf();

    // The filter lines of an export made now.
    FilterLines filterLines() const;
    // What a print made now would show.
    virtual PrintedReport printContent() const = 0;

    InventoryDateFilterBar* filterBar() const { return m_filterBar; }
    InventorySearchField* searchField() const { return m_searchField; }
    QComboBox* categoryBox() const { return m_categoryBox; }
    QWidget* filtersPanel() const { return m_filters; }
    InventoryExportBar* exportBar() const { return m_exportBar; }
    QLabel* hintText() const { return m_list.emptyText; }
    QLabel* totalLabel() const { return m_total; }
    QVBoxLayout* cardList() const { return m_list.list; }

protected:
    InventoryReportPage(const QString& title, Dated dated, SearchLoads searchLoads,
                        DayPicker dayPicker, QWidget* parent);

    // Reads the report with the filters in force when it is called; the function it gives puts
    // the result in place (only called while the page is open and the load is the newest).
    virtual QCoro::Task<std::function<void()>> fetch(bool loadMore) = 0;
    virtual bool hasRows() const = 0;
    virtual void clearRows() = 0;
    // The list's items: one card per shown row, made as the list scrolls to it, and what
    // follows the last card ("Load more"), if anything.
    virtual int cardCount() const = 0;
    virtual QWidget* makeCard(int index, QWidget* parent) = 0;
    virtual QWidget* makeFooter(QWidget* /*parent*/) { return nullptr; }
    // The text in place of the rows: while a load runs, and otherwise.
    virtual QString loadingHint() const { return QStringLiteral("Loading…"); }
    virtual QString emptyHint() const = 0;
    // Writes the workbook; the saved file's delivery.
    virtual QCoro::Task<ExportDelivery> exportWorkbook() = 0;
    // The screen's own filter line ("Status", "Movement", …), when set.
    virtual std::optional<std::pair<QString, QString>> ownFilterLine() const {
        return std::nullopt;
    }
    // The line under the list, when the screen has one now.
    virtual std::optional<QString> totalLine() const { return std::nullopt; }
    // Runs at the start of every load.
    virtual void onLoadStarted(bool /*loadMore*/) {}

    // Call at the end of the subclass's constructor: loads the categories (unless told not to),
    // and on the screens without dates the report.
    enum class Categories { load, none };
    void start(Categories categories = Categories::load);
    void load(bool loadMore = false);
    // The rows changed outside a load (a page more of them shown).
    void refreshCards();
    void render();
    // Adds a drop-down or field under its label to the filter line, after "Category".
    void addFilterWidget(const QString& label, QWidget* widget);
    // Hides the search field and the category drop-down (the dashboard).
    void hideSearchAndCategories();
    void enablePullToRefresh();

    // A copy of the registered (stateless) repository, so that a load outlives the route that
    // registered it; throws when there is none.
    static InventoryReportsRepository repository();

    ReportFilter filter() const;

    QString m_search;
    QString m_category;
    QStringList m_categories;
    LifetimeGuard::Watch watch() const { return m_lifetime.watch(); }

private:
    QCoro::Task<void> runLoad(int generation, bool loadMore);
    QCoro::Task<void> runCategories();
    QCoro::Task<void> runExport();
    QCoro::Task<void> runPrint();
    void clearSearch();
    // Makes the next cards of the list while it is scrolled near its end.
    void makeMoreCards();

    Dated m_dated;
    SearchLoads m_searchLoads;
    DayPicker m_dayPicker;
    QuickDateFilter m_quickFilter = QuickDateFilter::today;
    ExportDateRange m_range;
    bool m_loading = false;
    bool m_exporting = false;
    bool m_cardsDirty = true;
    int m_generation = 0;
    int m_madeCards = 0;
    bool m_filterWidgetsHidden = false;

    InventoryDateFilterBar* m_filterBar = nullptr;
    QWidget* m_filters = nullptr;
    InventorySearchField* m_searchField = nullptr;
    QHBoxLayout* m_filterLine = nullptr;
    QComboBox* m_categoryBox = nullptr;
    QList<QWidget*> m_filterWidgets;
    PagedListBody m_list;
    QLabel* m_total = nullptr;
    InventoryExportBar* m_exportBar = nullptr;
    LifetimeGuard m_lifetime;
};

} // namespace velmora::inventory
