#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace velmora {

// Screenshots of delivery-platform orders, downloaded once and kept in memory for the cards and
// the viewer: the last 24 images, up to 12 MB each, downloads limited to 20 seconds.
// Threading: GUI thread only.
class ZomatoScreenshotCache {
public:
    static constexpr int kCapacity = 24;
    static constexpr qint64 kMaxBytes = 12 * 1024 * 1024;
    static constexpr int kTimeoutMs = 20000;

    // The image at the address; none when it cannot be downloaded or decoded.
    [[nodiscard]] static QCoro::Task<std::optional<QImage>> load(QString url);
    // A kept image, without downloading.
    static std::optional<QImage> cached(const QString& url);
    static void clear();
};

} // namespace velmora
