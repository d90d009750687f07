/*
 * Plays the media service over a local TCP socket, keeping uploaded files in memory. serve()
 * collects bytes until a request is complete, handle() logs it and picks the answer, and upload()
 * parses multipart bodies into stored files. Those files then feed the look-up, details, deletion
 * and public download routes. One connection carries one request, after which it is closed. A
 * scripted answer from answerNext() replaces a single API answer and is then used up.
 */
#include "platform/media/testing/imagekit_stand_in.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace velmora::media::testing {

namespace {

QByteArray response(int status, const QByteArray& body,
                    const QByteArray& type = QByteArrayLiteral("application/json")) {
    // The length counts bytes of the body, not characters, and "Connection: close" matches
    // serve(), which hangs up after one answer.
    return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) +
           QByteArrayLiteral(" X\r\nContent-Type: ") + type +
           QByteArrayLiteral("\r\nContent-Length: ") + QByteArray::number(body.size()) +
           QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + body;
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject describe(const ImageKitStandIn::StoredFile& file, const QString& endpoint) {
    return {{QStringLiteral("fileId"), file.fileId},
            {QStringLiteral("name"), file.name},
            {QStringLiteral("filePath"), file.filePath()},
            {QStringLiteral("url"), endpoint + file.filePath()}};
}

// The value of a parameter in a header such as: form-data; name="file"; filename="a.png".
QString headerParameter(const QByteArray& header, const QByteArray& name) {
    const QByteArray key = name + "=\"";
    const qsizetype at = header.indexOf(key);
    if (at < 0) {
        return {};
    }
    const qsizetype start = at + key.size();
    return QString::fromUtf8(header.mid(start, header.indexOf('"', start) - start));
}

} // namespace

ImageKitStandIn::ImageKitStandIn(QString privateKey, QString account, QObject* parent)
    : QObject(parent)
    , m_privateKey(std::move(privateKey))
    , m_account(std::move(account))
    , m_server(new QTcpServer(this)) {
    // Port 0 lets the system choose a free port, so several instances can run side by side.
    // baseUrl() can report the real port only after this call.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &ImageKitStandIn::onConnection);
}

ImageKitStandIn::~ImageKitStandIn() {
    // Undoes installEnvironment(): a variable that had a value gets it back, and one that was
    // unset is removed rather than left empty.
    for (auto it = m_savedEnvironment.cbegin(); it != m_savedEnvironment.cend(); ++it) {
        if (it.value()) {
            qputenv(it.key().constData(), *it.value());
        } else {
            qunsetenv(it.key().constData());
        }
    }
}

QUrl ImageKitStandIn::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

QString ImageKitStandIn::urlEndpoint() const {
    return baseUrl().toString() + QLatin1Char('/') + m_account;
}

void ImageKitStandIn::installEnvironment() {
    const QByteArray base = baseUrl().toString().toUtf8();
    const QList<QPair<QByteArray, QByteArray>> values = {
        {QByteArrayLiteral("VELMORA_IMAGEKIT_UPLOAD_URL"), base},
        {QByteArrayLiteral("VELMORA_IMAGEKIT_API_URL"), base},
        {QByteArrayLiteral("VELMORA_IMAGEKIT_ENDPOINT_BASE"), base + '/'}};
    for (const auto& [name, value] : values) {
        // Only the first call saves the old value. A second call would otherwise record this
        // object's own address as the value to restore.
        if (!m_savedEnvironment.contains(name)) {
            m_savedEnvironment.insert(name, qEnvironmentVariableIsSet(name.constData())
                                                ? std::optional(qgetenv(name.constData()))
                                                : std::nullopt);
        }
        qputenv(name.constData(), value);
    }
}

void ImageKitStandIn::answerNext(int status, QByteArray body) {
    // Holds one answer at most; a second call before the next API request replaces the first.
    m_nextAnswer = qMakePair(status, std::move(body));
}

void ImageKitStandIn::addFile(const StoredFile& file) {
    // Stores the entry as given: unlike upload(), it assigns no id and does not alter the name, so
    // the caller must fill in fileId for the routes that search by id.
    m_files.append(file);
}

void ImageKitStandIn::onConnection() {
    // Several connections may be waiting when the signal arrives, so the loop takes them until
    // none is left.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ImageKitStandIn::serve(QTcpSocket* socket) {
    // A request can arrive in several pieces. What has come so far is kept on the socket itself,
    // so simultaneous connections do not mix their data.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QHash<QByteArray, QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            // Header names are lowercased because HTTP ignores their case; the look-ups below use
            // lowercase keys. Trimming also drops the carriage return left by splitting at line
            // feeds.
            headers.insert(lines[i].left(colon).trimmed().toLower(),
                           lines[i].mid(colon + 1).trimmed());
        }
    }
    const qsizetype length = headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line "\r\n\r\n". With headerEnd 100 and a length of 50, nothing is
    // handled until 154 bytes are there. Without a Content-Length the body counts as empty.
    if (buffer.size() < headerEnd + 4 + length) {
        return;
    }
    const QByteArray body = buffer.mid(headerEnd + 4, length);
    socket->setProperty("buffer", QByteArray());
    const QByteArray answer =
        handle(requestLine.value(0), QString::fromUtf8(requestLine.value(1)), headers, body);
    socket->write(answer);
    // Closing waits until the written answer has been sent, so the client still receives all of
    // it.
    socket->disconnectFromHost();
}

QByteArray ImageKitStandIn::handle(const QByteArray& method, const QString& target,
                                   const QHash<QByteArray, QByteArray>& headers,
                                   const QByteArray& body) {
    const QUrl url(target);
    const QString path = url.path();
    // Logged before any check, so refused and scripted requests appear in requests() too.
    m_requests.append(QString::fromLatin1(method) + QLatin1Char(' ') + target);
    // Uploaded files are public.
    if (method == "GET" && path.startsWith(QLatin1Char('/') + m_account + QLatin1Char('/'))) {
        // Skips "/" and the account but keeps the next slash, as filePath() starts with one:
        // "/velmora/a/b.png" gives "/a/b.png".
        const QString filePath = path.mid(m_account.size() + 1);
        for (const StoredFile& file : m_files) {
            if (file.filePath() == filePath) {
                return response(200, file.bytes, file.contentType.toUtf8());
            }
        }
        return response(404, "not found", "text/plain");
    }
    m_authorizations.append(headers.value("authorization"));
    // Comes before the key check, so a scripted answer is returned whatever key was sent. The
    // header has already been recorded by then.
    if (m_nextAnswer) {
        const auto [status, scripted] = *m_nextAnswer;
        m_nextAnswer.reset();
        return response(status, scripted);
    }
    // HTTP Basic with the private key as user name and an empty password, hence the colon at the
    // end before encoding.
    const QByteArray expected = "Basic " + (m_privateKey + QLatin1Char(':')).toUtf8().toBase64();
    if (headers.value("authorization") != expected) {
        return response(401, json({{QStringLiteral("message"),
                                    QStringLiteral("Your request cannot be authenticated.")}}));
    }
    if (method == "POST" && path == QLatin1String("/api/v1/files/upload")) {
        return upload(headers, body);
    }
    if (!path.startsWith(QLatin1String("/v1/files"))) {
        return response(404, json({{QStringLiteral("message"), QStringLiteral("No route")}}));
    }
    // "/v1/files/file3/details" gives "file3" and "details", while "/v1/files" gives an empty
    // list, which means the search route.
    const QStringList segments =
        path.mid(QStringLiteral("/v1/files").size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (method == "GET" && segments.isEmpty()) {
        const QUrlQuery query(url);
        QJsonArray found;
        for (const StoredFile& file : m_files) {
            // Both values must match exactly after percent-decoding. No match is still a 200, with
            // an empty array.
            if (file.folder == query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded) &&
                file.name == query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded)) {
                found.append(describe(file, urlEndpoint()));
            }
        }
        return response(200, QJsonDocument(found).toJson(QJsonDocument::Compact));
    }
    const QString id = segments.value(0);
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (m_files[i].fileId != id) {
            continue;
        }
        if (method == "GET" && segments.value(1) == QLatin1String("details")) {
            return response(200, json(describe(m_files[i], urlEndpoint())));
        }
        if (method == "DELETE" && segments.size() == 1) {
            // Removing during the loop is fine because the method returns at once and never uses
            // the shifted indexes.
            m_files.removeAt(i);
            return response(204, {});
        }
    }
    return response(404, json({{QStringLiteral("message"),
                                QStringLiteral("The requested file does not exist.")}}));
}

QByteArray ImageKitStandIn::upload(const QHash<QByteArray, QByteArray>& headers,
                                   const QByteArray& body) {
    const QByteArray type = headers.value("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0) {
        return response(400, json({{QStringLiteral("message"), QStringLiteral("Not multipart")}}));
    }
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"')) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    m_lastFields.clear();
    StoredFile file;
    const QByteArray separator = "--" + boundary;
    QList<QByteArray> parts;
    // Cuts the body at each separator. For one field this yields an empty piece, the field, and
    // the "--" that closes the body; the first and last have no blank line and are skipped below.
    for (qsizetype from = 0;;) {
        const qsizetype next = body.indexOf(separator, from);
        parts.append(body.mid(from, next < 0 ? -1 : next - from));
        if (next < 0) {
            break;
        }
        from = next + separator.size();
    }
    for (const QByteArray& part : parts) {
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split < 0) {
            continue;
        }
        const QByteArray head = part.left(split);
        QByteArray content = part.mid(split + 4);
        // The line break before a separator belongs to the separator, not the content. Only one is
        // removed, so a file that ends in a line break keeps its own.
        if (content.endsWith("\r\n")) {
            content.chop(2);
        }
        const QString name = headerParameter(head, "name");
        if (name == QLatin1String("file")) {
            file.bytes = content;
            for (const QByteArray& line : head.split('\n')) {
                if (line.trimmed().toLower().startsWith("content-type:")) {
                    file.contentType = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
                }
            }
            // For the file part the list records its file name, not its bytes.
            m_lastFields.append({name, headerParameter(head, "filename")});
        } else if (!name.isEmpty()) {
            m_lastFields.append({name, QString::fromUtf8(content)});
        }
    }
    // The stored name comes from the "fileName" field, not from the file part's header, and fields
    // may arrive in any order.
    for (const auto& [name, value] : m_lastFields) {
        if (name == QLatin1String("fileName")) {
            file.name = value;
        } else if (name == QLatin1String("folder")) {
            file.folder = value;
        }
    }
    // Refused before an id is taken, so failed uploads leave no gap in the numbering.
    if (file.name.isEmpty() || file.bytes.isEmpty()) {
        return response(400, json({{QStringLiteral("message"),
                                    QStringLiteral("Missing file parameter for upload")}}));
    }
    // Unique file names, as the service makes them.
    file.fileId = QStringLiteral("file%1").arg(m_nextId++);
    // filePath() adds the slash itself; "/a/" would otherwise give "/a//b.png" and miss the
    // look-up by folder.
    if (file.folder.endsWith(QLatin1Char('/'))) {
        file.folder.chop(1);
    }
    const qsizetype dot = file.name.lastIndexOf(QLatin1Char('.'));
    // The id goes before the last dot: "a.png" stored as file1 becomes "a_file1.png", so equal
    // names do not collide.
    file.name = file.name.left(dot) + QLatin1Char('_') + file.fileId + file.name.mid(dot);
    m_files.append(file);
    return response(200, json(describe(file, urlEndpoint())));
}

} // namespace velmora::media::testing
