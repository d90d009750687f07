#pragma once

#include "app/features/zomato/services/zomato_imagekit_cleanup_queue.h"
#include "platform/media/imagekit_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

using media::ImageKitUploadResult;

// The application's uploads to and deletions on the media service, for the restaurant in
// scope and inside its own folders ("/zomato-orders/<restaurant id>"). On the embedded store
// the device calls the service with the configuration of ImageKitSettings; through
// velmora-server the server makes the calls with the key it holds.
//
// An authentication failure is reported as it is and changes no configuration.
class ImageKitUploadService {
public:
    static inline const QString kScreenshotFolder = QStringLiteral("/zomato-orders");
    static inline const QString kBillFolder = QStringLiteral("/bill-receipts");
    static inline const QString kRestaurantLogoFolder = QStringLiteral("/restaurant-logos");
    static inline const QString kRestaurantQrFolder = QStringLiteral("/restaurant-qr-codes");

    // A non-empty address, or AppError with the message to show (through velmora-server a
    // file too large for the server says so: tooLargeMessage).
    [[nodiscard]] static QCoro::Task<ImageKitUploadResult>
    uploadFile(QByteArray bytes, QString fileName, QString folder);
    // A restaurant's logo or payment QR image (folder kRestaurantLogoFolder or
    // kRestaurantQrFolder), stored under "<folder>/<restaurant id>" for the super admin who
    // manages restaurants. Through velmora-server the server uploads with the restaurant's
    // configuration, else the operator's default one; on the embedded store the device uses the
    // configuration in force here. Without one: AppError(kProfileImagesNotConfigured).
    [[nodiscard]] static QCoro::Task<ImageKitUploadResult>
    uploadRestaurantImage(QByteArray bytes, QString fileName, QString folder, QString restaurantId);
    static inline const QString kProfileImagesNotConfigured = QStringLiteral(
        "The media service (ImageKit) is not configured, so logos and QR codes cannot be "
        "uploaded. The operator sets VELMORA_IMAGEKIT_PUBLIC_KEY, VELMORA_IMAGEKIT_PRIVATE_KEY "
        "and VELMORA_IMAGEKIT_URL_ENDPOINT (on velmora-server when one is used).");
    [[nodiscard]] static QCoro::Task<ImageKitUploadResult> uploadBillPdf(QByteArray bytes,
                                                                         QString fileName);
    [[nodiscard]] static QCoro::Task<ImageKitUploadResult> uploadScreenshot(QByteArray bytes,
                                                                            QString fileName);
    // A queued screenshot deletion. Fails only when the configuration cannot be loaded. A job
    // of another restaurant than the one in scope waits.
    [[nodiscard]] static QCoro::Task<ScreenshotDeletion>
    deleteScreenshot(ZomatoImageKitCleanupJob job);

    // "The image is too large to upload. Use one smaller than 4 MB."
    static QString tooLargeMessage(const QString& what, qint64 limit);
};

} // namespace velmora
