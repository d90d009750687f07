/*
 * Keeps the header data that printed documents read, and fetches its two pictures over HTTP.
 * loadFromRestaurant() copies the fields, drops pictures whose address changed and then runs
 * ensurePictureReady() for the logo and the QR code in turn. That method gets the bytes from
 * download(), checks that the address is still the wanted one, and stores the result only if it
 * decodes as an image. Code that resumes after a wait checks the lifetime watch before it touches
 * members, since the service may have been destroyed meanwhile.
 */
#include "app/core/services/restaurant_print_profile_service.h"

#include "app/core/utils/phone_number_rule.h"
#include "app/records/stored_text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

namespace velmora {

namespace {

std::optional<QString> displayMobile(const std::optional<QString>& mobile) {
    const std::optional<QString> trimmed = trimmedNonBlank(mobile);
    if (!trimmed.has_value()) {
        return std::nullopt;
    }
    return PhoneNumberRule::formatForDisplay(*trimmed);
}

// Relative addresses and schemes such as file: are refused here, before a request is made.
bool isDownloadableUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// QNetworkAccessManager, and the unique_ptr needs the complete type to delete it.
RestaurantPrintProfileService::RestaurantPrintProfileService()
    : m_network(std::make_unique<QNetworkAccessManager>()) {}

RestaurantPrintProfileService::~RestaurantPrintProfileService() {
    // Must come before the aborts: a download resumed by its abort then finds the watch expired
    // and returns without using members.
    m_lifetime.release();
    // Aborting finishes each waiting download, which then sees that the service is gone.
    const auto replies = m_runningReplies;
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply) {
            reply->abort();
        }
    }
}

void RestaurantPrintProfileService::setDownloadLimits(int timeoutMs, qint64 maxBytes) {
    // Each download reads both limits when it starts, so one already running keeps the old values.
    m_downloadTimeoutMs = timeoutMs;
    m_maxImageBytes = maxBytes;
}

// The task starts eagerly, so the header fields are in place when the call returns, even while the
// pictures are still loading.
QCoro::Task<void> RestaurantPrintProfileService::loadFromRestaurant(Restaurant restaurant) {
    m_restaurantName = restaurant.name;
    m_address = restaurant.address;
    m_mobile1 = restaurant.mobile1;
    m_mobile2 = restaurant.mobile2;
    m_mobile3 = restaurant.mobile3;
    m_logoUrl = restaurant.logoUrl;
    m_qrCodeUrl = restaurant.qrCodeUrl;

    // The stored address is compared with the trimmed one kept at download, so an address
    // stored with blanks around it is fetched again at every load.
    if (m_logoUrl != m_logo.loadedUrl) {
        m_logo.reset();
    }
    if (m_qrCodeUrl != m_qrCode.loadedUrl) {
        m_qrCode.reset();
    }

    const LifetimeGuard::Watch alive = m_lifetime.watch();
    co_await ensureLogoReady();
    if (!alive) {
        co_return;
    }
    co_await ensureQrCodeReady();
}

QCoro::Task<void> RestaurantPrintProfileService::ensureLogoReady() {
    return ensurePictureReady(PictureKind::logo);
}

QCoro::Task<void> RestaurantPrintProfileService::ensureQrCodeReady() {
    return ensurePictureReady(PictureKind::qrCode);
}

QCoro::Task<void> RestaurantPrintProfileService::ensurePictureReady(PictureKind kind) {
    const std::optional<QString> address = trimmedNonBlank(urlOf(kind));
    if (!address.has_value()) {
        co_return;
    }
    // A failed download leaves loadedUrl unchanged, so the next call for that address tries again.
    if (pictureOf(kind).bytes.has_value() && pictureOf(kind).loadedUrl == address) {
        co_return;
    }

    const LifetimeGuard::Watch alive = m_lifetime.watch();
    const std::optional<QByteArray> body = co_await download(*address);
    if (!alive || !body.has_value()) {
        co_return;
    }
    // The restaurant (or its picture) changed while this ran: its answer is no longer wanted.
    if (trimmedNonBlank(urlOf(kind)) != address) {
        co_return;
    }
    // The format is recognised from the bytes themselves; the answer's Content-Type plays no part.
    QImage image = QImage::fromData(*body);
    if (image.isNull()) {
        co_return; // not a picture the documents can print
    }
    // Nothing is awaited from here on, so readers see either the old picture or all three new
    // parts.
    Picture& picture = pictureOf(kind);
    picture.bytes = *body;
    picture.image = std::move(image);
    picture.loadedUrl = *address;
}

QCoro::Task<std::optional<QByteArray>> RestaurantPrintProfileService::download(QString address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!isDownloadableUrl(url)) {
        co_return std::nullopt;
    }

    QNetworkRequest request(url);
    const qint64 maxBytes = m_maxImageBytes;
    QNetworkReply* reply = m_network->get(request);
    m_runningReplies.append(reply);

    // Shared with the handlers below, which belong to the reply and may outlive this coroutine's
    // frame.
    const auto tooLarge = std::make_shared<bool>(false);
    // The reply is the timer's context, so the abort is dropped if the reply is deleted first.
    QTimer::singleShot(m_downloadTimeoutMs, reply, [reply] { reply->abort(); });
    // Refuses a body by its announced length, before it is transferred.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            *tooLarge = true;
            reply->abort();
        }
    });
    // Catches a body that grows past the cap when no usable length was announced.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes, tooLarge](qint64 received, qint64) {
                         if (received > maxBytes) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });

    const LifetimeGuard::Watch alive = m_lifetime.watch();
    // An abort also finishes the reply, so the time limit, the size cap and the destructor all end
    // this wait.
    co_await qCoro(reply).waitForFinished();
    if (!alive) {
        co_return std::nullopt;
    }
    m_runningReplies.removeAll(reply);
    // Deletion waits for the event loop, so the reply can still be read below, where nothing more
    // is awaited.
    reply->deleteLater();

    // Without an HTTP status this is 0 and the answer is refused.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (*tooLarge || reply->error() != QNetworkReply::NoError || status != 200) {
        co_return std::nullopt;
    }
    QByteArray body = reply->readAll();
    if (body.isEmpty() || body.size() > maxBytes) {
        co_return std::nullopt;
    }
    co_return body;
}

// A download still running is not aborted; it finds its address gone when it ends and drops its
// result.
void RestaurantPrintProfileService::clear() {
    m_restaurantName.clear();
    m_address.reset();
    m_mobile1.reset();
    m_mobile2.reset();
    m_mobile3.reset();
    m_logoUrl.reset();
    m_qrCodeUrl.reset();
    m_logo.reset();
    m_qrCode.reset();
}

std::optional<QString> RestaurantPrintProfileService::displayMobile1() const {
    return displayMobile(m_mobile1);
}

std::optional<QString> RestaurantPrintProfileService::displayMobile2() const {
    return displayMobile(m_mobile2);
}

std::optional<QString> RestaurantPrintProfileService::displayMobile3() const {
    return displayMobile(m_mobile3);
}

// Missing numbers leave no stray separator: with the second one blank, the first and third are
// joined by a single ", ".
QString RestaurantPrintProfileService::displayMobilesLine() const {
    QStringList parts;
    for (const std::optional<QString>& mobile :
         {displayMobile1(), displayMobile2(), displayMobile3()}) {
        if (mobile.has_value() && !mobile->isEmpty()) {
            parts.append(*mobile);
        }
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace velmora
