/*
 * Holds one picked screenshot and turns it into a new order. setPicked() shrinks the image if it
 * is too wide and stores it, then submit() checks the media service's configuration and passes the
 * bytes to the import service. The submitting flag blocks a second run while one is waiting, and a
 * lifetime watch keeps a resumed coroutine from touching a destroyed controller.
 */
#include "app/features/zomato/controllers/add_zomato_order_controller.h"

#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/services/zomato_screenshot_import_service.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <exception>

namespace velmora {

namespace {

constexpr int kMaxWidth = 2000;
constexpr int kQuality = 85;

} // namespace

AddZomatoOrderController::AddZomatoOrderController(QObject* parent)
    : QObject(parent) {}

// Bytes that do not decode as an image come back unchanged, as does a width of exactly 2000. A
// 4000x3000 picture becomes 2000x1500, and "order.png" is renamed "order.jpg". A null or empty
// file name is left alone.
QByteArray AddZomatoOrderController::fitForUpload(const QByteArray& bytes, QString* fileName) {
    QImage image;
    if (!image.loadFromData(bytes) || image.width() <= kMaxWidth) {
        return bytes;
    }
    QByteArray scaled;
    QBuffer buffer(&scaled);
    buffer.open(QIODevice::WriteOnly);
    image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation).save(&buffer, "JPEG", kQuality);
    if (fileName && !fileName->isEmpty()) {
        *fileName = QFileInfo(*fileName).completeBaseName() + QStringLiteral(".jpg");
    }
    return scaled;
}

void AddZomatoOrderController::setPicked(QByteArray bytes, QString fileName) {
    // fitForUpload() may rewrite fileName, so the name is stored only after this call.
    m_bytes = fitForUpload(bytes, &fileName);
    m_fileName = fileName;
    emit changed();
}

QCoro::Task<void> AddZomatoOrderController::submit() {
    if (m_submitting) {
        co_return;
    }
    if (!m_bytes) {
        emit notice(kNothingPickedMessage);
        co_return;
    }
    m_submitting = true;
    emit changed();
    // Taken before the first co_await, since the controller may be destroyed during any of the
    // waits; each resumption tests it before using members or emitting.
    const LifetimeGuard::Watch alive = m_guard.watch();
    try {
        const bool configured = co_await ImageKitSettings::isConfigured();
        if (!alive) {
            co_return;
        }
        if (!configured) {
            emit notConfigured();
        } else {
            // An image without a name gets one from the current time in milliseconds.
            const QString name =
                m_fileName.isEmpty()
                    ? QStringLiteral("zomato_%1.jpg").arg(Clock::instance().nowMs())
                    : m_fileName;
            const ZomatoScreenshotImportService service =
                ZomatoScreenshotImportService::withRegisteredRepository();
            // std::nullopt names no existing order, so the import creates a new one.
            QCoro::Task<ZomatoScreenshotImportResult> importing =
                service.import(*m_bytes, std::nullopt, name);
            co_await std::move(importing);
            if (!alive) {
                co_return;
            }
            emit created(kCreatedMessage);
            // Success returns with m_submitting still set, so this controller creates no second
            // order. The other outcomes fall through to the reset below and allow another try.
            co_return;
        }
    } catch (const std::exception& error) {
        if (alive) {
            emit failed(errorMessage(error, ExceptionPrefix::firstOccurrence));
        }
    }
    if (alive) {
        m_submitting = false;
        emit changed();
    }
}

} // namespace velmora
