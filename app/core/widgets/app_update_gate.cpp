/*
 * Blocks a content widget behind a busy overlay until an asynchronous update check has ended. The
 * constructor starts the check detached; runCheck awaits it and then calls back to store the
 * result, lift the overlay, enable the content and emit checkFinished.
 */
#include "app/core/widgets/app_update_gate.h"

#include "app/core/services/app_update_service.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVBoxLayout>

namespace velmora {

namespace {

[[nodiscard]] QCoro::Task<void> runCheck(QPointer<AppUpdateGate> gate,
                                         std::function<void(std::optional<QString>)> done) {
    std::optional<QString> update;
    try {
        update = co_await AppUpdateService::checkForUpdate();
    } catch (...) {
        debugLog(QStringLiteral("AppUpdateGate"),
                 QStringLiteral("Update check failed: %1").arg(currentErrorMessage()));
    }
    // The gate may be destroyed during the wait. The callback uses its pointer unchecked and
    // relies on this test, with no wait in between.
    if (gate) {
        done(update);
    }
}

} // namespace

AppUpdateGate::AppUpdateGate(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content ? content : new QWidget) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    m_overlay = new ui::BusyOverlay(this, QColor(Qt::white));
    m_content->setEnabled(false);
    // The busy state must be set before the check starts: a QCoro task runs at once up to its
    // first wait, so a check that ends without waiting would otherwise be covered again.
    m_overlay->setBusy(true);
    QPointer<AppUpdateGate> self = this;
    runDetached(runCheck(self,
                         [self](std::optional<QString> update) {
                             self->m_update = std::move(update);
                             self->m_checking = false;
                             self->m_overlay->setBusy(false);
                             self->m_content->setEnabled(true);
                             emit self->checkFinished();
                         }),
                QStringLiteral("AppUpdateGate"));
}

} // namespace velmora
