#pragma once

// The parts of velmora-server's endpoint, shared by server.cpp (connections and frames),
// document_requests.cpp (reads, queries, listeners, commits) and account_requests.cpp (the
// accounts operations).

#include "platform/common/database_lock.h"
#include "platform/common/lifetime_guard.h"
#include "platform/remote/wire_codec.h"
#include "server/access_context_cache.h"
#include "server/access_rules.h"
#include "server/account_backend.h"
#include "server/client_connection.h"
#include "server/document_host.h"
#include "server/postgres_lock.h"
#include "server/server.h"
#include "server/sign_in_rate_limiter.h"

#include <QCborMap>
#include <QHash>
#include <QTcpServer>
#include <QTimer>
#include <QWebSocketServer>

#include <QCoro/QCoroTask>

#include <deque>
#include <map>
#include <memory>

namespace velmora::server {

void serverLog(const QString& message);

// Restaurant documents of an older version that still hold the media service's private key:
// the key moves into the restaurant's ImageKit settings (unless those hold one) and leaves the
// document every user of the restaurant reads. Gives how many documents were changed.
int moveMediaKeysOutOfRestaurants(DocumentHost& host);

// A connection closing with this many listeners or more hands their memory back at once.
constexpr qsizetype kManyListeners = 100;

struct Server::Private {
    Server* q = nullptr;
    ServerOptions options;
    // The one writer's lock on the SQLite database, held from start-up on.
    std::shared_ptr<DatabaseLock> databaseLock;
    // The same on a PostgreSQL database, checked now and then (it ends with its connection).
    std::unique_ptr<PostgresLock> postgresLock;
    std::unique_ptr<QTimer> lockCheck;
    void checkPostgresLock();
    std::unique_ptr<DocumentHost> host;
    std::unique_ptr<AccessContextCache> access;
    AccountFactory accounts;
    // Accepts the TCP (or TLS) connections; the WebSocket server does the handshakes.
    std::unique_ptr<QTcpServer> listener;
    std::unique_ptr<QWebSocketServer> socketServer;
    bool tls = false;
    std::map<quint64, std::unique_ptr<ClientConnection>> connections;
    QHash<quint64, QPair<quint64, qint64>> listenerOwners; // host key -> connection, lid
    quint64 nextConnectionId = 1;
    quint64 nextListenerKey = 1;
    std::unique_ptr<SignInRateLimiter> signInLimiter;
    std::unique_ptr<SignInRateLimiter> resetConnectionLimiter;
    std::unique_ptr<SignInRateLimiter> resetAddressLimiter;
    std::unique_ptr<ResetMailer> mailer;
    // Declared last: destroyed first, so that work resuming later sees the server gone.
    LifetimeGuard lifetime;

    ClientConnection* find(quint64 id) {
        auto it = connections.find(id);
        return it == connections.end() ? nullptr : it->second.get();
    }

    // ---- connections and frames (server.cpp) ----
    void onAccepted();
    void onNewConnection();
    void drop(quint64 id);
    void onFrame(ClientConnection& c, const QByteArray& bytes);
    bool send(ClientConnection& c, const QCborMap& frame);
    void reply(ClientConnection& c, qint64 requestId, QCborMap result);
    void replyError(ClientConnection& c, qint64 requestId, const QString& op,
                    const QCborMap& error);

    // ---- access ----
    const AccessContext& contextOf(ClientConnection& c) {
        return access->contextOf(c.access, c.uid());
    }
    static void check(const AccessDecision& decision);
    DocumentFilter filterFor(quint64 connectionId);

    // ---- documents (document_requests.cpp) ----
    // True when the operation is one of the document operations (and was handled).
    bool handleDocumentOperation(ClientConnection& c, qint64 requestId, const QString& op,
                                 const QCborMap& frame);
    void get(ClientConnection& c, qint64 requestId, const QCborMap& frame);
    void query(ClientConnection& c, qint64 requestId, const QCborMap& frame);
    void listen(ClientConnection& c, qint64 requestId, const QCborMap& frame);
    AccessDecision listenDecision(ClientConnection& c, const docstore::ListenTarget& target);
    void unlisten(ClientConnection& c, qint64 lid);
    void commit(ClientConnection& c, qint64 requestId, const QCborMap& frame);
    void distribute(const HostCommit& done, quint64 committer, qint64 requestId);
    void recheckListeners();
    void endListeners(ClientConnection& c, const QString& message);

    // ---- the media service (media_requests.cpp) ----
    // True when the operation is a media operation (answered later, after the service).
    bool handleMediaOperation(ClientConnection& c, qint64 requestId, const QString& op,
                              const QCborMap& frame);

    // ---- accounts (account_requests.cpp) ----
    // True when the operation is an accounts operation (answered later, after its password
    // check).
    bool handleAccountOperation(ClientConnection& c, qint64 requestId, const QString& op,
                                const QCborMap& frame);
    struct AccountRequest {
        quint64 connectionId = 0;
        QString peer;
        QCborMap frame;
        LifetimeGuard::Watch watch;
    };
    using AccountHandler = QCoro::Task<QCborMap> (Private::*)(AccountRequest request);
    QCoro::Task<void> accountTask(AccountHandler handler, qint64 requestId, QString op,
                                  AccountRequest request);
    QCoro::Task<QCborMap> signIn(AccountRequest request);
    QCoro::Task<QCborMap> resume(AccountRequest request);
    QCoro::Task<QCborMap> signOut(AccountRequest request);
    QCoro::Task<QCborMap> reauthenticate(AccountRequest request);
    QCoro::Task<QCborMap> updatePassword(AccountRequest request);
    QCoro::Task<QCborMap> passwordReset(AccountRequest request);
    QCoro::Task<QCborMap> confirmPasswordReset(AccountRequest request);
    QCoro::Task<QCborMap> secondarySignIn(AccountRequest request);
    QCoro::Task<QCborMap> secondaryCreate(AccountRequest request);
    QCoro::Task<QCborMap> secondarySignOut(AccountRequest request);
    QCoro::Task<QCborMap> secondaryDelete(AccountRequest request);
    void signedIn(ClientConnection& c, const auth::User& user);
    void signedOut(ClientConnection& c, const QString& why);
    bool mayCreateAccounts(ClientConnection& c);
    void recheckSessions(const QString& uid, quint64 except);

    // The connection's own instance; the caller keeps the pointer while it waits on it.
    std::shared_ptr<auth::AuthService> primaryAuth(ClientConnection& c) {
        if (!c.auth) {
            c.auth = accounts(c.session);
        }
        return c.auth;
    }

    // A short-lived instance, for sign-ins that leave the connection's own user alone.
    struct Temporary {
        std::shared_ptr<auth::MemorySessionStore> session =
            std::make_shared<auth::MemorySessionStore>();
        std::unique_ptr<auth::AuthService> auth;
    };
    std::shared_ptr<Temporary> temporary(const QByteArray& token = {}) {
        auto t = std::make_shared<Temporary>();
        if (!token.isEmpty()) {
            t->session->save(token);
        }
        t->auth = accounts(t->session);
        return t;
    }
};

} // namespace velmora::server
