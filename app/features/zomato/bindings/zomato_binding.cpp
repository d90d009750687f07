#include "app/features/zomato/bindings/zomato_binding.h"

#include "app/core/services/shell_pages.h"
#include "app/features/tables/services/dashboard_entry_points.h"
#include "app/features/zomato/repositories/zomato_orders_repository.h"
#include "app/features/zomato/services/zomato_order_serve_service.h"
#include "app/features/zomato/services/zomato_share_intent_service.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

#include <memory>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("ZomatoBinding");

QCoro::Task<ScreenshotDeletion> deleteOnMediaService(ZomatoImageKitCleanupJob) {
    co_return ScreenshotDeletion::notConfigured;
}

} // namespace

void ZomatoBinding::dependencies() {
    using ui::LazyKind;
    using ui::Registry;
    Registry::lazyPut<ZomatoOrdersRepository>(
        [] { return std::make_unique<ZomatoOrdersRepository>(); }, LazyKind::reCreatable);
    Registry::lazyPut<ZomatoOrderServeService>(
        [] {
            return std::make_unique<ZomatoOrderServeService>(
                Registry::find<ZomatoOrdersRepository>(), deleteOnMediaService);
        },
        LazyKind::reCreatable);
    if (!Registry::isRegistered<ZomatoShareIntentService>()) {
        Registry::put<ZomatoShareIntentService>(std::make_unique<ZomatoShareIntentService>());
    }
    DashboardEntryPoints::serveZomatoOrder() = [](std::optional<QString> completedBy,
                                                  QString docId) {
        return Registry::find<ZomatoOrderServeService>().serveOrder(std::move(completedBy),
                                                                    std::move(docId));
    };
    ShellPages::addOpenHook(QStringLiteral("ZomatoScreenshotCleanup"), [] {
        if (!Registry::isRegistered<ZomatoOrderServeService>()) {
            return;
        }
        const ZomatoOrderServeService& service = Registry::find<ZomatoOrderServeService>();
        runDetached(service.processPendingCleanups(), kTag,
                    QStringLiteral("Retrying screenshot deletions"));
    });
}

} // namespace velmora
