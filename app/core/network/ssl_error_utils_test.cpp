/*
 * Tests the trust-failure detection against real TLS handshakes and against fixed texts. A local
 * server with a self-signed certificate is requested through the application's HTTP client, and
 * the code, text and SSL errors of each reply are gathered in a `Failure`. The first test then
 * checks that the structured and the textual detection agree with the expected outcome. The second
 * needs no server and covers wordings that Qt itself does not produce.
 */
#include "app/core/network/ssl_error_utils.h"

#include "app/core/network/app_http_overrides.h"
#include "platform/common/app_error.h"
#include "platform/testing/test_support.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// A TLS server on a loopback port with a freshly made self-signed certificate.
class SelfSignedTlsServer {
public:
    // Returns false when the tool, the temporary folder, the key pair or the listening socket is
    // not available, which the test turns into a skip.
    bool start() {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty() || !m_dir.isValid()) {
            return false;
        }
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        QProcess make;
        // `-nodes` leaves the key unencrypted, so `QSslKey` can read it without a passphrase. The
        // alternative name covers the IP address only, so the same server reached as "localhost"
        // has a host name mismatch.
        make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                             key, "-out", cert});
        if (!make.waitForFinished(30000) || make.exitCode() != 0) {
            return false;
        }
        QFile certFile(cert);
        QFile keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            return false;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certFile.readAll()));
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        m_certificate = configuration.localCertificate();
        m_server.setSslConfiguration(configuration);
        // A request that gets through the handshake is answered with a short page.
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
            // The loop empties the queue, since more than one connection may be waiting when the
            // signal is handled.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The request is not parsed; any incoming bytes get this answer.
                    // Content-Length 2 matches the body "ok".
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: "
                                  "close\r\n\r\nok");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one. `url` therefore makes sense only after
        // a successful start.
        return m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url(const QString& host = QStringLiteral("127.0.0.1")) const {
        return QUrl(QStringLiteral("https://%1:%2/").arg(host).arg(m_server.serverPort()));
    }
    const QSslCertificate& certificate() const { return m_certificate; }

private:
    QSslCertificate m_certificate;
    QTemporaryDir m_dir;
    QSslServer m_server;
};

// Describes a successful request too: the code is then `NoError` and the list of SSL errors stays
// empty.
struct Failure {
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    QString text;
    QList<QSslError> sslErrors;
};

// A GET through the application's HTTP client; with a certificate given, it is trusted too.
Failure get(const QUrl& url, const QSslCertificate& alsoTrusted = QSslCertificate()) {
    std::unique_ptr<QNetworkAccessManager> client(AppHttpOverrides::createHttpClient());
    QNetworkRequest request(url);
    if (!alsoTrusted.isNull()) {
        // The extra trust goes into this request's own configuration, not into the process
        // default, so it cannot leak into the next case.
        QSslConfiguration configuration = request.sslConfiguration();
        configuration.addCaCertificate(alsoTrusted);
        request.setSslConfiguration(configuration);
    }
    QNetworkReply* reply = client->get(request);
    Failure failure;
    // The errors are recorded but not ignored, so Qt still aborts the handshake and the reply
    // finishes with an error.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [&failure](const QList<QSslError>& errors) { failure.sslErrors = errors; });
    // `ASSERT_TRUE` needs a function returning void, so a timeout is recorded here and the
    // function still returns what it has.
    EXPECT_TRUE(velmora::testing::waitUntil([&] { return reply->isFinished(); }, 20000));
    failure.code = reply->error();
    failure.text = reply->errorString();
    reply->deleteLater();
    return failure;
}

// What Qt reports for a server whose certificate this PC does not trust, or that names another
// host, is a trust failure; a refused connection or a request that got through is not.
TEST(SslErrorUtilsTest, CertificateFailuresOfARealServerAreRecognised) {
    SelfSignedTlsServer server;
    if (!server.start()) {
        GTEST_SKIP() << "no openssl or no loopback TLS server";
    }
    struct Case {
        const char* what;
        QUrl url;
        QSslCertificate trusted;
        bool trustFailure;
    };
    // The first row fails for its issuer. The second trusts the certificate, which leaves the host
    // name as the cause. The third shows that the same server is reachable once both are right.
    const Case cases[] = {
        {"self-signed, not trusted", server.url(), QSslCertificate(), true},
        {"trusted, other host name", server.url("localhost"), server.certificate(), true},
        {"trusted", server.url(), server.certificate(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Failure failure = get(c.url, c.trusted);
        // Compares in both directions: a trust failure has to fail the request, and the trusted
        // case has to succeed.
        EXPECT_EQ(failure.code != QNetworkReply::NoError, c.trustFailure)
            << failure.text.toStdString();
        EXPECT_EQ(SslErrorUtils::isCertificateVerifyFailed(failure.sslErrors), c.trustFailure);
        if (c.trustFailure) {
            EXPECT_TRUE(SslErrorUtils::isCertificateVerifyFailed(failure.text))
                << failure.text.toStdString();
            // The added prefix shows that a trust failure gets the fixed message even when wrapped
            // in an exception.
            const AppError error(QStringLiteral("Exception: ") + failure.text);
            EXPECT_EQ(SslErrorUtils::userMessage(error), SslErrorUtils::kTrustMessage);
        }
    }

    // Expects nothing to listen on port 1, so the connection fails before TLS begins. The check of
    // the code is an `ASSERT` because the lines after it mean nothing if the request got through.
    const QUrl closed(QStringLiteral("https://127.0.0.1:1/"));
    const Failure refused = get(closed);
    ASSERT_NE(refused.code, QNetworkReply::NoError);
    EXPECT_FALSE(SslErrorUtils::isCertificateVerifyFailed(refused.text));
    EXPECT_EQ(SslErrorUtils::userMessage(refused.text), refused.text);
}

// Texts of other TLS layers, and the message of anything else.
TEST(SslErrorUtilsTest, TrustFailureTextsGetTheFixedMessage) {
    // Mixed and upper case show that the search ignores case.
    EXPECT_TRUE(SslErrorUtils::isCertificateVerifyFailed("TLS: HandShakeException: bad"));
    EXPECT_TRUE(SslErrorUtils::isCertificateVerifyFailed("Unable to get local issuer certificate"));
    EXPECT_TRUE(SslErrorUtils::isCertificateVerifyFailed("x CERTIFICATE_VERIFY_FAILED: y"));
    EXPECT_EQ(SslErrorUtils::userMessage("HANDSHAKEEXCEPTION"), SslErrorUtils::kTrustMessage);
    EXPECT_TRUE(SslErrorUtils::kTrustMessage.contains(QChar(0x2011)));
    EXPECT_EQ(SslErrorUtils::userMessage("Exception: Upload failed"), "Upload failed");
    EXPECT_FALSE(SslErrorUtils::isCertificateVerifyFailed("Upload failed"));
    // A failed handshake alone is not enough: the text holds neither the marker
    // "handshakeexception" nor a certificate description.
    EXPECT_FALSE(SslErrorUtils::isCertificateVerifyFailed("SSL handshake failed"));
}

} // namespace
} // namespace velmora
