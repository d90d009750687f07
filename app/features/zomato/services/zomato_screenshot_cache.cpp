/*
 * Downloads images by URL and keeps the decoded ones in a process-wide list, latest download
 * first. load answers from that list when it can; otherwise it fetches, checks and decodes, and
 * only a decoded image reaches keep, so a failed load is tried afresh next time.
 */
#include "app/features/zomato/services/zomato_screenshot_cache.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

namespace velmora {

namespace {

QList<QPair<QString, QImage>>& images() {
    static QList<QPair<QString, QImage>> kept;
    return kept;
}

QNetworkAccessManager& network() {
    static QNetworkAccessManager* manager = new QNetworkAccessManager();
    return *manager;
}

void keep(const QString& url, const QImage& image) {
    auto& kept = images();
    // Two overlapping loads of one URL thus leave a single entry. Looking an image up does not
    // move it, so the oldest download is dropped first.
    kept.removeIf([&](const QPair<QString, QImage>& entry) { return entry.first == url; });
    kept.prepend({url, image});
    while (kept.size() > ZomatoScreenshotCache::kCapacity) {
        kept.removeLast();
    }
}

} // namespace

std::optional<QImage> ZomatoScreenshotCache::cached(const QString& url) {
    for (const auto& [address, image] : images()) {
        if (address == url) {
            return image;
        }
    }
    return std::nullopt;
}

void ZomatoScreenshotCache::clear() {
    images().clear();
}

QCoro::Task<std::optional<QImage>> ZomatoScreenshotCache::load(QString url) {
    if (std::optional<QImage> kept = cached(url)) {
        co_return kept;
    }
    const QUrl address(url.trimmed());
    if (!address.isValid() || address.scheme().isEmpty()) {
        co_return std::nullopt;
    }
    QNetworkRequest request(address);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = network().get(request);
    co_await qCoro(reply).waitForFinished();
    // Deletion waits for the event loop, so the reads below still work as long as no co_await
    // comes between.
    reply->deleteLater();
    // A reply without an HTTP status gives 0 here and is rejected.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        co_return std::nullopt;
    }
    // The one extra byte tells an image of exactly the limit from a larger one.
    const QByteArray bytes = reply->read(kMaxBytes + 1);
    QImage image;
    if (bytes.size() > kMaxBytes || !image.loadFromData(bytes)) {
        co_return std::nullopt;
    }
    keep(url, image);
    co_return image;
}

} // namespace velmora
