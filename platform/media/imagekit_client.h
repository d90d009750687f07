#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmora::media {

// Where the media service's calls go: its upload host and its API host (https). The
// environment variables VELMORA_IMAGEKIT_UPLOAD_URL and VELMORA_IMAGEKIT_API_URL replace the
// service's own hosts (scheme, host and port), e.g. with a stand-in on this machine.
struct ImageKitEndpoints {
    QUrl uploadUrl; // <upload host>/api/v1/files/upload
    QUrl filesUrl;  // <API host>/v1/files

    static ImageKitEndpoints fromEnvironment();
};

// One stored file: its public address (never empty) and the service's id (empty when the
// answer carried none).
struct ImageKitUploadResult {
    QString url;
    QString fileId;

    friend bool operator==(const ImageKitUploadResult&, const ImageKitUploadResult&) = default;
};

// The media service's REST calls, authenticated with the account's private key (HTTP Basic,
// the key and an empty password). Every call has a transfer time-out. Holds no state beyond the
// key and the endpoints; the key is never logged. Threading: the thread it is used on (one
// network manager per thread).
class ImageKitClient {
public:
    static constexpr int kUploadTimeoutMs = 120000;
    static constexpr int kCallTimeoutMs = 15000;

    explicit ImageKitClient(QString privateKey,
                            ImageKitEndpoints endpoints = ImageKitEndpoints::fromEnvironment());

    // One multipart POST with fileName, folder, useUniqueFileName "true" and the file. Fails
    // with AppError carrying the message to show (see parseUploadError).
    [[nodiscard]] QCoro::Task<ImageKitUploadResult> upload(QByteArray bytes, QString fileName,
                                                           QString folder) const;
    // The id of the file `name` in `folderPath`; none when the service knows none or the call
    // fails.
    [[nodiscard]] QCoro::Task<std::optional<QString>> lookUpFileId(QString folderPath,
                                                                   QString name) const;
    // A stored file's place: the answer's status (0: no answer) and, for 2xx, its path
    // ("/folder/name").
    struct FileDetails {
        int status = 0;
        QString filePath;
    };
    [[nodiscard]] QCoro::Task<FileDetails> detailsOf(QString fileId) const;
    // True when the file is gone (deleted now, not found, or an id no file can have); false when
    // the deletion should be tried again later (another status, a network failure, a time-out).
    [[nodiscard]] QCoro::Task<bool> deleteFile(QString fileId) const;

    // Deletes a stored file of `folder` ("/zomato-orders/r1"), named by its id or else by its
    // address under the URL endpoint: true when it is gone or nothing of that folder can be
    // named; false when the deletion should be tried again later. A file id of a file outside
    // the folder deletes nothing.
    [[nodiscard]] QCoro::Task<bool> deleteInFolder(QString fileId, QString url, QString urlEndpoint,
                                                   QString folder) const;

    // The file name as sent: trimmed; empty becomes "upload_<ms>.jpg"; without a "." ".jpg"
    // is appended.
    static QString safeFileName(const QString& fileName, qint64 nowMs);
    // Trimmed, empty becomes "/zomato-orders", a leading "/" added, runs of "/" made one.
    static QString normalizeFolder(const QString& folder);
    static QString mediaTypeForFileName(const QString& fileName);
    // The message of an upload answered with a status outside 200-299.
    static QString parseUploadError(int status, const QByteArray& body);
    static QByteArray authorization(const QString& privateKey);
    // The file path of a stored file's address when the address lies under the URL endpoint
    // and inside `folder` ("/zomato-orders/r1"); none for any other address, so that no
    // deletion ever follows a path taken from an arbitrary address.
    static std::optional<QString> filePathInFolder(const QString& urlEndpoint, const QString& url,
                                                   const QString& folder);

private:
    QString m_privateKey;
    ImageKitEndpoints m_endpoints;
};

// The folder of one restaurant under one of the service's base folders: "/zomato-orders/<id>".
QString restaurantMediaFolder(const QString& baseFolder, const QString& restaurantId);

} // namespace velmora::media
