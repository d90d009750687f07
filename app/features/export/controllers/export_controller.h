/*
 * Declares the state behind the export screen: a date range, a busy flag per export and a signal
 * for redrawing. Views read the getters and listen to changed(); the actions return tasks that
 * alter the state and emit the signal.
 */
#pragma once

#include "app/core/exports/export_files.h"
#include "app/core/services/notice.h"
#include "app/features/export/controllers/export_range.h"
#include "platform/ui/observable.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

// The "Export to Excel" screen: its range and the two exports, one at a time.
//
// Threading: GUI thread only.
class ExportController {
public:
    ExportController(RangeBoundPicker picker, NoticeSink notify, ExportDesktop desktop = {});
    // Not copyable: running tasks hold this object's address and watch its m_alive.
    ExportController(const ExportController&) = delete;
    ExportController& operator=(const ExportController&) = delete;

    ui::Signal& changed() { return m_changed; }
    const ExportRangeFields& range() const { return m_range; }
    bool isExportingTransactions() const { return m_exportingTransactions; }
    bool isExportingExpenses() const { return m_exportingExpenses; }
    // True while either export runs, so one also blocks the other.
    bool isBusy() const { return m_exportingTransactions || m_exportingExpenses; }

    // Ignored while an export runs.
    [[nodiscard]] QCoro::Task<void> pickDate(bool forFrom);
    [[nodiscard]] QCoro::Task<void> exportTransactions();
    [[nodiscard]] QCoro::Task<void> exportExpenses();

private:
    [[nodiscard]] QCoro::Task<void> run(bool transactions);
    void notify() { m_changed.emitNow(); }

    RangeBoundPicker m_picker;
    NoticeSink m_notify;
    ExportDesktop m_desktop;
    ExportRangeFields m_range;
    bool m_exportingTransactions = false;
    bool m_exportingExpenses = false;
    ui::Signal m_changed;
    // Carries no data; its lifetime is the message. Tasks keep a weak pointer to it, which expires
    // with the controller.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace velmora
