#pragma once

#include "app/core/exports/export_files.h"
#include "app/core/services/notice.h"
#include "app/features/export/controllers/export_range.h"
#include "app/features/export/services/export_excel_service.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace velmora {

// The item sales report screen: its range, the generated report (dropped whenever a date
// changes), the search over its rows, and the CSV export. One load or export at a time.
//
// Threading: GUI thread only.
class ItemSalesReportController {
public:
    ItemSalesReportController(RangeBoundPicker picker, NoticeSink notify,
                              ExportDesktop desktop = {});
    ItemSalesReportController(const ItemSalesReportController&) = delete;
    ItemSalesReportController& operator=(const ItemSalesReportController&) = delete;

    ui::Signal& changed() { return m_changed; }
    const ExportRangeFields& range() const { return m_range; }
    const std::optional<ItemSalesReportData>& report() const { return m_report; }
    bool isLoading() const { return m_loading; }
    bool isExporting() const { return m_exporting; }
    bool isBusy() const { return m_loading || m_exporting; }

    const QString& searchText() const { return m_search; }
    void setSearchText(const QString& text);
    // The report's rows whose lower-cased name holds the trimmed, lower-cased search text.
    QList<ItemSalesRow> filteredRows() const;
    // "12 items · 57 total qty · 23 transactions".
    QString summaryText() const;
    // The text of an empty filtered list.
    QString noRowsText() const;

    [[nodiscard]] QCoro::Task<void> pickDate(bool forFrom);
    [[nodiscard]] QCoro::Task<void> generateReport();
    [[nodiscard]] QCoro::Task<void> exportCsv();

private:
    void notify() { m_changed.emitNow(); }

    RangeBoundPicker m_picker;
    NoticeSink m_notify;
    ExportDesktop m_desktop;
    ExportRangeFields m_range;
    std::optional<ItemSalesReportData> m_report;
    QString m_search;
    bool m_loading = false;
    bool m_exporting = false;
    ui::Signal m_changed;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace velmora
