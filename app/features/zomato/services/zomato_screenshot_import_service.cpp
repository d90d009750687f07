/*
 * Turns screenshot bytes into a stored file and then into an order. The import checks the
 * configuration, uploads, and writes the returned file id and URL to an existing or a new order,
 * so the upload has to come first. If the order write throws, the file goes to the cleanup queue
 * and the error goes on to the caller.
 */
#include "app/features/zomato/services/zomato_screenshot_import_service.h"

#include "app/core/services/restaurant_session.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/services/imagekit_upload_service.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/detached_task.h"
#include "platform/ui/service_registry.h"

namespace velmora {

namespace {

// The upload's file leaves the service again when its order could not be written.
void queueOrphan(const ImageKitUploadResult& stored) {
    ZomatoImageKitCleanupJob job;
    // The URL takes the place of an empty file id, so the job still has something to be told apart
    // by: file id "abc" gives "unsaved-abc".
    job.id = QStringLiteral("unsaved-") + (stored.fileId.isEmpty() ? stored.url : stored.fileId);
    job.fileId = stored.fileId.isEmpty() ? std::nullopt : std::optional<QString>(stored.fileId);
    job.screenshotUrl = stored.url;
    job.createdAtMs = Clock::instance().nowMs();
    if (ui::Registry::isRegistered<RestaurantSession>()) {
        job.restaurantId = ui::Registry::find<RestaurantSession>().scopedRestaurantId();
    }
    ZomatoImageKitCleanupQueue::enqueue(job);
    runDetached(
        ZomatoImageKitCleanupQueue::processJob(job, ImageKitUploadService::deleteScreenshot),
        QStringLiteral("ZomatoScreenshotImportService"));
}

} // namespace

ZomatoScreenshotImportService::ZomatoScreenshotImportService(ZomatoOrdersRepository repository)
    : m_repository(std::move(repository)) {}

QCoro::Task<ZomatoScreenshotImportResult>
ZomatoScreenshotImportService::import(QByteArray bytes, std::optional<QString> existingDocId,
                                      QString fileName) const {
    // Copied into the coroutine frame, so nothing after a suspension reads the service object,
    // which may be gone by then.
    const ZomatoOrdersRepository repository = m_repository;
    if (!co_await ImageKitSettings::isConfigured()) {
        throw AppError(kNotConfiguredMessage);
    }
    QCoro::Task<ImageKitUploadResult> upload =
        ImageKitUploadService::uploadScreenshot(std::move(bytes), fileName);
    const ImageKitUploadResult stored = co_await std::move(upload);
    ZomatoScreenshotImportResult result;
    QString docId = existingDocId.value_or(QString());
    try {
        if (!docId.isEmpty()) {
            co_await repository.attachScreenshotToOrder(docId, stored.fileId, stored.url);
        } else {
            docId = co_await repository.createFromScreenshot(stored.fileId, stored.url);
            result.created = true;
        }
    } catch (...) {
        // A catch block cannot co_await, so the deletion runs detached and the rethrow does not
        // wait for it.
        queueOrphan(stored);
        throw;
    }
    // Kept outside the try: the order now refers to the file, so a failing name lookup must not
    // queue it for deletion.
    const std::optional<QString> name = co_await repository.getOrderName(docId);
    result.orderName = name.value_or(QStringLiteral("Zomato order"));
    co_return result;
}

} // namespace velmora
