#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QTcpServer;
class QTcpSocket;

namespace velmora::media::testing {

// A stand-in of the media service on 127.0.0.1 over plain HTTP, for tests: the upload call
// (multipart), the file look-up by folder and name, a file's details, the deletion, HTTP Basic
// checks of the private key, and the uploaded files served at <urlEndpoint>/<folder>/<name>.
// installEnvironment() points the client's host variables at it.
class ImageKitStandIn : public QObject {
    Q_OBJECT

public:
    struct StoredFile {
        QString fileId;
        QString folder; // "/zomato-orders/r1"
        QString name;
        QString contentType;
        QByteArray bytes;
        QString filePath() const { return folder + QLatin1Char('/') + name; }
    };

    explicit ImageKitStandIn(QString privateKey, QString account = QStringLiteral("velmora"),
                             QObject* parent = nullptr);
    ~ImageKitStandIn() override;

    QUrl baseUrl() const;        // http://127.0.0.1:<port>
    QString urlEndpoint() const; // <base>/<account>
    // Sets VELMORA_IMAGEKIT_UPLOAD_URL, _API_URL and _ENDPOINT_BASE to this stand-in (and
    // restores them when it ends).
    void installEnvironment();

    // The next request to the upload or file API (not the static files) gets this answer.
    void answerNext(int status, QByteArray body);
    // Every request: "POST /api/v1/files/upload", "GET /v1/files?path=…", "DELETE
    // /v1/files/<id>", "GET /<account>/<folder>/<name>", …
    // The Authorization header of every call of the upload or file API, in order.
    const QList<QString>& requests() const { return m_requests; }
    const QList<QByteArray>& authorizations() const { return m_authorizations; }
    QList<StoredFile> files() const { return m_files; }
    void addFile(const StoredFile& file);
    // The multipart fields of the last upload, in the order they came.
    const QList<QPair<QString, QString>>& lastUploadFields() const { return m_lastFields; }

private:
    void onConnection();
    void serve(QTcpSocket* socket);
    QByteArray handle(const QByteArray& method, const QString& target,
                      const QHash<QByteArray, QByteArray>& headers, const QByteArray& body);
    QByteArray upload(const QHash<QByteArray, QByteArray>& headers, const QByteArray& body);

    QString m_privateKey;
    QString m_account;
    QTcpServer* m_server = nullptr;
    QList<StoredFile> m_files;
    QList<QString> m_requests;
    QList<QByteArray> m_authorizations;
    QList<QPair<QString, QString>> m_lastFields;
    std::optional<QPair<int, QByteArray>> m_nextAnswer;
    int m_nextId = 1;
    QHash<QByteArray, std::optional<QByteArray>> m_savedEnvironment;
};

} // namespace velmora::media::testing
