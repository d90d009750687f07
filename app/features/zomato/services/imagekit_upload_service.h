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

    // A non-empty address, or AppError with the message to show (through velmora-server a
    // file too large for the server says so: tooLargeMessage).
    [[nodiscard]] static QCoro::Task<ImageKitUploadResult>
    uploadFile(QByteArray bytes, QString fileName, QString folder);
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
