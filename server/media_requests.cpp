// The media service's calls that velmora-server makes for its devices. The service's private key
// lives in each restaurant's ImageKit settings document, which only the restaurant's admins
// may read; devices send the file (or name a file to delete) and never receive the key. Each
// call goes into that restaurant's own folders only, and resumes after the service answered:
// by then the connection or the server may be gone (the lifetime watch tells).

#include "platform/common/app_error.h"
#include "platform/docstore/store_error.h"
#include "platform/media/imagekit_client.h"
#include "platform/media/imagekit_config.h"
#include "platform/remote/wire_requests.h"
#include "server/server_private.h"

namespace velmora::server {

namespace wire = remote::wire;
using docstore::ResourcePath;
using docstore::StoreError;
using docstore::StoreErrorCode;
using media::ImageKitClient;
using media::ImageKitConfig;

namespace {

// Answers the devices' media uploads and deletions and, separately, moves private keys out of
// restaurant documents. A request enters at handleMediaOperation; startUpload or startDelete
// checks the access and reads the configuration at once, then hands copies to a coroutine that
// talks to ImageKit. Once that has finished, a wrapping coroutine looks the connection up again by
// its id and sends the result or the error. Refusals made before the service is called leave
// handleMediaOperation as exceptions instead.
const QString kScreenshotFolder = QStringLiteral("/zomato-orders");
const QString kBillFolder = QStringLiteral("/bill-receipts");
const QString kLogoFolder = QStringLiteral("/restaurant-logos");
const QString kQrFolder = QStringLiteral("/restaurant-qr-codes");

constexpr auto kProfileImagesNotConfigured =
    "The media service (ImageKit) is not configured on the server, so logos and QR codes cannot "
    "be uploaded. The operator sets VELMORA_IMAGEKIT_PUBLIC_KEY, VELMORA_IMAGEKIT_PRIVATE_KEY and "
    "VELMORA_IMAGEKIT_URL_ENDPOINT for velmora-server.";

// Trimming makes a field of nothing but spaces count as empty, which the fallbacks in configFor
// and the key move rely on.
QString textOf(const docstore::StoredDocument& doc, const char* field) {
    return doc.fields.value(QString::fromLatin1(field)).toString().trimmed();
}

// A missing document reads like an empty field, so callers need not test for it first.
QString textOf(const std::optional<docstore::StoredDocument>& doc, const char* field) {
    return doc ? textOf(*doc, field) : QString();
}

// What the reply needs after the wait. It holds the connection's id and no pointer, because the
// connection may be closed and destroyed in the meantime.
struct MediaCall {
    quint64 connectionId = 0;
    qint64 requestId = 0;
    QString op;
    LifetimeGuard::Watch watch;
};

// The restaurant's configuration as the server holds it: the ImageKit settings document, with
// the restaurant document's public key and endpoint where the settings have none.
ImageKitConfig configFor(DocumentHost& host, const QString& restaurantId) {
    std::optional<docstore::StoredDocument> settings = host.getDocument(
        ResourcePath::parse(QStringLiteral("restaurants/%1/settings/imagekit").arg(restaurantId)));
    // Only the legacy restaurant falls back to the top-level settings, and only when its own
    // settings document is missing; one that exists with empty fields is used as it is.
    if (!settings && restaurantId == QLatin1String(AccessRules::kLegacyRestaurantId)) {
        settings = host.getDocument(ResourcePath::parse(QStringLiteral("settings/imagekit")));
    }
    const std::optional<docstore::StoredDocument> restaurant =
        host.getDocument(ResourcePath::parse(QStringLiteral("restaurants/") + restaurantId));
    // The private key comes from the settings alone; unlike the other two fields, it is not looked
    // up in the restaurant document.
    ImageKitConfig config{textOf(settings, "publicKey"), textOf(settings, "privateKey"),
                          textOf(settings, "urlEndpoint")};
    if (config.publicKey.isEmpty()) {
        config.publicKey = textOf(restaurant, "imagekitPublicKey");
    }
    if (config.urlEndpoint.isEmpty()) {
        config.urlEndpoint = textOf(restaurant, "imagekitUrlEndpoint");
    }
    return config;
}

// Takes its arguments by value because the coroutine outlives startUpload: its frame has to own
// the configuration and the file's bytes until the service has answered.
QCoro::Task<QCborMap> uploadFor(ImageKitConfig config, wire::MediaUploadRequest request) {
    const ImageKitClient client(config.privateKey);
    QCoro::Task<media::ImageKitUploadResult> upload =
        client.upload(request.bytes, request.fileName,
                      media::restaurantMediaFolder(request.folder, request.restaurantId));
    const media::ImageKitUploadResult stored = co_await std::move(upload);
    co_return wire::encodeMediaUploadReply(wire::MediaUploadReply{stored.url, stored.fileId});
}

// An unusable configuration is a normal reply here (notConfigured), whereas startUpload throws for
// it. A false result from the client becomes retryLater, so the device can ask again.
QCoro::Task<QCborMap> deleteFor(ImageKitConfig config, wire::MediaDeleteRequest request) {
    if (!config.isValid()) {
        co_return wire::encodeMediaDeleteReply(wire::MediaDeleteOutcome::notConfigured);
    }
    const ImageKitClient client(config.privateKey);
    // The folder is fixed and not taken from the request: whatever file a device names, the client
    // is given this restaurant's screenshot folder as the limit.
    QCoro::Task<bool> deleting = client.deleteInFolder(
        request.fileId, request.url, config.urlEndpoint,
        media::restaurantMediaFolder(kScreenshotFolder, request.restaurantId));
    const bool gone = co_await std::move(deleting);
    co_return wire::encodeMediaDeleteReply(gone ? wire::MediaDeleteOutcome::done
                                                : wire::MediaDeleteOutcome::retryLater);
}

// The checks made at once (who asks, for which restaurant and folder, with what configuration),
// then the call of the service as a task.
QCoro::Task<QCborMap> startUpload(const AccessContext& context, DocumentHost& host,
                                  const QCborMap& frame) {
    wire::MediaUploadRequest request = wire::decodeMediaUploadRequest(frame);
    const QString folder = ImageKitClient::normalizeFolder(request.folder);
    if (folder == kLogoFolder || folder == kQrFolder) {
        // A restaurant's profile images: the super admin's, with the restaurant's own
        // configuration, else the operator's default one.
        const bool exists = !request.restaurantId.isEmpty() && request.restaurantId.size() <= 200 &&
                            !request.restaurantId.contains(QLatin1Char('/')) &&
                            host.getDocument(ResourcePath::fromSegments(
                                {QStringLiteral("restaurants"), request.restaurantId}));
        // An id that is empty, longer than 200 or contains a slash counts as not existing and is
        // never made into a path; the access rules then decide with that result.
        const AccessDecision profile =
            AccessRules::restaurantProfileImageRequest(context, request.restaurantId, exists);
        if (!profile.allowed) {
            throw StoreError(StoreErrorCode::permissionDenied, profile.message);
        }
        request.folder = folder;
        ImageKitConfig config = configFor(host, request.restaurantId);
        // The operator's configuration replaces the restaurant's as a whole. A restaurant with a
        // private key but no endpoint uses none of its own values, so a key is not paired with
        // another account's endpoint.
        if (!config.isValid()) {
            config = ImageKitConfig::operatorDefaults();
        }
        if (!config.isValid()) {
            throw StoreError(StoreErrorCode::failedPrecondition,
                             QString::fromLatin1(kProfileImagesNotConfigured));
        }
        return uploadFor(config, std::move(request));
    }
    // Access is checked before the folder, so a user without access to the restaurant gets that
    // refusal whatever folder was named.
    const AccessDecision decision = AccessRules::mediaRequest(context, request.restaurantId);
    if (!decision.allowed) {
        throw StoreError(StoreErrorCode::permissionDenied, decision.message);
    }
    request.folder = ImageKitClient::normalizeFolder(request.folder);
    // Logos and QR codes have returned above, which leaves screenshots and bills; the comparison
    // uses the normalized form that is also passed on to the upload.
    if (request.folder != kScreenshotFolder && request.folder != kBillFolder) {
        throw StoreError(StoreErrorCode::permissionDenied,
                         QStringLiteral("Files go only into the restaurant's own folders."));
    }
    // There is no operator default for these files: an incomplete configuration is refused with a
    // message built from the missing fields.
    const ImageKitConfig config = configFor(host, request.restaurantId);
    if (!config.isValid()) {
        throw StoreError(StoreErrorCode::failedPrecondition,
                         ImageKitConfig::notConfiguredMessage(config.missingFields()));
    }
    return uploadFor(config, std::move(request));
}

// Like startUpload, this is a plain function that returns a task: decoding errors and refusals are
// thrown to the caller at once, and context and host are not needed after it returns.
QCoro::Task<QCborMap> startDelete(const AccessContext& context, DocumentHost& host,
                                  const QCborMap& frame) {
    const wire::MediaDeleteRequest request = wire::decodeMediaDeleteRequest(frame);
    const AccessDecision decision = AccessRules::mediaRequest(context, request.restaurantId);
    if (!decision.allowed) {
        throw StoreError(StoreErrorCode::permissionDenied, decision.message);
    }
    return deleteFor(configFor(host, request.restaurantId), request);
}

} // namespace

// Returns how many restaurant documents were changed. A repeated run finds the field gone and
// returns 0, so it can run at every start.
int moveMediaKeysOutOfRestaurants(DocumentHost& host) {
    docstore::QuerySpec restaurants;
    restaurants.parent = ResourcePath();
    restaurants.collectionId = QStringLiteral("restaurants");
    int moved = 0;
    for (const docstore::StoredDocument& restaurant : host.runQuery(restaurants, {})) {
        const QString key = textOf(restaurant, "imagekitPrivateKey");
        // Tests for the field and not its text: an empty key is not copied, but its field is still
        // removed below.
        if (!restaurant.fields.contains(QStringLiteral("imagekitPrivateKey"))) {
            continue;
        }
        const ResourcePath settingsPath =
            ResourcePath::parse(restaurant.path.toString() + QStringLiteral("/settings/imagekit"));
        QList<docstore::Write> writes;
        // A key already in the settings wins, and the restaurant's copy is then dropped without
        // being saved.
        if (!key.isEmpty() && textOf(host.getDocument(settingsPath), "privateKey").isEmpty()) {
            docstore::Write keep;
            // Merging leaves the other settings fields as they are, and creates the document where
            // there is none.
            keep.kind = docstore::Write::Kind::merge;
            keep.path = settingsPath;
            keep.data = docstore::Map{{QStringLiteral("privateKey"), key}};
            writes.append(keep);
        }
        docstore::Write remove;
        remove.kind = docstore::Write::Kind::update;
        remove.path = restaurant.path;
        remove.fieldUpdates.append(
            {docstore::FieldPath::fromSegments({QStringLiteral("imagekitPrivateKey")}),
             docstore::FieldValue::deleteField()});
        writes.append(remove);
        // Copy and removal go into one commit per restaurant. If a later restaurant throws, the
        // earlier ones stay moved and the next run takes up the rest.
        host.commit(writes);
        ++moved;
    }
    return moved;
}

// Returns false for an operation that is not a media one, so the caller can treat it otherwise.
// True means the request was taken on and its reply comes from the coroutine below.
bool Server::Private::handleMediaOperation(ClientConnection& c, qint64 requestId, const QString& op,
                                           const QCborMap& frame) {
    const bool upload = op == QLatin1String(wire::op::kMediaUpload);
    if (!upload && op != QLatin1String(wire::op::kMediaDelete)) {
        return false;
    }
    if (!c.user) {
        throw StoreError(StoreErrorCode::permissionDenied, QStringLiteral("Sign in first."));
    }
    QCoro::Task<QCborMap> work =
        upload ? startUpload(contextOf(c), *host, frame) : startDelete(contextOf(c), *host, frame);
    const MediaCall pending{c.id, requestId, op, lifetime.watch()};
    // The lambda captures nothing and gets everything as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement. The returned task is dropped, and QCoro lets the coroutine run on without it.
    [](Private* self, MediaCall call, QCoro::Task<QCborMap> inner) -> QCoro::Task<void> {
        QCborMap result;
        std::optional<QCborMap> error;
        try {
            result = co_await std::move(inner);
        } catch (const StoreError& e) {
            error = wire::encodeStoreError(e);
        } catch (const std::exception& e) {
            error = wire::encodeError(QStringLiteral("store"), QStringLiteral("unavailable"),
                                      errorMessage(e));
        }
        // Has to come before any use of self, which dangles once the server is destroyed.
        if (!call.watch.alive()) {
            co_return; // the server is gone
        }
        // A device that has disconnected gets no reply, though its upload or deletion may have
        // been carried out.
        ClientConnection* connection = self->find(call.connectionId);
        if (!connection) {
            co_return;
        }
        if (error) {
            self->replyError(*connection, call.requestId, call.op, *error);
        } else {
            self->reply(*connection, call.requestId, result);
        }
    }(this, pending, std::move(work));
    return true;
}

} // namespace velmora::server
