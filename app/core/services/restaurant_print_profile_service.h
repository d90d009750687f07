#pragma once

#include "app/records/restaurant.h"
#include "platform/common/lifetime_guard.h"
#include "platform/ui/service_registry.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

// What receipts and report documents print in their header for the restaurant in scope: its
// name, address, up to three mobile numbers, and its logo and payment QR images, downloaded
// once per address and kept in memory.
//
// The restaurant session fills it (loadFromRestaurant) and clears it at sign-out; readers call
// ensureLogoReady / ensureQrCodeReady before they read the images. Downloads go through the
// process-wide HTTPS trust (the default SSL configuration), with a time limit and a size cap;
// a download that fails leaves the picture as it was, and a document is then produced without
// it. Nothing is shown or stored on disk.
//
// Threading: GUI thread only. Two overlapping downloads of one picture both run; the one that
// finishes last wins, unless the restaurant's address changed meanwhile, in which case the
// finished download is dropped.
class RestaurantPrintProfileService : public ui::Service {
public:
    static constexpr int kDefaultDownloadTimeoutMs = 20000;
    static constexpr qint64 kDefaultMaxImageBytes = 10 * 1024 * 1024;

    RestaurantPrintProfileService();
    ~RestaurantPrintProfileService() override;
    RestaurantPrintProfileService(const RestaurantPrintProfileService&) = delete;
    RestaurantPrintProfileService& operator=(const RestaurantPrintProfileService&) = delete;

    // Takes the restaurant's header fields, drops a picture whose address changed, then tries
    // both pictures (logo first). Never fails.
    [[nodiscard]] QCoro::Task<void> loadFromRestaurant(Restaurant restaurant);
    [[nodiscard]] QCoro::Task<void> ensureLogoReady();
    [[nodiscard]] QCoro::Task<void> ensureQrCodeReady();
    // Forgets everything at once; restaurantName becomes "".
    void clear();

    const QString& restaurantName() const { return m_restaurantName; }
    const std::optional<QString>& address() const { return m_address; }
    const std::optional<QString>& mobile1() const { return m_mobile1; }
    const std::optional<QString>& mobile2() const { return m_mobile2; }
    const std::optional<QString>& mobile3() const { return m_mobile3; }
    const std::optional<QString>& logoUrl() const { return m_logoUrl; }
    const std::optional<QString>& qrCodeUrl() const { return m_qrCodeUrl; }

    const std::optional<QByteArray>& logoBytes() const { return m_logo.bytes; }
    const std::optional<QImage>& logoImage() const { return m_logo.image; }
    const std::optional<QString>& loadedLogoUrl() const { return m_logo.loadedUrl; }
    const std::optional<QByteArray>& qrCodeBytes() const { return m_qrCode.bytes; }
    const std::optional<QImage>& qrCodeImage() const { return m_qrCode.image; }
    const std::optional<QString>& loadedQrCodeUrl() const { return m_qrCode.loadedUrl; }

    // A mobile in its display form ("+919876543210"); absent when missing or blank.
    std::optional<QString> displayMobile1() const;
    std::optional<QString> displayMobile2() const;
    std::optional<QString> displayMobile3() const;
    // The display forms that are present, joined with ", "; "" when none.
    QString displayMobilesLine() const;

    // Limits of one picture download (for tests; the defaults suit a receipt logo).
    void setDownloadLimits(int timeoutMs, qint64 maxBytes);

private:
    // One downloaded picture; its three parts are set and cleared together.
    struct Picture {
        std::optional<QByteArray> bytes;
        std::optional<QImage> image;
        std::optional<QString> loadedUrl;

        void reset() { *this = Picture(); }
    };

    enum class PictureKind { logo, qrCode };

    Picture& pictureOf(PictureKind kind) { return kind == PictureKind::logo ? m_logo : m_qrCode; }
    const std::optional<QString>& urlOf(PictureKind kind) const {
        return kind == PictureKind::logo ? m_logoUrl : m_qrCodeUrl;
    }
    [[nodiscard]] QCoro::Task<void> ensurePictureReady(PictureKind kind);
    // The body of a 200 answer that is not empty and within the limits; nothing otherwise.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> download(QString address);

    QString m_restaurantName;
    std::optional<QString> m_address;
    std::optional<QString> m_mobile1;
    std::optional<QString> m_mobile2;
    std::optional<QString> m_mobile3;
    std::optional<QString> m_logoUrl;
    std::optional<QString> m_qrCodeUrl;
    Picture m_logo;
    Picture m_qrCode;

    int m_downloadTimeoutMs = kDefaultDownloadTimeoutMs;
    qint64 m_maxImageBytes = kDefaultMaxImageBytes;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<QPointer<QNetworkReply>> m_runningReplies;
    // Running downloads notice through it that the service is gone.
    LifetimeGuard m_lifetime;
};

} // namespace velmora
