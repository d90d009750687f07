/*
 * Runs the WebSocket endpoint from start-up to shutdown: it opens storage and accounts, accepts
 * connections, decodes binary frames and sends back replies. A socket goes from the listener to
 * the WebSocket server for its handshake and then becomes an entry in the connection map. Its
 * later signals look that entry up by id, so a signal that comes after the entry is gone does
 * nothing. Each decoded frame is offered to the account, document and media handlers in turn, and
 * the errors they throw are turned into error replies. On PostgreSQL a timer also watches the
 * database lock and can stop the server.
 */
#include "server/server.h"

#include "platform/auth/auth_error.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"
#include "server/server_private.h"
#include "server/tls_key_check.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <malloc.h>

namespace velmora::server {

namespace wire = remote::wire;
namespace member = remote::wire::member;
using docstore::StoreError;
using docstore::StoreErrorCode;

void serverLog(const QString& message) {
    debugLog(QStringLiteral("Server"), message);
}

// ---- sending ----

bool Server::Private::send(ClientConnection& c, const QCborMap& frame) {
    // The queue limit goes along with each frame because a ClientConnection is built without the
    // options. reply() and replyError() do not look at the result.
    return c.send(wire::encodeFrame(frame), options.maxQueuedBytes);
}

// The map is taken by value so that the request id can be added here without touching the caller's
// copy; an entry already under kReplyTo would be replaced.
void Server::Private::reply(ClientConnection& c, qint64 requestId, QCborMap result) {
    result.insert(member::kReplyTo, requestId);
    send(c, result);
}

// The client gets only the id and the error map; op is for the log. An id of -1 stands for an
// error that answers no known request, such as a frame that could not be decoded.
void Server::Private::replyError(ClientConnection& c, qint64 requestId, const QString& op,
                                 const QCborMap& error) {
    QCborMap frame;
    frame.insert(member::kReplyTo, requestId);
    frame.insert(member::kError, error);
    send(c, frame);
    const wire::ErrorInfo info = wire::decodeError(error);
    // op comes from the client, so it is cut to 40 characters to keep the log line short. The last
    // three texts are filled in by one arg() call, so a "%1" inside a message is not taken for a
    // placeholder.
    serverLog(
        QStringLiteral("#%1 refused %2: %3 (%4)")
            .arg(c.id)
            .arg(op.isEmpty() ? QStringLiteral("a frame") : op.left(40), info.code, info.message));
}

// ---- connections ----

// Each accepted TCP connection: live updates are small frames, sent at once (no Nagle delay,
// which holds back frames of 32-65 KB until the device's delayed acknowledgement), then handed
// to the WebSocket server for its handshake.
void Server::Private::onAccepted() {
    while (QTcpSocket* socket = listener->nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socketServer->handleConnection(socket);
    }
}

// Gives each finished handshake its entry in the map. The handlers capture the id and not the
// entry, since the connection may be dropped before a signal is handled; find() then gives null.
void Server::Private::onNewConnection() {
    while (QWebSocket* socket = socketServer->nextPendingConnection()) {
        auto c = std::make_unique<ClientConnection>();
        // Ids only count upwards, so a queued drop() of an old connection cannot hit a newer one.
        c->id = nextConnectionId++;
        c->socket = socket;
        c->peer = socket->peerAddress().toString();
        // Both limits are needed: a message may be split into many frames, each below the limit,
        // that add up to more than maxFrameBytes.
        socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(options.maxFrameBytes));
        socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(options.maxFrameBytes));
        const quint64 id = c->id;
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, q,
                         [this, id](const QByteArray& bytes) {
                             if (ClientConnection* conn = find(id)) {
                                 onFrame(*conn, bytes);
                             }
                         });
        QObject::connect(socket, &QWebSocket::textMessageReceived, q, [this, id](const QString&) {
            if (ClientConnection* conn = find(id)) {
                replyError(*conn, -1, QString(),
                           wire::encodeError(QStringLiteral("store"),
                                             QStringLiteral("invalid-argument"),
                                             QStringLiteral("Frames are binary CBOR maps.")));
            }
        });
        // Queued: a connection may end while the server is going through the connections.
        QObject::connect(
            socket, &QWebSocket::disconnected, q, [this, id] { drop(id); }, Qt::QueuedConnection);
        serverLog(QStringLiteral("#%1 connected from %2:%3")
                      .arg(id)
                      .arg(c->peer)
                      .arg(socket->peerPort()));
        // c is empty after this move, which is why the log line reads the peer before it and the
        // id was copied out earlier.
        connections.emplace(id, std::move(c));
    }
}

// May be called twice for one connection: stop() calls it directly, and the queued disconnected
// signal can follow. The second call finds no entry and returns.
void Server::Private::drop(quint64 id) {
    auto it = connections.find(id);
    if (it == connections.end()) {
        return;
    }
    ClientConnection& c = *it->second;
    // Both sides of a listener go together: the host stops feeding it, and its key no longer leads
    // to a connection that is about to vanish.
    for (quint64 k : c.listenerKeys) {
        host->unlisten(k);
        listenerOwners.remove(k);
    }
    // Counted now because c refers into the entry erased below; after that only this number may be
    // used.
    const qsizetype listeners = c.listenerKeys.size();
    serverLog(QStringLiteral("#%1 closed (%2 listeners)").arg(id).arg(listeners));
    // Deleted from the event loop and not here, as the socket may still have work of its own to
    // finish, such as the close() stop() has just asked for.
    if (c.socket) {
        c.socket->deleteLater();
    }
    connections.erase(it);
    if (listeners >= kManyListeners) {
        // The tables keep their size once grown, and the heap keeps what was freed: both go
        // back once a connection with many listeners is gone.
        listenerOwners.squeeze();
        host->squeeze();
        ::malloc_trim(0);
    }
}

// ---- frames ----

void Server::Private::onFrame(ClientConnection& c, const QByteArray& bytes) {
    QString parseError;
    const std::optional<QCborMap> frame = wire::decodeFrame(bytes, &parseError);
    if (!frame) {
        // No id could be read, so the answer carries -1. The connection stays open and its next
        // frame is handled as usual.
        replyError(c, -1, QString(),
                   wire::encodeError(QStringLiteral("store"), QStringLiteral("invalid-argument"),
                                     QStringLiteral("Malformed frame: %1.").arg(parseError)));
        return;
    }
    // A missing id becomes -1 and is refused below, so usable ids start at 0. The reply to such a
    // frame carries -1 as well.
    const qint64 requestId = wire::integer(*frame, member::kId, -1);
    const QString op = wire::text(*frame, member::kOp);
    try {
        if (requestId < 0) {
            throw StoreError(StoreErrorCode::invalidArgument,
                             QStringLiteral("Malformed frame: it has no request id."));
        }
        // The first handler that knows the operation returns true and ends the chain. A name that
        // none of the three knows ends in the exception. What fails after a handler has returned
        // does not pass through the catch clauses below.
        if (!handleAccountOperation(c, requestId, op, *frame) &&
            !handleDocumentOperation(c, requestId, op, *frame) &&
            !handleMediaOperation(c, requestId, op, *frame)) {
            throw StoreError(StoreErrorCode::invalidArgument,
                             QStringLiteral("Unknown operation \"%1\".").arg(op.left(40)));
        }
    } catch (const StoreError& error) {
        replyError(c, requestId, op, wire::encodeStoreError(error));
    } catch (const auth::AuthError& error) {
        replyError(c, requestId, op,
                   wire::encodeError(QStringLiteral("auth"), error.code(), error.message()));
    } catch (const std::exception& error) {
        // Other standard exceptions are answered as an internal error, since an exception must not
        // leave a slot called by Qt. This clause stands last so that it cannot take an error that
        // has a clause of its own.
        replyError(c, requestId, op,
                   wire::encodeError(QStringLiteral("store"), QStringLiteral("internal"),
                                     errorMessage(error)));
    }
}

// ---- Server ----

namespace {

// Who holds the database, as a second server or velmora-admin is told.
QString serverDescription(const QUrl& url) {
    // Process 4711 without a url gives "velmora-server (process 4711)"; with one, the address goes
    // in before the closing bracket.
    QString text =
        QStringLiteral("velmora-server (process %1").arg(QCoreApplication::applicationPid());
    if (url.isValid()) {
        text += QStringLiteral(", listening on %1").arg(url.toString());
    }
    return text + QLatin1Char(')');
}

// The server's certificate chain and private key from PEM files; refuses a key that does not
// belong to the certificate (every handshake would fail later).
QSslConfiguration loadTlsConfiguration(const QString& certificatePath, const QString& keyPath,
                                       const QByteArray& passphrase) {
    QFile certFile(certificatePath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("The TLS certificate or key could not be read."));
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    if (chain.isEmpty()) {
        throw AppError(
            QStringLiteral("The TLS certificate %1 is not valid PEM.").arg(certificatePath));
    }
    // The key is checked against the first certificate in the file, so the server's own
    // certificate has to stand before the intermediate ones.
    const QSslKey privateKey =
        loadTlsPrivateKey(keyFile.readAll(), passphrase, chain.first(), keyPath, certificatePath);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificateChain(chain);
    ssl.setPrivateKey(privateKey);
    // Clients are not asked for a certificate; who they are is settled by the sign-in operations
    // after the handshake.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    return ssl;
}

} // namespace

// Only stores the options. Files, locks and the port wait for start(), which can report their
// errors.
Server::Server(ServerOptions options, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>()) {
    d->q = this;
    d->options = std::move(options);
}

Server::~Server() {
    stop();
}

// Goes from cheap checks to lasting effects: options, TLS files, database lock, storage, and
// listening last, so that no client is served before the parts its requests need exist. If a step
// throws, d->listener is still null, so port() gives 0 and url() is empty.
void Server::start() {
    const ServerOptions& o = d->options;
    // One path is enough to ask for TLS. With only --cert given, tls is true and the next check
    // throws, where testing for both would quietly serve without encryption.
    const bool tls = !o.certificatePath.isEmpty() || !o.keyPath.isEmpty();
    if (tls && (o.certificatePath.isEmpty() || o.keyPath.isEmpty())) {
        throw AppError(QStringLiteral("TLS needs both a certificate (--cert) and a key (--key)."));
    }
    if (!tls && !o.address.isLoopback() && !o.allowInsecure) {
        throw AppError(QStringLiteral("Refusing to serve without TLS on %1: give --cert and --key, "
                                      "or --allow-insecure on a "
                                      "network you trust.")
                           .arg(o.address.toString()));
    }
    std::unique_ptr<QTcpServer> listener;
    if (tls) {
        auto sslServer = std::make_unique<QSslServer>();
        sslServer->setSslConfiguration(
            loadTlsConfiguration(o.certificatePath, o.keyPath, o.keyPassphrase));
        listener = std::move(sslServer);
    } else {
        listener = std::make_unique<QTcpServer>();
    }
    // A PostgreSQL string wins: when both are set, the database path is not used.
    if (o.postgres.isEmpty()) {
        if (o.databasePath.isEmpty()) {
            throw AppError(QStringLiteral("No database: give --db PATH or --postgres."));
        }
        // The lock comes before the storage is opened, so a second writer is turned away before it
        // touches the file. The address is left out because the port is not known yet.
        d->databaseLock = DatabaseLock::acquire(o.databasePath, serverDescription(QUrl()));
        d->host = std::make_unique<DocumentHost>(openSqliteStorage(o.databasePath));
        d->accounts = sqliteAccounts(o.databasePath);
    } else {
        d->postgresLock = PostgresLock::acquire(o.postgres, serverDescription(QUrl()));
        d->host = std::make_unique<DocumentHost>(openPostgresStorage(o.postgres));
        d->accounts = postgresAccounts(o.postgres);
    }
    // Done before listening, so that no client can read a restaurant document that still holds the
    // key.
    if (const int moved = moveMediaKeysOutOfRestaurants(*d->host)) {
        serverLog(QStringLiteral("Moved the ImageKit private key out of %1 restaurant document(s).")
                      .arg(moved));
    }
    d->access = std::make_unique<AccessContextCache>(*d->host);
    d->signInLimiter = std::make_unique<SignInRateLimiter>(
        SignInRateLimiter::Options{o.credentialBurst, o.credentialsPerSecond});
    // Two limiters with the same numbers, one counting by connection and one by e-mail address.
    // The defaults allow 3 requests at once and then one a minute (1/60 per second).
    d->resetConnectionLimiter = std::make_unique<SignInRateLimiter>(
        SignInRateLimiter::Options{o.resetBurst, o.resetsPerSecond});
    d->resetAddressLimiter = std::make_unique<SignInRateLimiter>(
        SignInRateLimiter::Options{o.resetBurst, o.resetsPerSecond});
    o.mailRelay.validate();
    if (o.mailRelay.configured()) {
        ResetMailer::Options mail;
        mail.relay = o.mailRelay;
        mail.pollInterval = o.mailPollInterval;
        mail.retryDelay = o.mailRetryDelay;
        d->mailer = std::make_unique<ResetMailer>(mail, d->accounts);
    } else {
        serverLog(QStringLiteral("No mail relay: password-reset requests wait in the outbox; "
                                 "reset passwords with velmora-admin reset-password."));
    }
    d->tls = tls;
    // The WebSocket server only does the handshakes of the connections the listener accepts
    // (the TLS handshake, when there is one, is done by then).
    d->socketServer = std::make_unique<QWebSocketServer>(QStringLiteral("velmora-server"),
                                                         QWebSocketServer::NonSecureMode);
    connect(d->socketServer.get(), &QWebSocketServer::newConnection, this,
            [this] { d->onNewConnection(); });
    connect(listener.get(), &QTcpServer::pendingConnectionAvailable, this,
            [this] { d->onAccepted(); });
    if (!listener->listen(o.address, o.port)) {
        throw AppError(QStringLiteral("Cannot listen on %1:%2: %3")
                           .arg(o.address.toString())
                           .arg(o.port)
                           .arg(listener->errorString()));
    }
    // onAccepted() reads d->listener, which is set only here. That is in time, because new
    // connections are reported from the event loop, once start() has returned.
    d->listener = std::move(listener);
    if (d->databaseLock) {
        d->databaseLock->describe(serverDescription(url()));
    }
    if (d->postgresLock) {
        // With port 0 the system picks the port in listen(), so the full address can be written
        // beside the lock only now.
        d->postgresLock->describe(serverDescription(url()));
        d->lockCheck = std::make_unique<QTimer>();
        d->lockCheck->setInterval(o.lockCheckInterval);
        connect(d->lockCheck.get(), &QTimer::timeout, this, [this] { d->checkPostgresLock(); });
        d->lockCheck->start();
    }
    serverLog(QStringLiteral("Serving %1 on %2 (%3)")
                  .arg(d->host->storage().description(), url().toString(),
                       tls ? QStringLiteral("TLS") : QStringLiteral("plain")));
}

// The lock ends with its session: when the connection that holds it was lost, it is taken
// again, and a server that finds another writer there stops serving rather than share.
void Server::Private::checkPostgresLock() {
    if (postgresLock && postgresLock->held()) {
        return;
    }
    // The lost lock is let go before a new one is asked for. If that fails, the pointer stays null
    // and the next timer tick tries again.
    postgresLock.reset();
    try {
        postgresLock = PostgresLock::acquire(options.postgres, serverDescription(q->url()));
        serverLog(QStringLiteral("Took the PostgreSQL database's lock again after its connection "
                                 "was lost."));
    } catch (const PostgresLockHeld& error) {
        serverLog(QStringLiteral("Stopping: %1").arg(error.message()));
        // Put off to the event loop so that stop() does not run inside the timer's own signal.
        // failed() comes after stop(), so its receivers find the server already stopped.
        QTimer::singleShot(0, q, [this] {
            q->stop();
            emit q->failed();
        });
    } catch (const std::exception& error) {
        // Any other failure, such as a database that cannot be reached, does not end serving; the
        // next check, 10 seconds later by default, tries again.
        serverLog(QStringLiteral("The PostgreSQL database's lock cannot be taken again yet: %1")
                      .arg(errorMessage(error)));
    }
}

// May be called again, or without a successful start(): the null listener ends it early. The
// storage and the SQLite lock are kept until the Server is destroyed.
void Server::stop() {
    if (d->lockCheck) {
        d->lockCheck->stop();
    }
    if (!d->listener) {
        return;
    }
    d->listener->close();
    d->mailer.reset();
    // The ids are copied first because drop() erases from the map, which would break a loop
    // running over it.
    std::vector<quint64> ids;
    for (auto& [id, c] : d->connections) {
        ids.push_back(id);
    }
    for (quint64 id : ids) {
        if (ClientConnection* c = d->find(id); c && c->socket) {
            c->socket->close(QWebSocketProtocol::CloseCodeGoingAway,
                             QStringLiteral("The server is shutting down."));
        }
        // Dropped here and not left to the queued disconnected signal, since the event loop may
        // not run again before the Server is destroyed.
        d->drop(id);
    }
    d->socketServer.reset();
    d->listener.reset();
    serverLog(QStringLiteral("Stopped."));
}

quint16 Server::port() const {
    return d->listener ? d->listener->serverPort() : 0;
}

QUrl Server::url() const {
    if (!d->listener) {
        return {};
    }
    QUrl url;
    url.setScheme(d->tls ? QStringLiteral("wss") : QStringLiteral("ws"));
    QHostAddress address = d->listener->serverAddress();
    // A server listening on every interface has no single address to connect to, so its url names
    // the local machine. Another specific address is given as it is.
    url.setHost(address.isLoopback() || address == QHostAddress::Any ||
                        address == QHostAddress::AnyIPv4
                    ? QStringLiteral("127.0.0.1")
                    : address.toString());
    url.setPort(port());
    return url;
}

// Counts from the finished handshake until drop(), so a closed socket still counts until its
// queued drop has run.
int Server::connectionCount() const {
    return static_cast<int>(d->connections.size());
}

// Valid only once start() has created the host; before that there is nothing to refer to.
DocumentHost& Server::host() {
    return *d->host;
}

} // namespace velmora::server
