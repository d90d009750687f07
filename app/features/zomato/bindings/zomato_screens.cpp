/*
 * The functions through which other features open the delivery-platform screens and serve an
 * order. Each one passes its arguments to a sheet, viewer, card widget or registered service, so
 * callers need only the small header. Those that return a task finish with the work they await,
 * while openAddOrder() starts its sheet detached and createOrderCardBody() builds its widget
 * directly.
 */
#include "app/features/zomato/bindings/zomato_screens.h"

#include "app/features/zomato/services/zomato_order_serve_service.h"
#include "app/features/zomato/views/add_zomato_order_sheet.h"
#include "app/features/zomato/views/import_shared_zomato_sheet.h"
#include "app/features/zomato/widgets/zomato_order_card_body.h"
#include "app/features/zomato/widgets/zomato_screenshot_viewer.h"
#include "platform/common/app_error.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

namespace velmora::zomato_screens {

QCoro::Task<void> serveOrder(std::optional<QString> completedBy, QString docId) {
    if (!ui::Registry::isRegistered<ZomatoOrderServeService>()) {
        // Being thrown inside a coroutine, this error reaches the caller when the returned task is
        // awaited.
        throw AppError(QStringLiteral("Zomato orders are not set up on this device."));
    }
    co_await ui::Registry::find<ZomatoOrderServeService>().serveOrder(std::move(completedBy),
                                                                      std::move(docId));
}

void openAddOrder() {
    // Nobody awaits this sheet, so the task goes to runDetached() with a tag and a description.
    runDetached(AddZomatoOrderSheet::show(), QStringLiteral("ZomatoScreens"),
                QStringLiteral("The Zomato order sheet"));
}

QCoro::Task<bool> importPastedScreenshot(QString fileName, QByteArray bytes) {
    co_return co_await ImportSharedZomatoSheet::show(std::move(fileName), std::move(bytes));
}

QWidget* createOrderCardBody(QString screenshotUrl, QString status, bool compact, QWidget* parent) {
    // The parent passed in owns the widget, as is usual in Qt.
    return new ZomatoOrderCardBody(std::move(screenshotUrl), std::move(status), compact, parent);
}

QCoro::Task<void> showScreenshot(QString imageUrl, QString title) {
    ZomatoScreenshotViewer::Options options;
    options.imageUrl = std::move(imageUrl);
    options.title = std::move(title);
    co_await ZomatoScreenshotViewer::show(std::move(options));
}

} // namespace velmora::zomato_screens
