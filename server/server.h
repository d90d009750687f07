#pragma once

#include "platform/remote/wire_codec.h"
#include "server/document_host.h"
#include "server/reset_mailer.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

namespace velmora::server {

struct ServerOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0; // 0: any free port
    // TLS: both PEM files, or neither (plain WebSocket, only on a loopback address unless
    // allowInsecure).
    QString certificatePath;
    QString keyPath;
    // The passphrase of an encrypted key (empty: the key is not encrypted).
    QByteArray keyPassphrase;
    bool allowInsecure = false;
    // The SQLite file with the documents (unless postgres is set) and the accounts.
    QString databasePath;
    // A libpq connection string: documents and accounts in PostgreSQL instead.
    QString postgres;
    // Anyone may create an account (otherwise only signed-in admins and super admins, for
    // the accounts they then set up).
    bool openSignup = false;
    // The access rules. Only the store's contract tests, which use paths of no restaurant,
    // run without them; there is no command-line switch for it.
    bool enforceAccessRules = true;
    qint64 maxFrameBytes = remote::wire::kMaxFrameBytes;
    // A client whose unsent frames exceed this is reset (it reconnects and resumes).
    qint64 maxQueuedBytes = 8 * 1024 * 1024;
    // Sign-in attempts (and other password checks) per peer address: a burst, then a rate.
    int credentialBurst = 30;
    double credentialsPerSecond = 3.0;
    // How often a server on PostgreSQL checks that it still holds the database's lock.
    std::chrono::milliseconds lockCheckInterval = std::chrono::seconds(10);
    // Listeners one connection may hold at a time.
    int maxListenersPerConnection = 1000;
    // Where password-reset mail goes; without a relay the requests wait in the outbox.
    MailRelaySettings mailRelay;
    std::chrono::milliseconds mailPollInterval = std::chrono::seconds(5);
    std::chrono::milliseconds mailRetryDelay = std::chrono::seconds(30);
    // Reset requests: per connection a burst, then a steady rate (refused beyond it); per
    // e-mail address the same, with requests beyond it quietly dropped (the answer is the
    // same whether or not the address has an account).
    int resetBurst = 3;
    double resetsPerSecond = 1.0 / 60;
};

// velmora-server's endpoint: the document engine and the accounts behind one WebSocket
// endpoint, with the access rules applied to every request (see the frame protocol in
// platform/remote/wire_codec.h).
//
// Threading: the thread that created it (its event loop does all the work; password hashing
// runs on Qt's thread pool).
class Server : public QObject {
    Q_OBJECT
public:
    explicit Server(ServerOptions options, QObject* parent = nullptr);
    ~Server() override;

    // Opens the storage and starts listening. Throws AppError with a readable message.
    void start();
    // Closes every connection and stops listening.
    void stop();

    quint16 port() const;
    QUrl url() const; // ws://host:port or wss://host:port
    int connectionCount() const;
    DocumentHost& host();

signals:
    // The server stopped serving on its own (another writer took its PostgreSQL database);
    // the reason is in the log.
    void failed();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velmora::server
