/*
 * Drives a report screen: a date range leads to a loaded report, which the search narrows for
 * display and the CSV export writes in full. The loading and exporting flags turn away a second
 * pick, load or export while one runs. After its own await, each coroutine tests a weak pointer to
 * m_alive before it uses the members again, since the controller may be gone by then.
 */
#include "app/features/export/controllers/item_sales_report_controller.h"

#include "platform/common/app_error.h"

#include <utility>

namespace velmora {

ItemSalesReportController::ItemSalesReportController(RangeBoundPicker picker, NoticeSink notify,
                                                     ExportDesktop desktop)
    : m_picker(std::move(picker))
    , m_notify(std::move(notify))
    , m_desktop(std::move(desktop)) {}

void ItemSalesReportController::setSearchText(const QString& text) {
    if (text == m_search) {
        return;
    }
    m_search = text;
    notify();
}

QList<ItemSalesRow> ItemSalesReportController::filteredRows() const {
    if (!m_report) {
        return {};
    }
    // The search "  TEA " becomes "tea" and finds "Masala Tea"; a search of spaces alone keeps all
    // rows.
    const QString needle = m_search.trimmed().toLower();
    if (needle.isEmpty()) {
        return m_report->rows;
    }
    QList<ItemSalesRow> rows;
    for (const ItemSalesRow& row : m_report->rows) {
        if (row.name.toLower().contains(needle)) {
            rows.append(row);
        }
    }
    return rows;
}

QString ItemSalesReportController::summaryText() const {
    if (!m_report) {
        return {};
    }
    return QStringLiteral("%1 items \u00B7 %2 total qty \u00B7 %3 transactions")
        .arg(m_report->rows.size())
        .arg(m_report->totalQuantity)
        .arg(m_report->transactionCount);
}

QString ItemSalesReportController::noRowsText() const {
    return m_search.isEmpty() ? QStringLiteral("No items found")
                              : QStringLiteral("No items match \"%1\"").arg(m_search);
}

QCoro::Task<void> ItemSalesReportController::pickDate(bool forFrom) {
    if (isBusy()) {
        co_return;
    }
    std::weak_ptr<int> alive = m_alive;
    QCoro::Task<bool> picking = m_range.pick(forFrom, m_picker);
    const bool picked = co_await std::move(picking);
    if (alive.expired() || !picked) {
        co_return;
    }
    // A report on screen always belongs to the dates shown.
    m_report.reset();
    notify();
}

QCoro::Task<void> ItemSalesReportController::generateReport() {
    if (isBusy()) {
        co_return;
    }
    const std::optional<ExportDateRange> range = m_range.build(m_notify);
    if (!range) {
        co_return;
    }
    std::weak_ptr<int> alive = m_alive;
    // Set before the first suspension, so a second call made during the load returns at its isBusy
    // check.
    m_loading = true;
    notify();
    std::optional<ItemSalesReportData> report;
    QString failure;
    try {
        QCoro::Task<ItemSalesReportData> loading = ExportExcelService::loadItemSales(*range);
        report = co_await std::move(loading);
    } catch (...) {
        // The text is kept until the state is updated, so listeners see loading end before the
        // failure notice appears.
        failure = currentErrorMessage();
    }
    if (alive.expired()) {
        co_return;
    }
    // A failed load stores an empty report here, so an older one does not stay on screen; the
    // search text is cleared only on success.
    m_report = report;
    if (report) {
        m_search.clear();
    }
    m_loading = false;
    notify();
    if (!report) {
        m_notify({QStringLiteral("Report failed"), failure, false, 4000});
    }
}

QCoro::Task<void> ItemSalesReportController::exportCsv() {
    if (isBusy() || !m_report) {
        co_return;
    }
    std::weak_ptr<int> alive = m_alive;
    m_exporting = true;
    notify();
    // Hands over the report already loaded, so the bills are not read again, and its own range, so
    // file name and content agree.
    QCoro::Task<ExportDelivery> exporting =
        ExportExcelService::exportItemSales(m_report->range, m_report, m_desktop);
    const QString hint = QStringLiteral("Use the share window to send the file.");
    // A thrown export error comes back as a notice, so m_exporting is reset after a failure too.
    const Notice outcome =
        co_await exportOutcome(std::move(exporting), QStringLiteral("CSV"), hint);
    if (alive.expired()) {
        co_return;
    }
    m_exporting = false;
    notify();
    m_notify(outcome);
}

} // namespace velmora
