/*
 * Runs the date picking and the two exports as coroutines that share one busy rule and one range.
 * Both exports go through run(), which validates the range, raises a flag, awaits the file and
 * reports the outcome. After each wait a weak pointer to m_alive tells whether the controller
 * still exists before its members are touched.
 */
#include "app/features/export/controllers/export_controller.h"

#include "app/features/export/services/export_excel_service.h"
#include "platform/common/app_error.h"

#include <utility>

namespace velmora {

ExportController::ExportController(RangeBoundPicker picker, NoticeSink notify,
                                   ExportDesktop desktop)
    : m_picker(std::move(picker))
    , m_notify(std::move(notify))
    , m_desktop(std::move(desktop)) {}

QCoro::Task<void> ExportController::pickDate(bool forFrom) {
    if (isBusy()) {
        co_return;
    }
    std::weak_ptr<int> alive = m_alive;
    QCoro::Task<bool> picking = m_range.pick(forFrom, m_picker);
    const bool picked = co_await std::move(picking);
    if (!alive.expired() && picked) {
        notify();
    }
}

QCoro::Task<void> ExportController::exportTransactions() {
    return run(true);
}

QCoro::Task<void> ExportController::exportExpenses() {
    return run(false);
}

QCoro::Task<void> ExportController::run(bool transactions) {
    if (isBusy()) {
        co_return;
    }
    // Checked before the flag is raised, so a range that cannot be built ends the call without a
    // busy phase.
    const std::optional<ExportDateRange> range = m_range.build(m_notify);
    if (!range) {
        co_return;
    }
    std::weak_ptr<int> alive = m_alive;
    // A reference to a member, so it must not be used after the wait until alive has been checked.
    bool& flag = transactions ? m_exportingTransactions : m_exportingExpenses;
    flag = true;
    notify();
    QCoro::Task<ExportDelivery> exporting =
        transactions ? ExportExcelService::exportTransactions(*range, m_desktop)
                     : ExportExcelService::exportExpenses(*range, m_desktop);
    const QString hint = QStringLiteral(
        "Use the share window to send the file. If an app only shares text, attach the saved "
        "file manually.");
    const Notice outcome =
        co_await exportOutcome(std::move(exporting), QStringLiteral("Excel"), hint);
    if (alive.expired()) {
        co_return;
    }
    // Cleared and signalled before the notice, so listeners already see the controller idle when
    // it appears.
    flag = false;
    notify();
    m_notify(outcome);
}

} // namespace velmora
