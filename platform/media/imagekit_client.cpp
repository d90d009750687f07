/*
 * Turns each media operation into one or more HTTP requests and reduces the answers to a result, a
 * flag or a message to show. A call builds its request with the Basic header and a time-out, sends
 * it through the thread's network manager and awaits finish(), which owns the reply and flattens
 * it into an Answer. Status 0 stands for "no HTTP answer" all the way up. upload() reports failure
 * by throwing AppError, the other calls by their return value. deleteInFolder() combines the
 * others: it establishes that the file lies in the folder before it deletes by id.
 */
#include "platform/media/imagekit_client.h"

#include "platform/common/app_error.h"
#include "platform/common/clock.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThreadStorage>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace velmora::media {

namespace {

// A QNetworkAccessManager may only be used in the thread it lives in, so each thread creates its
// own on first use. QThreadStorage owns the pointer and deletes the manager when the thread ends,
// which also ends the replies that are still its children.
QNetworkAccessManager& network() {
    static QThreadStorage<QNetworkAccessManager*> managers;
    if (!managers.hasLocalData()) {
        managers.setLocalData(new QNetworkAccessManager());
    }
    return *managers.localData();
}

// A variable that is unset, empty or blank selects the fallback. Path and query of the configured
// value are dropped because withPath() sets the path afterwards: a value ending in
// ":9000/base?x=1" keeps the port and loses "/base?x=1".
QUrl hostOrDefault(const char* variable, const char* fallback) {
    const QString configured = qEnvironmentVariable(variable).trimmed();
    QUrl url(configured.isEmpty() ? QString::fromLatin1(fallback) : configured);
    url.setPath(QString());
    url.setQuery(QString());
    return url;
}

QUrl withPath(QUrl base, const QString& path) {
    base.setPath(path);
    return base;
}

// Lets callers test for one thing, an empty text, whether a field is missing, null or "". A number
// or boolean is converted, so an id sent as 42 reads "42"; an object or array becomes empty.
QString jsonText(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString();
    }
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    return value.toVariant().toString();
}

// Read status before networkError: Qt also reports HTTP statuses such as 404 or 500 as errors, so
// networkError can be filled although the service did answer.
struct Answer {
    int status = 0; // 0: no HTTP answer
    QByteArray body;
    bool timedOut = false;
    QString networkError;
};

// Sends the request and reads the whole answer; reply is owned here.
QCoro::Task<Answer> finish(QNetworkReply* reply) {
    // The coroutine resumes from the reply's own finished signal, where deleting the reply
    // directly is not allowed; deleteLater postpones it to the event loop. The deleter runs on
    // every way out of the coroutine.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply).waitForFinished();
    Answer answer;
    // Without an HTTP answer the attribute is an invalid QVariant, and toInt() makes that 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    // An expired transfer time-out aborts the reply, which Qt reports as a cancelled operation.
    // Nothing here calls abort() itself, so a cancellation is taken for a time-out.
    answer.timedOut = reply->error() == QNetworkReply::OperationCanceledError;
    if (reply->error() != QNetworkReply::NoError) {
        answer.networkError = reply->errorString();
    }
    co_return answer;
}

// File ids are one path segment of letters, digits, "-" and "_"; nothing else is sent.
bool isPlainFileId(const QString& id) {
    // The id becomes part of the request's path, where a "/" or "." could address another
    // resource: "../x" does not match. An empty id fails as well, since at least one character is
    // required.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return plain.match(id).hasMatch();
}

// The time-out limits how long a transfer may stand still, not its whole duration: a slow upload
// that keeps moving bytes may take longer than timeoutMs.
QNetworkRequest authorized(const QUrl& url, const QString& privateKey, int timeoutMs) {
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", ImageKitClient::authorization(privateKey));
    request.setTransferTimeout(timeoutMs);
    return request;
}

} // namespace

// Reads the environment on each call. As the constructor's default argument it runs once per
// client, so a changed variable affects only clients created afterwards.
ImageKitEndpoints ImageKitEndpoints::fromEnvironment() {
    ImageKitEndpoints endpoints;
    endpoints.uploadUrl =
        withPath(hostOrDefault("VELMORA_IMAGEKIT_UPLOAD_URL", "https://upload.imagekit.io"),
                 QStringLiteral("/api/v1/files/upload"));
    endpoints.filesUrl =
        withPath(hostOrDefault("VELMORA_IMAGEKIT_API_URL", "https://api.imagekit.io"),
                 QStringLiteral("/v1/files"));
    return endpoints;
}

ImageKitClient::ImageKitClient(QString privateKey, ImageKitEndpoints endpoints)
    : m_privateKey(std::move(privateKey))
    , m_endpoints(std::move(endpoints)) {}

// The colon ends the user name and leaves the password empty; it has to be there before encoding.
// The key "abc" becomes "abc:" and then "Basic YWJjOg==".
QByteArray ImageKitClient::authorization(const QString& privateKey) {
    return QByteArrayLiteral("Basic ") + (privateKey + QLatin1Char(':')).toUtf8().toBase64();
}

QString ImageKitClient::safeFileName(const QString& fileName, qint64 nowMs) {
    const QString name = fileName.trimmed();
    if (name.isEmpty()) {
        return QStringLiteral("upload_%1.jpg").arg(nowMs);
    }
    // A dot anywhere counts as an extension, so "a.b" stays as it is. The added ".jpg" agrees with
    // the image/jpeg that mediaTypeForFileName() falls back to.
    if (!name.contains(QLatin1Char('.'))) {
        return name + QStringLiteral(".jpg");
    }
    return name;
}

QString ImageKitClient::normalizeFolder(const QString& folder) {
    QString path = folder.trimmed();
    if (path.isEmpty()) {
        return QStringLiteral("/zomato-orders");
    }
    if (!path.startsWith(QLatin1Char('/'))) {
        path.prepend(QLatin1Char('/'));
    }
    // Runs after the leading slash is added, so "a//b/" becomes "/a/b/". A single trailing slash
    // is kept.
    static const QRegularExpression slashes(QStringLiteral("/{2,}"));
    path.replace(slashes, QStringLiteral("/"));
    return path;
}

// Goes by the ending alone, in any letter case, and never looks at the bytes. Every other ending,
// known or not, is sent as JPEG.
QString ImageKitClient::mediaTypeForFileName(const QString& fileName) {
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".pdf"))) {
        return QStringLiteral("application/pdf");
    }
    if (name.endsWith(QLatin1String(".png"))) {
        return QStringLiteral("image/png");
    }
    if (name.endsWith(QLatin1String(".webp"))) {
        return QStringLiteral("image/webp");
    }
    return QStringLiteral("image/jpeg");
}

QString ImageKitClient::parseUploadError(int status, const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QString message = jsonText(object.value(QStringLiteral("message")));
        if (!message.isEmpty()) {
            // A 403 is shown as a key problem whatever its message says; the phrase catches
            // refused keys that arrive with another status, such as 401.
            if (status == 403 ||
                message.contains(QLatin1String("cannot be authenticated"), Qt::CaseInsensitive)) {
                return QStringLiteral(
                    "ImageKit authentication failed. Open Settings \u2192 Zomato / ImageKit and "
                    "tap \"Use default keys\", or copy the full private key (eye icon in ImageKit "
                    "dashboard).");
            }
            const QString help = jsonText(object.value(QStringLiteral("help")));
            // The status is filled in first and the message last, so a "%1" inside the service's
            // message is left alone. The help text is appended afterwards for the same reason.
            QString text =
                QStringLiteral("ImageKit upload failed (%1): %2").arg(status).arg(message);
            if (!help.isEmpty()) {
                text += QLatin1Char(' ') + help;
            }
            return text;
        }
    }
    // Reached when the body is no JSON object or has no usable message, for example an HTML page
    // from a proxy.
    if (status == 403) {
        return QStringLiteral(
            "ImageKit authentication failed. Check your private key in Settings.");
    }
    return QStringLiteral("ImageKit upload failed (%1): %2")
        .arg(status)
        .arg(QString::fromUtf8(body));
}

// The arguments are taken by value because a coroutine can outlive the caller's variables across
// its awaits.
QCoro::Task<ImageKitUploadResult> ImageKitClient::upload(QByteArray bytes, QString fileName,
                                                         QString folder) const {
    const QString name = safeFileName(fileName, Clock::instance().nowMs());
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const auto field = [multipart](const char* fieldName, const QString& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(fieldName)));
        part.setBody(value.toUtf8());
        multipart->append(part);
    };
    field("fileName", name);
    field("folder", normalizeFolder(folder));
    field("useUniqueFileName", QStringLiteral("true"));
    QHttpPart file;
    QString quoted = name;
    // A double quote would end the filename parameter of the header early, so a"b.png is sent
    // there as a_b.png. The separate fileName field keeps the name unchanged.
    quoted.replace(QLatin1Char('"'), QLatin1Char('_'));
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(quoted));
    file.setHeader(QNetworkRequest::ContentTypeHeader, mediaTypeForFileName(name));
    file.setBody(bytes);
    multipart->append(file);

    const QNetworkRequest request =
        authorized(m_endpoints.uploadUrl, m_privateKey, kUploadTimeoutMs);
    QNetworkReply* reply = network().post(request, multipart);
    // post() does not take ownership, and the parts must stay alive while they are being sent. As
    // a child of the reply, the multipart is deleted together with it once finish() lets go.
    multipart->setParent(reply);
    QCoro::Task<Answer> call = finish(reply);
    const Answer answer = co_await std::move(call);
    // Only a missing HTTP answer is described by the network error. A refused upload has a status
    // and goes to parseUploadError(), which can quote the service's own explanation.
    if (answer.status == 0) {
        if (answer.timedOut) {
            throw AppError(QStringLiteral(
                "ImageKit upload timed out. Check the internet connection and try again."));
        }
        throw AppError(QStringLiteral("ImageKit upload failed: ") + answer.networkError);
    }
    if (answer.status < 200 || answer.status > 299) {
        throw AppError(parseUploadError(answer.status, answer.body));
    }
    // A body that is not a JSON object yields an empty object here, so it ends in the missing-URL
    // error below. A missing fileId is accepted and stays empty.
    const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    ImageKitUploadResult result{jsonText(object.value(QStringLiteral("url"))),
                                jsonText(object.value(QStringLiteral("fileId")))};
    if (result.url.isEmpty()) {
        throw AppError(QStringLiteral("ImageKit upload did not return a URL."));
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> ImageKitClient::lookUpFileId(QString folderPath,
                                                                 QString name) const {
    QUrl url = m_endpoints.filesUrl;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("path"), folderPath);
    query.addQueryItem(QStringLiteral("name"), name);
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
    url.setQuery(query);
    const QNetworkRequest request = authorized(url, m_privateKey, kCallTimeoutMs);
    QCoro::Task<Answer> call = finish(network().get(request));
    const Answer answer = co_await std::move(call);
    if (answer.status < 200 || answer.status > 299) {
        co_return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // Two answer shapes are understood: a bare array, or an object with a "files" array. Anything
    // else leaves the list empty and counts as not found.
    QJsonArray files;
    if (document.isArray()) {
        files = document.array();
    } else if (document.isObject() && document.object().value(QStringLiteral("files")).isArray()) {
        files = document.object().value(QStringLiteral("files")).toArray();
    }
    if (files.isEmpty() || !files.first().isObject()) {
        co_return std::nullopt;
    }
    const QString id = jsonText(files.first().toObject().value(QStringLiteral("fileId")));
    co_return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QCoro::Task<ImageKitClient::FileDetails> ImageKitClient::detailsOf(QString fileId) const {
    if (!isPlainFileId(fileId)) {
        // Answers like the service would for an unknown file, without a request, so callers need
        // no separate case for malformed ids.
        co_return FileDetails{404, {}};
    }
    QUrl url = m_endpoints.filesUrl;
    url.setPath(url.path() + QLatin1Char('/') + fileId + QStringLiteral("/details"));
    const QNetworkRequest request = authorized(url, m_privateKey, kCallTimeoutMs);
    QCoro::Task<Answer> call = finish(network().get(request));
    const Answer answer = co_await std::move(call);
    FileDetails details;
    details.status = answer.status;
    if (answer.status >= 200 && answer.status <= 299) {
        // Stays empty when a 2xx answer names no path; deleteInFolder() then finds no matching
        // prefix and deletes nothing.
        details.filePath = jsonText(
            QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("filePath")));
    }
    co_return details;
}

QCoro::Task<bool> ImageKitClient::deleteFile(QString fileId) const {
    if (!isPlainFileId(fileId)) {
        co_return true; // no file of the service can be named so
    }
    QUrl url = m_endpoints.filesUrl;
    url.setPath(url.path() + QLatin1Char('/') + fileId);
    const QNetworkRequest request = authorized(url, m_privateKey, kCallTimeoutMs);
    QCoro::Task<Answer> call = finish(network().deleteResource(request));
    const Answer answer = co_await std::move(call);
    // Counting 404 as success makes the deletion repeatable: if the answer to a first attempt was
    // lost, the next attempt still ends with true. Status 0 gives false.
    co_return (answer.status >= 200 && answer.status <= 299) || answer.status == 404;
}

// An id takes precedence, and the address is used only when the id is blank. Steps after an await
// still use this client's key and endpoints, so the client must outlive the task.
QCoro::Task<bool> ImageKitClient::deleteInFolder(QString fileId, QString url, QString urlEndpoint,
                                                 QString folder) const {
    // The closing slash keeps neighbours apart: "/zomato-orders/r1/" is no prefix of
    // "/zomato-orders/r10/a.png".
    const QString prefix = normalizeFolder(folder) + QLatin1Char('/');
    QString id = fileId.trimmed();
    if (!id.isEmpty()) {
        QCoro::Task<FileDetails> asking = detailsOf(id);
        const FileDetails details = co_await std::move(asking);
        if (details.status == 404 || (details.status >= 200 && details.status <= 299 &&
                                      !details.filePath.startsWith(prefix))) {
            co_return true; // gone, or not a file of this folder
        }
        if (details.status < 200 || details.status > 299) {
            co_return false;
        }
    } else {
        const std::optional<QString> path = filePathInFolder(urlEndpoint, url, folder);
        if (!path) {
            co_return true;
        }
        // The path starts with the folder's prefix, so a slash is always found:
        // "/zomato-orders/r1/a.png" splits into "/zomato-orders/r1" and "a.png".
        const qsizetype slash = path->lastIndexOf(QLatin1Char('/'));
        QCoro::Task<std::optional<QString>> lookUp =
            lookUpFileId(path->left(slash), path->mid(slash + 1));
        const std::optional<QString> found = co_await std::move(lookUp);
        if (!found) {
            co_return true;
        }
        id = *found;
    }
    QCoro::Task<bool> deleting = deleteFile(id);
    const bool gone = co_await std::move(deleting);
    co_return gone;
}

std::optional<QString> ImageKitClient::filePathInFolder(const QString& urlEndpoint,
                                                        const QString& url, const QString& folder) {
    QString address = url.trimmed();
    QString base = urlEndpoint.trimmed();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    // The slash after the base is required, otherwise an endpoint ending in "/acct" would also
    // accept addresses under "/acctx". The part cut off below keeps that slash as its first
    // character.
    if (address.isEmpty() || base.isEmpty() || !address.startsWith(base + QLatin1Char('/'))) {
        return std::nullopt;
    }
    QString path = address.mid(base.size());
    // The query is cut before decoding, because an encoded "?" belongs to the name:
    // "a%3Fb.png?tr=1" gives "a?b.png".
    const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end >= 0) {
        path.truncate(end);
    }
    // Decoding comes before the folder checks, so an encoded slash counts as a real one and
    // "x%2Fa.png" is refused as lying in a subfolder.
    path = QUrl::fromPercentEncoding(path.toUtf8());
    const QString prefix = normalizeFolder(folder) + QLatin1Char('/');
    if (!path.startsWith(prefix) || path.size() == prefix.size() ||
        path.mid(prefix.size()).contains(QLatin1Char('/'))) {
        return std::nullopt;
    }
    return path;
}

// A doubled slash at the joint is merged: "/zomato-orders/" and "r1" give "/zomato-orders/r1". An
// empty base gives "/r1", not the default folder, since the joined text is not empty.
QString restaurantMediaFolder(const QString& baseFolder, const QString& restaurantId) {
    return ImageKitClient::normalizeFolder(baseFolder + QLatin1Char('/') + restaurantId);
}

} // namespace velmora::media
