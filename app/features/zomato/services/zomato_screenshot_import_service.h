#pragma once

#include "app/features/zomato/repositories/zomato_orders_repository.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmora {

struct ZomatoScreenshotImportResult {
    QString orderName;
    bool created = false; // a new order; false: attached to an existing one
};

// A screenshot uploaded to the media service and turned into a new delivery-platform order or
// attached to an open one. A screenshot uploaded for an order that could not be written is
// queued for deletion, so no file stays on the service without an order.
class ZomatoScreenshotImportService {
public:
    static inline const QString kNotConfiguredMessage = QStringLiteral(
        "ImageKit is not configured. Open Settings \u2192 Zomato / ImageKit and save your keys.");

    explicit ZomatoScreenshotImportService(ZomatoOrdersRepository repository = {});
    static ZomatoScreenshotImportService withRegisteredRepository() {
        return ZomatoScreenshotImportService(ZomatoOrdersRepository::registered());
    }

    // Failures throw AppError with the message to show.
    [[nodiscard]] QCoro::Task<ZomatoScreenshotImportResult>
    import(QByteArray bytes, std::optional<QString> existingDocId, QString fileName) const;

private:
    ZomatoOrdersRepository m_repository;
};

} // namespace velmora
