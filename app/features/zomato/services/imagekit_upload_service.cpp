/*
 * Uploads files to the media service and deletes order screenshots from it, by one of two routes
 * chosen on each call. If the current store is a remote one, the request goes over its connection
 * and the server does the work; otherwise the device loads the configuration and calls the service
 * itself. The public upload methods all end in uploadInto, which picks the route and turns size
 * and certificate failures into messages for the user. Deletion picks its route in the same way
 * but reports an outcome that tells whether the job is finished. No state is kept here: store,
 * session and configuration are looked up when needed.
 */
#include "app/features/zomato/services/imagekit_upload_service.h"

#include "app/core/network/ssl_error_utils.h"
#include "app/core/services/restaurant_session.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "platform/common/app_error.h"
#include "platform/docstore/docstore.h"
#include "platform/remote/remote_media.h"
#include "platform/remote/remote_store.h"
#include "platform/ui/service_registry.h"

namespace velmora {

namespace {

// The restaurant whose folders are used. Callers read it before their first wait, so a change of
// restaurant during a transfer does not redirect it. Without a registered session it falls back to
// the default id.
QString scope() {
    return ui::Registry::isRegistered<RestaurantSession>()
               ? ui::Registry::find<RestaurantSession>().scopedRestaurantId()
               : QString::fromLatin1(RestaurantSession::kDefaultRestaurantId);
}

// Null means that the store is not a remote one, and callers take that as the sign to call the
// media service directly.
std::shared_ptr<remote::RemoteConnection> serverConnection() {
    const auto store =
        std::dynamic_pointer_cast<remote::RemoteStore>(docstore::Firestore::instance().store());
    return store ? store->connection() : nullptr;
}

// The device's own route. The arguments are taken by value because the coroutine goes on using
// them after it has been suspended.
QCoro::Task<ImageKitUploadResult> uploadDirect(QByteArray bytes, QString fileName, QString folder,
                                               QString restaurant,
                                               std::optional<QString> notConfigured) {
    const ImageKitConfig config = co_await ImageKitSettings::load();
    // Checked before any request is made. A caller's own text wins; without one the message lists
    // the fields that are lacking.
    if (!config.isValid()) {
        throw AppError(
            notConfigured.value_or(ImageKitConfig::notConfiguredMessage(config.missingFields())));
    }
    const media::ImageKitClient client(config.privateKey);
    // The restaurant id is appended to the folder: "/zomato-orders" and "default" give
    // "/zomato-orders/default".
    QCoro::Task<ImageKitUploadResult> upload =
        client.upload(std::move(bytes), fileName, media::restaurantMediaFolder(folder, restaurant));
    ImageKitUploadResult stored = co_await std::move(upload);
    co_return stored;
}

// The server's route. Folder and restaurant travel as separate fields, and no configuration is
// loaded or checked on the device.
QCoro::Task<ImageKitUploadResult> uploadThroughServer(std::shared_ptr<remote::RemoteConnection> c,
                                                      QByteArray bytes, QString fileName,
                                                      QString folder, QString restaurant) {
    remote::wire::MediaUploadRequest request{restaurant, folder, fileName, std::move(bytes)};
    QCoro::Task<remote::wire::MediaUploadReply> upload =
        remote::RemoteMedia::upload(std::move(c), std::move(request));
    const remote::wire::MediaUploadReply stored = co_await std::move(upload);
    co_return ImageKitUploadResult{stored.url, stored.fileId};
}

} // namespace

QString ImageKitUploadService::tooLargeMessage(const QString& what, qint64 limit) {
    // Divided as a double and printed with three significant digits: 4194304 bytes give "4",
    // 1572864 give "1.5".
    const double megabytes = static_cast<double>(limit) / (1024 * 1024);
    return QStringLiteral("The %1 is too large to upload. Use one smaller than %2 MB.")
        .arg(what, QString::number(megabytes, 'g', 3));
}

namespace {

// Common end of all uploads. An exception inside either route is kept in its task and thrown again
// at the co_await, so the one try block below covers both.
QCoro::Task<ImageKitUploadResult> uploadInto(QByteArray bytes, QString fileName, QString folder,
                                             QString restaurant,
                                             std::optional<QString> notConfigured) {
    // Normalized first, so that both routes get the same form and the comparison with kBillFolder
    // below can match.
    const QString base = media::ImageKitClient::normalizeFolder(folder);
    std::shared_ptr<remote::RemoteConnection> connection = serverConnection();
    // Only the chosen branch is evaluated, so the bytes are moved once. The notConfigured text
    // goes to the direct route alone.
    QCoro::Task<ImageKitUploadResult> upload =
        connection
            ? uploadThroughServer(std::move(connection), std::move(bytes), fileName, base,
                                  restaurant)
            : uploadDirect(std::move(bytes), fileName, base, restaurant, std::move(notConfigured));
    try {
        ImageKitUploadResult stored = co_await std::move(upload);
        // Kept ahead of the general handler because the message needs the limit this error
        // carries.
        co_return stored;
    } catch (const remote::RequestTooLargeError& error) {
        throw AppError(ImageKitUploadService::tooLargeMessage(
            base == ImageKitUploadService::kBillFolder ? QStringLiteral("file")
                                                       : QStringLiteral("image"),
            error.limit()));
    } catch (const std::exception& error) {
        if (SslErrorUtils::isCertificateVerifyFailed(error)) {
            throw AppError(SslErrorUtils::userMessage(error));
        }
        // Rethrown as it is, so an AppError from the route, such as the one for a lacking
        // configuration, keeps its type and text.
        throw;
    }
}

} // namespace

QCoro::Task<ImageKitUploadResult>
ImageKitUploadService::uploadFile(QByteArray bytes, QString fileName, QString folder) {
    // Not a coroutine itself: scope() is read at the moment of the call.
    return uploadInto(std::move(bytes), std::move(fileName), std::move(folder), scope(),
                      std::nullopt);
}

QCoro::Task<ImageKitUploadResult>
ImageKitUploadService::uploadRestaurantImage(QByteArray bytes, QString fileName, QString folder,
                                             QString restaurantId) {
    // The restaurant is the caller's choice and not the one in scope, since the person who manages
    // restaurants uploads for others.
    return uploadInto(std::move(bytes), std::move(fileName), std::move(folder),
                      std::move(restaurantId), kProfileImagesNotConfigured);
}

QCoro::Task<ImageKitUploadResult> ImageKitUploadService::uploadBillPdf(QByteArray bytes,
                                                                       QString fileName) {
    // The bill folder also decides the wording when the upload is too large: "file" instead of
    // "image".
    return uploadFile(std::move(bytes), std::move(fileName), kBillFolder);
}

QCoro::Task<ImageKitUploadResult> ImageKitUploadService::uploadScreenshot(QByteArray bytes,
                                                                          QString fileName) {
    return uploadFile(std::move(bytes), std::move(fileName), kScreenshotFolder);
}

// Gives done when the job is finished, notConfigured when it has to wait for a configuration or
// for its restaurant, and retryLater when the attempt did not succeed.
QCoro::Task<ScreenshotDeletion>
ImageKitUploadService::deleteScreenshot(ZomatoImageKitCleanupJob job) {
    const QString restaurant = scope();
    // A job without a restaurant id, or with an empty one, counts as belonging to the restaurant
    // in scope. A job for "r9" while "default" is in scope returns here before any request.
    if (job.restaurantId && !job.restaurantId->isEmpty() && *job.restaurantId != restaurant) {
        co_return ScreenshotDeletion::notConfigured; // deleted once that restaurant is in scope
    }
    // Either value may be absent and is then passed on as an empty string; a job can be identified
    // by file id or by address.
    const QString fileId = job.fileId.value_or(QString()).trimmed();
    const QString url = job.screenshotUrl.value_or(QString()).trimmed();
    if (std::shared_ptr<remote::RemoteConnection> connection = serverConnection()) {
        remote::wire::MediaDeleteRequest request{restaurant, fileId, url};
        QCoro::Task<remote::wire::MediaDeleteOutcome> deleting =
            remote::RemoteMedia::deleteFile(std::move(connection), std::move(request));
        const remote::wire::MediaDeleteOutcome outcome = co_await std::move(deleting);
        switch (outcome) {
        case remote::wire::MediaDeleteOutcome::done:
            co_return ScreenshotDeletion::done;
        case remote::wire::MediaDeleteOutcome::notConfigured:
            co_return ScreenshotDeletion::notConfigured;
        // Leaves the switch for the return below, which also covers a value outside the three
        // cases, so an unknown outcome is tried again and not taken as done.
        case remote::wire::MediaDeleteOutcome::retryLater:
            break;
        }
        co_return ScreenshotDeletion::retryLater;
    }
    // Outside any try block: a failure to load the configuration reaches the caller as an
    // exception, not as an outcome.
    const ImageKitConfig config = co_await ImageKitSettings::load();
    if (!config.isValid()) {
        co_return ScreenshotDeletion::notConfigured;
    }
    const media::ImageKitClient client(config.privateKey);
    // The restaurant's screenshot folder is passed along to confine the deletion to it.
    QCoro::Task<bool> deleting =
        client.deleteInFolder(fileId, url, config.urlEndpoint,
                              media::restaurantMediaFolder(kScreenshotFolder, restaurant));
    const bool gone = co_await std::move(deleting);
    co_return gone ? ScreenshotDeletion::done : ScreenshotDeletion::retryLater;
}

} // namespace velmora
