/*
 * Runs the print profile service against a small local HTTP server, so that real requests,
 * failures and delays are covered. A test routes paths to prepared answers, loads a restaurant
 * whose picture addresses point at the server, and checks both the stored pictures and the number
 * of requests that arrived. Server and service share the test's event loop, which turns while
 * runTask() waits for a task.
 */
#include "app/core/services/restaurant_print_profile_service.h"

#include "platform/testing/test_support.h"

#include <QBuffer>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using velmora::testing::runTask;

// Encodes an 8 by 8 picture of one colour. Different colours give different bytes, which lets a
// test tell which picture was stored.
QByteArray pngBytes(QColor color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tiny HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that answers each path with a
// fixed status and body, or never answers, and counts the requests per path.
class TestHttpServer {
public:
    // A test fills this in by position: status, body, hang, delay in milliseconds. With hang set,
    // the request is counted but gets no answer.
    struct Answer {
        int status = 200;
        QByteArray body;
        bool hang = false;
        int delayMs = 0;
    };

    TestHttpServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { handle(socket); });
                // Each socket frees itself once its connection has closed.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    }

    void route(const QString& path, Answer answer) { m_routes.insert(path, std::move(answer)); }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int hits(const QString& path) const { return m_hits.value(path); }

private:
    // Collects a request until the blank line that ends its headers, then counts it and answers
    // according to its path.
    void handle(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Headers may arrive in several pieces; until they are complete the bytes stay in the
        // socket's buffer for the next call.
        if (!buffer.contains("\r\n\r\n")) {
            return;
        }
        // A first line of "GET /logo.png HTTP/1.1" splits into three parts, and the one at index 1
        // is the path.
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // The reference named buffer is dead after this removal, so the request line has to be
        // taken out first.
        m_buffers.remove(socket);
        const QString path = QString::fromLatin1(requestLine.value(1));
        // Counted before the answer is chosen, so hanging and unknown paths show up in hits() too.
        ++m_hits[path];
        // A path without a route gets a 404, which tests use for a picture that is gone.
        const Answer answer = m_routes.value(path, Answer{404, "not found", false});
        if (answer.hang) {
            return;
        }
        if (answer.delayMs > 0) {
            // The socket is the timer's context, so a delayed answer is dropped if the client has
            // gone and the socket was deleted.
            QTimer::singleShot(answer.delayMs, socket, [socket, answer] { reply(socket, answer); });
            return;
        }
        reply(socket, answer);
    }

    static void reply(QTcpSocket* socket, const Answer& answer) {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        response += "Content-Type: application/octet-stream\r\n";
        // The true length is announced, so an oversized body can be refused from the headers
        // alone.
        response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n";
        response += answer.body;
        socket->write(response);
        // Closes only after the pending bytes have been written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_routes;
    QHash<QString, int> m_hits;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

class RestaurantPrintProfileServiceTest : public ::testing::Test {
protected:
    // A null path, passed as {}, leaves that picture's address absent, so no request is made for
    // it.
    Restaurant restaurant(const QString& logoPath, const QString& qrPath) const {
        Restaurant r;
        r.id = "r1";
        r.name = "Spice Route";
        r.address = "12 MG Road";
        if (!logoPath.isNull()) {
            r.logoUrl = server.url(logoPath);
        }
        if (!qrPath.isNull()) {
            r.qrCodeUrl = server.url(qrPath);
        }
        return r;
    }

    // Declared before the service and therefore destroyed after it, so downloads still running are
    // aborted while the server exists.
    TestHttpServer server;
    RestaurantPrintProfileService service;
    const QByteArray logo = pngBytes(Qt::red);
    const QByteArray qr = pngBytes(Qt::black);
};

// Two loads and two ensure calls lead to one request per picture: the address is unchanged, so the
// second load keeps the pictures and each later check finds them ready.
TEST_F(RestaurantPrintProfileServiceTest, LoadsHeaderAndDownloadsEachPictureOnce) {
    server.route("/logo.png", {200, logo});
    server.route("/qr.png", {200, qr});

    const Restaurant r = restaurant("/logo.png", "/qr.png");
    runTask(service.loadFromRestaurant(r));
    runTask(service.loadFromRestaurant(r));
    runTask(service.ensureLogoReady());
    runTask(service.ensureQrCodeReady());

    EXPECT_EQ(service.restaurantName(), "Spice Route");
    EXPECT_EQ(service.address(), "12 MG Road");
    EXPECT_EQ(server.hits("/logo.png"), 1);
    EXPECT_EQ(server.hits("/qr.png"), 1);
    ASSERT_TRUE(service.logoImage().has_value());
    EXPECT_EQ(service.logoImage()->size(), QSize(8, 8));
    EXPECT_EQ(service.logoBytes(), logo);
    EXPECT_EQ(service.loadedLogoUrl(), server.url("/logo.png"));
    EXPECT_EQ(service.qrCodeBytes(), qr);
    EXPECT_TRUE(service.qrCodeImage().has_value());
}

TEST_F(RestaurantPrintProfileServiceTest, ChangedAddressDropsTheOldLogoEvenWhenTheNewOneFails) {
    server.route("/logo.png", {200, logo});
    runTask(service.loadFromRestaurant(restaurant("/logo.png", {})));
    ASSERT_TRUE(service.logoBytes().has_value());

    // The path has no route and answers 404. The old logo was dropped before the request, so the
    // failure leaves no picture instead of the previous restaurant's.
    runTask(service.loadFromRestaurant(restaurant("/gone.png", {})));
    EXPECT_EQ(server.hits("/gone.png"), 1);
    EXPECT_FALSE(service.logoBytes().has_value());
    EXPECT_FALSE(service.logoImage().has_value());
    EXPECT_FALSE(service.loadedLogoUrl().has_value());
}

TEST_F(RestaurantPrintProfileServiceTest, AddressWithBlanksIsFetchedTrimmedAtEveryLoad) {
    server.route("/logo.png", {200, logo});
    Restaurant r = restaurant({}, {});
    // The stored address keeps its blanks while loadedUrl holds the trimmed one. The two differ at
    // the second load, so the logo is dropped and fetched again, which makes two requests.
    r.logoUrl = "  " + server.url("/logo.png") + " ";

    runTask(service.loadFromRestaurant(r));
    EXPECT_EQ(service.loadedLogoUrl(), server.url("/logo.png"));
    runTask(service.loadFromRestaurant(r));
    EXPECT_EQ(server.hits("/logo.png"), 2);
    EXPECT_TRUE(service.logoImage().has_value());
}

// Each path fails for a different reason: an empty body, a status other than 200, bytes that are
// no image, a body over the cap, and an answer that never comes.
TEST_F(RestaurantPrintProfileServiceTest, FailedDownloadsKeepNoPictureAndDoNotFail) {
    server.route("/empty.png", {200, QByteArray()});
    server.route("/error.png", {500, logo});
    server.route("/page.html", {200, "<html>not an image</html>"});
    server.route("/big.png", {200, QByteArray(64 * 1024, 'x')});
    server.route("/hang.png", {200, {}, true});
    // The short time limit ends the hanging request after 300 ms, and the cap of 16 KiB is a
    // quarter of the size of the big body.
    service.setDownloadLimits(300, 16 * 1024);

    const QStringList paths{"/empty.png", "/error.png", "/page.html", "/big.png", "/hang.png"};
    for (const QString& path : paths) {
        runTask(service.loadFromRestaurant(restaurant(path, path)));
        // Two requests, one for the logo and one for the QR code: a failed logo download does not
        // stop the QR code from being tried.
        EXPECT_EQ(server.hits(path), 2) << path.toStdString();
        EXPECT_FALSE(service.logoBytes().has_value()) << path.toStdString();
        EXPECT_FALSE(service.qrCodeImage().has_value()) << path.toStdString();
    }

    // Addresses that are not web addresses are never fetched.
    for (const QString& address : {QStringLiteral("not a url"),
                                   QStringLiteral("file:///etc/hostname"), QStringLiteral("   ")}) {
        Restaurant r = restaurant({}, {});
        r.logoUrl = address;
        // The first address has no web scheme, the second has the scheme file, and the blank one
        // counts as absent before a URL is even built.
        runTask(service.loadFromRestaurant(r));
        EXPECT_FALSE(service.logoBytes().has_value()) << address.toStdString();
    }
}

TEST_F(RestaurantPrintProfileServiceTest, DownloadForAReplacedAddressIsDropped) {
    // The 300 ms delay lets the load of the new address finish while this answer is still pending.
    server.route("/old.png", {200, logo, false, 300});
    server.route("/new.png", {200, qr});

    // A slow download of the old restaurant's logo finishing after the switch must not win.
    auto oldLoad = service.loadFromRestaurant(restaurant("/old.png", {}));
    runTask(service.loadFromRestaurant(restaurant("/new.png", {})));
    EXPECT_EQ(service.logoBytes(), qr);
    // Waits for the late answer to be handled. The logo address has changed by then, so the old
    // bytes are dropped, and the checks below still find the new picture.
    runTask(std::move(oldLoad));
    EXPECT_EQ(server.hits("/old.png"), 1);
    EXPECT_EQ(service.loadedLogoUrl(), server.url("/new.png"));
    EXPECT_EQ(service.logoBytes(), qr);
}

// Covers the accepted spellings of a number: blanks around it are trimmed, and a leading 0, spaces
// and dashes disappear before +91 is put in front. The blank second number is absent and leaves no
// gap in the joined line.
TEST_F(RestaurantPrintProfileServiceTest, MobilesInDisplayForm) {
    Restaurant r = restaurant({}, {});
    r.mobile1 = " 9876543210 ";
    r.mobile2 = "  ";
    r.mobile3 = "0 98765-43211";
    runTask(service.loadFromRestaurant(r));
    EXPECT_EQ(service.displayMobile1(), "+919876543210");
    EXPECT_EQ(service.displayMobile2(), std::nullopt);
    EXPECT_EQ(service.displayMobile3(), "+919876543211");
    EXPECT_EQ(service.displayMobilesLine(), "+919876543210, +919876543211");

    r.mobile1 = "919876543210";
    r.mobile2 = "12345";
    r.mobile3 = std::nullopt;
    runTask(service.loadFromRestaurant(r));
    // A number that already starts with 91 and has twelve digits does not get the prefix twice,
    // and the short 12345 only gets a plus sign.
    EXPECT_EQ(service.displayMobilesLine(), "+919876543210, +12345");

    r.mobile1.reset();
    r.mobile2.reset();
    runTask(service.loadFromRestaurant(r));
    EXPECT_EQ(service.displayMobilesLine(), "");
}

TEST_F(RestaurantPrintProfileServiceTest, ClearForgetsEverything) {
    server.route("/logo.png", {200, logo});
    // Both pictures use the same address but are kept apart, so clearing has to empty each of
    // them.
    Restaurant r = restaurant("/logo.png", "/logo.png");
    r.mobile1 = "9876543210";
    runTask(service.loadFromRestaurant(r));
    // Makes sure there was something to forget; otherwise the checks after clear() would hold for
    // a service that had never loaded a picture.
    ASSERT_TRUE(service.qrCodeBytes().has_value());

    service.clear();
    EXPECT_EQ(service.restaurantName(), "");
    EXPECT_FALSE(service.address().has_value());
    EXPECT_FALSE(service.logoUrl().has_value());
    EXPECT_FALSE(service.logoImage().has_value());
    EXPECT_FALSE(service.qrCodeImage().has_value());
    EXPECT_FALSE(service.loadedQrCodeUrl().has_value());
    EXPECT_FALSE(service.displayMobile1().has_value());
    EXPECT_EQ(service.displayMobilesLine(), "");
}

} // namespace
} // namespace velmora
