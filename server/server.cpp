#include "server/server.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/engine/query_engine.h"
#include "platform/docstore/engine/write_applier.h"
#include "platform/remote/wire_codec.h"
#include "server/access_rules.h"
#include "server/account_backend.h"

#include <QAbstractSocket>
#include <QCborArray>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

#include <QCoro/QCoroTask>

#include <deque>
#include <map>

namespace velmora::server {

namespace wire = remote::wire;
using docstore::ResourcePath;
using docstore::StoredDocument;
using docstore::StoreError;
using docstore::StoreErrorCode;

namespace {

constexpr auto kTag = "Server";
constexpr std::size_t kRememberedCommitIds = 10000;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

void log(const QString& message) {
    debugLog(QString::fromLatin1(kTag), message);
}

[[noreturn]] void refuse(StoreErrorCode code, const QString& message) {
    throw StoreError(code, message);
}

void fireAndForget(QCoro::Task<void> task) {
    [](QCoro::Task<void> inner) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            log(QStringLiteral("Request failed: ") + currentErrorMessage());
        }
    }(std::move(task));
}

// A token bucket per peer address for password checks.
struct Bucket {
    double tokens = 0;
    qint64 lastMs = 0;
};

} // namespace

struct Connection {
    quint64 id = 0;
    QPointer<QWebSocket> socket;
    QString peer;
    std::shared_ptr<auth::MemorySessionStore> session =
        std::make_shared<auth::MemorySessionStore>();
    std::shared_ptr<auth::AuthService> auth; // restored from / saving into `session`
    std::optional<auth::User> user;
    // The access context, rebuilt when the access epoch moves on.
    AccessContext context;
    quint64 contextEpoch = 0;
    bool contextValid = false;
    QHash<qint64, quint64> listenerKeys; // client listener id -> host key
    bool closing = false;
};

struct Server::Private {
    Server* q = nullptr;
    ServerOptions options;
    std::unique_ptr<DocumentHost> host;
    AccountFactory accounts;
    std::unique_ptr<QWebSocketServer> socketServer;
    std::map<quint64, std::unique_ptr<Connection>> connections;
    QHash<quint64, QPair<quint64, qint64>> listenerOwners; // host key -> connection, lid
    quint64 nextConnectionId = 1;
    quint64 nextListenerKey = 1;
    quint64 accessEpoch = 1;
    QHash<QString, std::optional<docstore::Map>> restaurantCache;
    QHash<QString, qint64> commitIds;
    std::deque<QString> commitIdOrder;
    QHash<QString, Bucket> buckets;

    Connection* find(quint64 id) {
        auto it = connections.find(id);
        return it == connections.end() ? nullptr : it->second.get();
    }

    // ---- sending ----

    bool send(Connection& c, const QCborMap& frame) {
        if (!c.socket || c.closing) {
            return false;
        }
        if (c.socket->bytesToWrite() > options.maxQueuedBytes) {
            resetSlowClient(c);
            return false;
        }
        c.socket->sendBinaryMessage(wire::encodeFrame(frame));
        return true;
    }

    void resetSlowClient(Connection& c) {
        log(QStringLiteral("#%1 cannot keep up (%2 bytes unsent); resetting the connection.")
                .arg(c.id)
                .arg(c.socket ? c.socket->bytesToWrite() : 0));
        c.closing = true;
        if (c.socket) {
            c.socket->close(QWebSocketProtocol::CloseCodeTooMuchData,
                            QStringLiteral("The connection fell behind; reconnect to resume."));
            c.socket->abort();
        }
    }

    void reply(Connection& c, qint64 requestId, QCborMap result) {
        result.insert(key("re"), requestId);
        send(c, result);
    }

    void replyError(Connection& c, qint64 requestId, const QString& op, const QCborMap& error) {
        QCborMap frame;
        frame.insert(key("re"), requestId);
        frame.insert(key("error"), error);
        send(c, frame);
        log(QStringLiteral("#%1 refused %2: %3 (%4)")
                .arg(c.id)
                .arg(op.isEmpty() ? QStringLiteral("a frame") : op.left(40),
                     error.value(key("code")).toString(), error.value(key("message")).toString()));
    }

    // ---- access ----

    std::optional<docstore::Map> restaurantDocument(const QString& id) {
        auto it = restaurantCache.constFind(id);
        if (it != restaurantCache.cend()) {
            return it.value();
        }
        std::optional<docstore::Map> fields;
        try {
            const ResourcePath path =
                ResourcePath::fromSegments({QStringLiteral("restaurants"), id});
            if (auto d = host->getDocument(path)) {
                fields = d->fields;
            }
        } catch (const StoreError&) {
            // An id that is not a valid segment names no restaurant.
        }
        restaurantCache.insert(id, fields);
        return fields;
    }

    const AccessContext& contextOf(Connection& c) {
        if (!c.contextValid || c.contextEpoch != accessEpoch) {
            AccessContext context;
            if (c.user) {
                std::optional<docstore::Map> fields;
                try {
                    const ResourcePath path =
                        ResourcePath::fromSegments({QStringLiteral("users"), c.user->uid});
                    if (auto d = host->getDocument(path)) {
                        fields = d->fields;
                    }
                } catch (const StoreError&) {
                }
                context.user = AccessUser::fromDocument(c.user->uid, fields);
                for (const QString& id : context.user.assignedRestaurantIds) {
                    context.restaurants.insert(id, restaurantDocument(id));
                }
            }
            c.context = std::move(context);
            c.contextEpoch = accessEpoch;
            c.contextValid = true;
        }
        return c.context;
    }

    void check(const AccessDecision& decision) {
        if (!decision.allowed) {
            refuse(StoreErrorCode::permissionDenied, decision.message);
        }
    }

    PathFilter filterFor(quint64 connectionId) {
        if (!options.enforceAccessRules) {
            return {};
        }
        return [this, connectionId](const ResourcePath& path) {
            Connection* c = find(connectionId);
            return c && AccessRules::mayReturn(contextOf(*c), path);
        };
    }

    bool takeCredentialToken(const Connection& c) {
        if (buckets.size() > 10000) {
            buckets.clear(); // many addresses: start their budgets afresh rather than grow
        }
        Bucket& b = buckets[c.peer];
        const qint64 now = Clock::instance().nowMs();
        if (b.lastMs == 0) {
            b.tokens = options.credentialBurst;
        } else {
            b.tokens = std::min<double>(options.credentialBurst,
                                        b.tokens + (now - b.lastMs) / 1000.0 *
                                                       options.credentialsPerSecond);
        }
        b.lastMs = now;
        if (b.tokens < 1.0) {
            return false;
        }
        b.tokens -= 1.0;
        return true;
    }

    // ---- connections ----

    void onNewConnection() {
        while (QWebSocket* socket = socketServer->nextPendingConnection()) {
            auto c = std::make_unique<Connection>();
            c->id = nextConnectionId++;
            c->socket = socket;
            c->peer = socket->peerAddress().toString();
            // Live updates are small frames: send each at once (no Nagle delay).
            for (QAbstractSocket* tcp : socket->findChildren<QAbstractSocket*>()) {
                tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            }
            socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(options.maxFrameBytes));
            socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(options.maxFrameBytes));
            const quint64 id = c->id;
            QObject::connect(socket, &QWebSocket::binaryMessageReceived, q,
                             [this, id](const QByteArray& bytes) {
                                 if (Connection* conn = find(id)) {
                                     onFrame(*conn, bytes);
                                 }
                             });
            QObject::connect(
                socket, &QWebSocket::textMessageReceived, q, [this, id](const QString&) {
                    if (Connection* conn = find(id)) {
                        replyError(*conn, -1, QString(),
                                   wire::encodeError(
                                       QStringLiteral("store"), QStringLiteral("invalid-argument"),
                                       QStringLiteral("Frames are binary CBOR maps.")));
                    }
                });
            // Queued: a connection may end while the server is going through the connections.
            QObject::connect(
                socket, &QWebSocket::disconnected, q, [this, id] { drop(id); },
                Qt::QueuedConnection);
            log(QStringLiteral("#%1 connected from %2:%3")
                    .arg(id)
                    .arg(c->peer)
                    .arg(socket->peerPort()));
            connections.emplace(id, std::move(c));
        }
    }

    void drop(quint64 id) {
        auto it = connections.find(id);
        if (it == connections.end()) {
            return;
        }
        Connection& c = *it->second;
        for (quint64 k : c.listenerKeys) {
            host->unlisten(k);
            listenerOwners.remove(k);
        }
        log(QStringLiteral("#%1 closed (%2 listeners)").arg(id).arg(c.listenerKeys.size()));
        if (c.socket) {
            c.socket->deleteLater();
        }
        connections.erase(it);
    }

    // ---- frames ----

    void onFrame(Connection& c, const QByteArray& bytes) {
        QString parseError;
        const std::optional<QCborMap> frame = wire::decodeFrame(bytes, &parseError);
        if (!frame) {
            replyError(c, -1, QString(),
                       wire::encodeError(QStringLiteral("store"),
                                         QStringLiteral("invalid-argument"),
                                         QStringLiteral("Malformed frame: %1.").arg(parseError)));
            return;
        }
        const qint64 requestId = wire::integer(*frame, "id", -1);
        const QString op = wire::text(*frame, "op");
        try {
            if (requestId < 0) {
                refuse(StoreErrorCode::invalidArgument,
                       QStringLiteral("Malformed frame: it has no request id."));
            }
            if (handleAccountOperation(c, requestId, op, *frame)) {
                return;
            }
            if (op == QLatin1String(wire::op::kUnlisten)) {
                unlisten(c, wire::integer(*frame, "lid", -1));
                reply(c, requestId, {});
                return;
            }
            if (op != QLatin1String(wire::op::kGet) && op != QLatin1String(wire::op::kQuery) &&
                op != QLatin1String(wire::op::kListen) && op != QLatin1String(wire::op::kCommit)) {
                refuse(StoreErrorCode::invalidArgument,
                       QStringLiteral("Unknown operation \"%1\".").arg(op.left(40)));
            }
            if (!c.user) {
                refuse(StoreErrorCode::permissionDenied, QStringLiteral("Sign in first."));
            }
            if (op == QLatin1String(wire::op::kGet)) {
                get(c, requestId, *frame);
            } else if (op == QLatin1String(wire::op::kQuery)) {
                query(c, requestId, *frame);
            } else if (op == QLatin1String(wire::op::kListen)) {
                listen(c, requestId, *frame);
            } else {
                commit(c, requestId, *frame);
            }
        } catch (const StoreError& error) {
            replyError(c, requestId, op, wire::encodeStoreError(error));
        } catch (const auth::AuthError& error) {
            replyError(c, requestId, op,
                       wire::encodeError(QStringLiteral("auth"), error.code(), error.message()));
        } catch (const std::exception& error) {
            replyError(c, requestId, op,
                       wire::encodeError(QStringLiteral("store"), QStringLiteral("internal"),
                                         errorMessage(error)));
        }
    }

    void get(Connection& c, qint64 requestId, const QCborMap& frame) {
        const ResourcePath path = wire::decodePath(frame.value(key("path")));
        if (!path.isDocument()) {
            refuse(StoreErrorCode::invalidArgument,
                   QStringLiteral("Invalid document path \"%1\".").arg(path.toString()));
        }
        const std::optional<StoredDocument> doc = host->getDocument(path);
        if (options.enforceAccessRules) {
            check(AccessRules::readDocument(contextOf(c), path,
                                            doc ? std::optional(doc->fields) : std::nullopt));
        }
        QCborMap result;
        result.insert(key("seq"), host->headSequence());
        if (doc) {
            result.insert(key("doc"), wire::encodeDocument(*doc));
        }
        reply(c, requestId, result);
    }

    void query(Connection& c, qint64 requestId, const QCborMap& frame) {
        const docstore::QuerySpec spec = wire::decodeQuery(frame.value(key("query")));
        docstore::engine::validateQuery(spec);
        QList<StoredDocument> docs;
        bool empty = false;
        if (options.enforceAccessRules) {
            const AccessDecision decision = AccessRules::query(contextOf(c), spec, false);
            check(decision);
            empty = decision.emptyResult;
        }
        if (!empty) {
            docs = host->runQuery(spec, filterFor(c.id));
        }
        QCborMap result;
        result.insert(key("seq"), host->headSequence());
        result.insert(key("docs"), wire::encodeDocuments(docs));
        reply(c, requestId, result);
    }

    AccessDecision listenDecision(Connection& c, const docstore::ListenTarget& target) {
        if (!options.enforceAccessRules) {
            return AccessDecision::allow();
        }
        if (target.kind == docstore::ListenTarget::Kind::document) {
            const std::optional<StoredDocument> doc = host->getDocument(target.documentPath);
            return AccessRules::listenDocument(contextOf(c), target.documentPath,
                                               doc ? std::optional(doc->fields) : std::nullopt);
        }
        return AccessRules::query(contextOf(c), target.query, true);
    }

    void listen(Connection& c, qint64 requestId, const QCborMap& frame) {
        const qint64 lid = wire::integer(frame, "lid", -1);
        if (lid < 0) {
            refuse(StoreErrorCode::invalidArgument, QStringLiteral("A listener needs an id."));
        }
        unlisten(c, lid);
        const docstore::ListenTarget target = wire::decodeTarget(frame.value(key("target")));
        if (target.kind == docstore::ListenTarget::Kind::query) {
            docstore::engine::validateQuery(target.query);
        }
        check(listenDecision(c, target));
        std::optional<qint64> resumeFrom;
        if (frame.value(key("resume")).isInteger()) {
            resumeFrom = frame.value(key("resume")).toInteger();
        }
        const quint64 hostKey = nextListenerKey++;
        const DocumentHost::Opened opened =
            host->listen(hostKey, target, filterFor(c.id), resumeFrom);
        c.listenerKeys.insert(lid, hostKey);
        listenerOwners.insert(hostKey, {c.id, lid});
        QCborMap result;
        result.insert(key("seq"), opened.sequence);
        result.insert(key("mode"), QString::fromLatin1(opened.mode));
        result.insert(key("docs"), wire::encodeDocuments(opened.documents));
        reply(c, requestId, result);
    }

    void unlisten(Connection& c, qint64 lid) {
        auto it = c.listenerKeys.find(lid);
        if (it == c.listenerKeys.end()) {
            return;
        }
        host->unlisten(it.value());
        listenerOwners.remove(it.value());
        c.listenerKeys.erase(it);
    }

    void commit(Connection& c, qint64 requestId, const QCborMap& frame) {
        const QString commitId = wire::text(frame, "cid");
        if (!commitId.isEmpty() && commitIds.contains(commitId)) {
            // Sent again after a lost answer: it was applied once already.
            QCborMap ack;
            ack.insert(key("ev"), QString::fromLatin1(wire::ev::kCommit));
            ack.insert(key("seq"), commitIds.value(commitId));
            ack.insert(key("ack"), requestId);
            ack.insert(key("snaps"), QCborArray());
            send(c, ack);
            return;
        }
        QList<docstore::Write> writes;
        for (const QCborValue& w : frame.value(key("writes")).toArray()) {
            writes.append(wire::decodeWrite(w));
        }
        if (writes.isEmpty()) {
            refuse(StoreErrorCode::invalidArgument, QStringLiteral("A commit needs writes."));
        }
        const WritePreview preview = host->preview(writes);
        if (options.enforceAccessRules) {
            const AccessContext& context = contextOf(c);
            for (const WriteEffect& e : preview.effects) {
                check(AccessRules::write(context, e.path, e.before, e.after));
            }
        }
        if (preview.failure) {
            throw *preview.failure;
        }
        const HostCommit done = host->commit(writes);
        if (!commitId.isEmpty()) {
            commitIds.insert(commitId, done.result.sequence);
            commitIdOrder.push_back(commitId);
            while (commitIdOrder.size() > kRememberedCommitIds) {
                commitIds.remove(commitIdOrder.front());
                commitIdOrder.pop_front();
            }
        }
        distribute(done, c.id, requestId);
    }

    // Sends each connection the changes of its listeners, and the committer its answer.
    void distribute(const HostCommit& done, quint64 committer, qint64 requestId) {
        bool accessChanged = false;
        for (auto it = done.documents.cbegin(); it != done.documents.cend(); ++it) {
            const ResourcePath path = ResourcePath::parse(it.key());
            if (path.size() == 2 && (path.segments().first() == QLatin1String("users") ||
                                     path.segments().first() == QLatin1String("restaurants"))) {
                accessChanged = true;
                if (path.segments().first() == QLatin1String("restaurants")) {
                    restaurantCache.remove(path.lastSegment());
                }
            }
        }
        if (accessChanged) {
            ++accessEpoch;
        }
        std::map<quint64, QCborArray> perConnection;
        for (const ListenerDelivery& delivery : done.deliveries) {
            auto owner = listenerOwners.constFind(delivery.key);
            if (owner == listenerOwners.cend()) {
                continue;
            }
            QCborArray changes;
            for (const ListenerChange& change : delivery.changes) {
                QCborMap entry;
                entry.insert(key("p"), change.path.toString());
                entry.insert(key("in"), change.inView);
                if (change.document) {
                    entry.insert(key("d"), wire::encodeDocument(*change.document));
                } else if (change.deleted) {
                    entry.insert(key("gone"), true);
                }
                changes.append(entry);
            }
            QCborMap snap;
            snap.insert(key("lid"), owner->second);
            snap.insert(key("ch"), changes);
            perConnection[owner->first].append(snap);
        }
        if (committer != 0) {
            perConnection.try_emplace(committer);
        }
        for (auto& [connectionId, snaps] : perConnection) {
            Connection* c = find(connectionId);
            if (!c) {
                continue;
            }
            QCborMap frame;
            frame.insert(key("ev"), QString::fromLatin1(wire::ev::kCommit));
            frame.insert(key("seq"), done.result.sequence);
            frame.insert(key("time"), wire::encodeTimestamp(done.result.commitTime));
            frame.insert(key("snaps"), snaps);
            if (connectionId == committer) {
                frame.insert(key("ack"), requestId);
            }
            send(*c, frame);
        }
        if (accessChanged && options.enforceAccessRules) {
            recheckListeners();
        }
    }

    // Closes every listener the rules no longer allow (an account or restaurant deactivated,
    // a restaurant taken away).
    void recheckListeners() {
        for (auto& [id, c] : connections) {
            QList<qint64> closed;
            QList<QString> messages;
            for (auto it = c->listenerKeys.cbegin(); it != c->listenerKeys.cend(); ++it) {
                const docstore::ListenTarget* target = host->target(it.value());
                if (!target) {
                    continue;
                }
                AccessDecision decision;
                try {
                    decision = listenDecision(*c, *target);
                } catch (const StoreError& error) {
                    decision = AccessDecision::deny(error.message());
                }
                if (!decision.allowed) {
                    closed.append(it.key());
                    messages.append(decision.message);
                }
            }
            for (qsizetype i = 0; i < closed.size(); ++i) {
                unlisten(*c, closed[i]);
                QCborMap frame;
                frame.insert(key("ev"), QString::fromLatin1(wire::ev::kListenError));
                frame.insert(key("lid"), closed[i]);
                frame.insert(key("error"),
                             wire::encodeError(QStringLiteral("store"),
                                               QStringLiteral("permission-denied"), messages[i]));
                send(*c, frame);
                log(QStringLiteral("#%1 listener %2 closed: %3")
                        .arg(id)
                        .arg(closed[i])
                        .arg(messages[i]));
            }
        }
    }

    void endListeners(Connection& c, const QString& message) {
        const QList<qint64> lids = c.listenerKeys.keys();
        for (qint64 lid : lids) {
            unlisten(c, lid);
            QCborMap frame;
            frame.insert(key("ev"), QString::fromLatin1(wire::ev::kListenError));
            frame.insert(key("lid"), lid);
            frame.insert(key("error"),
                         wire::encodeError(QStringLiteral("store"),
                                           QStringLiteral("permission-denied"), message));
            send(c, frame);
        }
    }

    // ---- accounts ----

    bool handleAccountOperation(Connection& c, qint64 requestId, const QString& op,
                                const QCborMap& frame);
    QCoro::Task<void> accountTask(quint64 connectionId, qint64 requestId, QString op,
                                  QCborMap frame);
    void signedIn(Connection& c, const auth::User& user);
    void signedOut(Connection& c, const QString& why);
    bool mayCreateAccounts(Connection& c);
    void recheckSessions(const QString& uid, quint64 except);

    // The connection's own instance; the caller keeps the pointer while it waits on it.
    std::shared_ptr<auth::AuthService> primaryAuth(Connection& c) {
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

// ---- accounts ----

bool Server::Private::handleAccountOperation(Connection& c, qint64 requestId, const QString& op,
                                             const QCborMap& frame) {
    static const QStringList kAccountOps = {
        QString::fromLatin1(wire::op::kSignIn),
        QString::fromLatin1(wire::op::kResume),
        QString::fromLatin1(wire::op::kSignOut),
        QString::fromLatin1(wire::op::kReauthenticate),
        QString::fromLatin1(wire::op::kUpdatePassword),
        QString::fromLatin1(wire::op::kPasswordReset),
        QString::fromLatin1(wire::op::kSecondarySignIn),
        QString::fromLatin1(wire::op::kSecondaryCreate),
        QString::fromLatin1(wire::op::kSecondarySignOut),
    };
    if (!kAccountOps.contains(op)) {
        return false;
    }
    // Operations that check a password (or send mail). Resuming a session is not among them:
    // it costs a lookup, tokens cannot be guessed, and every device resumes after a restart.
    static const QStringList kCredentialOps = {
        QString::fromLatin1(wire::op::kSignIn),
        QString::fromLatin1(wire::op::kReauthenticate),
        QString::fromLatin1(wire::op::kSecondarySignIn),
        QString::fromLatin1(wire::op::kSecondaryCreate),
        QString::fromLatin1(wire::op::kPasswordReset),
    };
    if (kCredentialOps.contains(op) && !takeCredentialToken(c)) {
        throw auth::AuthError::fromCode(auth::AuthErrorCode::kTooManyRequests);
    }
    fireAndForget(accountTask(c.id, requestId, op, frame));
    return true;
}

bool Server::Private::mayCreateAccounts(Connection& c) {
    if (options.openSignup) {
        return true;
    }
    if (!c.user) {
        return false;
    }
    const AccessUser& user = contextOf(c).user;
    return user.active && (user.isAdmin() || user.isSuperAdmin());
}

void Server::Private::signedIn(Connection& c, const auth::User& user) {
    if (c.user && c.user->uid != user.uid) {
        endListeners(c, QStringLiteral("Signed in as another user."));
    }
    c.user = user;
    c.contextValid = false;
    log(QStringLiteral("#%1 signed in as %2").arg(c.id).arg(user.uid));
}

void Server::Private::signedOut(Connection& c, const QString& why) {
    if (!c.user) {
        return;
    }
    endListeners(c, why);
    log(QStringLiteral("#%1 signed out (%2)").arg(c.id).arg(why));
    c.user.reset();
    c.contextValid = false;
}

// After a password change or sign-out, the account's other connections whose session ended
// are signed out too.
void Server::Private::recheckSessions(const QString& uid, quint64 except) {
    for (auto& [id, other] : connections) {
        if (id == except || !other->user || other->user->uid != uid) {
            continue;
        }
        const std::optional<QByteArray> token = other->session->load();
        if (!token || !temporary(*token)->auth->currentUser()) {
            signedOut(*other, QStringLiteral("The session ended."));
            QCborMap frame;
            frame.insert(key("ev"), QString::fromLatin1(wire::ev::kSignedOut));
            frame.insert(
                key("message"),
                auth::AuthError::fromCode(auth::AuthErrorCode::kUserTokenExpired).message());
            send(*other, frame);
        }
    }
}

QCoro::Task<void> Server::Private::accountTask(quint64 connectionId, qint64 requestId, QString op,
                                               QCborMap frame) {
    QCborMap result;
    std::optional<QCborMap> error;
    try {
        Connection* c = find(connectionId);
        if (!c) {
            co_return;
        }
        const QString email = wire::text(frame, "email");
        const QString password = wire::text(frame, "password");
        if (op == QLatin1String(wire::op::kSignIn)) {
            const auto service = primaryAuth(*c);
            const auth::User user = co_await service->signInWithEmailAndPassword(email, password);
            c = find(connectionId);
            if (!c) {
                co_return;
            }
            signedIn(*c, user);
            result.insert(key("uid"), user.uid);
            result.insert(key("email"), user.email);
            result.insert(key("token"),
                          QString::fromLatin1(c->session->load().value_or(QByteArray())));
        } else if (op == QLatin1String(wire::op::kResume)) {
            c->auth.reset();
            c->session->save(wire::text(frame, "token").toLatin1());
            const std::optional<auth::User> user = primaryAuth(*c)->currentUser();
            if (!user) {
                c->session->clear();
                c->auth.reset();
                signedOut(*c, QStringLiteral("The session ended."));
                throw auth::AuthError::fromCode(auth::AuthErrorCode::kUserTokenExpired);
            }
            signedIn(*c, *user);
            result.insert(key("uid"), user->uid);
            result.insert(key("email"), user->email);
        } else if (op == QLatin1String(wire::op::kSignOut)) {
            const auto service = primaryAuth(*c);
            co_await service->signOut();
            c = find(connectionId);
            if (!c) {
                co_return;
            }
            signedOut(*c, QStringLiteral("Signed out."));
            c->auth.reset();
        } else if (op == QLatin1String(wire::op::kReauthenticate)) {
            if (!c->user) {
                throw auth::AuthError::fromCode(auth::AuthErrorCode::kNoCurrentUser);
            }
            const auto service = primaryAuth(*c);
            co_await service->reauthenticate(email, password);
        } else if (op == QLatin1String(wire::op::kUpdatePassword)) {
            if (!c->user) {
                throw auth::AuthError::fromCode(auth::AuthErrorCode::kNoCurrentUser);
            }
            const auto service = primaryAuth(*c);
            co_await service->updatePassword(password);
            c = find(connectionId);
            if (c && c->user) {
                recheckSessions(c->user->uid, connectionId);
            }
        } else if (op == QLatin1String(wire::op::kPasswordReset)) {
            auto t = temporary();
            co_await t->auth->sendPasswordResetEmail(email);
        } else if (op == QLatin1String(wire::op::kSecondarySignIn) ||
                   op == QLatin1String(wire::op::kSecondaryCreate)) {
            const bool create = op == QLatin1String(wire::op::kSecondaryCreate);
            if (create && !mayCreateAccounts(*c)) {
                throw auth::AuthError(
                    QString::fromLatin1(auth::AuthErrorCode::kInternalError),
                    QStringLiteral("Only a signed-in admin can create accounts on this server."));
            }
            auto t = temporary();
            auth::User user;
            if (create) {
                user = co_await t->auth->createUserWithEmailAndPassword(email, password);
            } else {
                user = co_await t->auth->signInWithEmailAndPassword(email, password);
            }
            result.insert(key("uid"), user.uid);
            result.insert(key("email"), user.email);
            result.insert(key("token"),
                          QString::fromLatin1(t->session->load().value_or(QByteArray())));
            if (create) {
                log(QStringLiteral("#%1 created account %2").arg(connectionId).arg(user.uid));
            }
        } else if (op == QLatin1String(wire::op::kSecondarySignOut)) {
            auto t = temporary(wire::text(frame, "token").toLatin1());
            co_await t->auth->signOut();
        }
    } catch (const auth::AuthError& e) {
        error = wire::encodeError(QStringLiteral("auth"), e.code(), e.message());
    } catch (const StoreError& e) {
        error = wire::encodeStoreError(e);
    } catch (const std::exception& e) {
        error = wire::encodeError(QStringLiteral("auth"),
                                  QString::fromLatin1(auth::AuthErrorCode::kInternalError),
                                  errorMessage(e));
    }
    Connection* c = find(connectionId);
    if (!c) {
        co_return;
    }
    if (error) {
        replyError(*c, requestId, op, *error);
    } else {
        reply(*c, requestId, result);
    }
}

// ---- Server ----

Server::Server(ServerOptions options, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>()) {
    d->q = this;
    d->options = std::move(options);
}

Server::~Server() {
    stop();
}

void Server::start() {
    const ServerOptions& o = d->options;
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
    if (o.postgres.isEmpty()) {
        if (o.databasePath.isEmpty()) {
            throw AppError(QStringLiteral("No database: give --db PATH or --postgres."));
        }
        d->host = std::make_unique<DocumentHost>(openSqliteStorage(o.databasePath));
        d->accounts = sqliteAccounts(o.databasePath);
    } else {
        d->host = std::make_unique<DocumentHost>(openPostgresStorage(o.postgres));
        d->accounts = postgresAccounts(o.postgres);
    }
    d->socketServer = std::make_unique<QWebSocketServer>(QStringLiteral("velmora-server"),
                                                         tls ? QWebSocketServer::SecureMode
                                                             : QWebSocketServer::NonSecureMode);
    if (tls) {
        QFile certFile(o.certificatePath);
        QFile keyFile(o.keyPath);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            throw AppError(QStringLiteral("The TLS certificate or key could not be read."));
        }
        const QList<QSslCertificate> chain =
            QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        const QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
        QSslKey privateKey = key;
        if (privateKey.isNull()) {
            keyFile.seek(0);
            privateKey = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
        }
        if (chain.isEmpty() || privateKey.isNull()) {
            throw AppError(QStringLiteral("The TLS certificate or key is not valid PEM."));
        }
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificateChain(chain);
        ssl.setPrivateKey(privateKey);
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        d->socketServer->setSslConfiguration(ssl);
    }
    connect(d->socketServer.get(), &QWebSocketServer::newConnection, this,
            [this] { d->onNewConnection(); });
    if (!d->socketServer->listen(o.address, o.port)) {
        throw AppError(QStringLiteral("Cannot listen on %1:%2: %3")
                           .arg(o.address.toString())
                           .arg(o.port)
                           .arg(d->socketServer->errorString()));
    }
    log(QStringLiteral("Serving %1 on %2 (%3)")
            .arg(d->host->storage().description(), url().toString(),
                 tls ? QStringLiteral("TLS") : QStringLiteral("plain")));
}

void Server::stop() {
    if (!d->socketServer) {
        return;
    }
    d->socketServer->close();
    std::vector<quint64> ids;
    for (auto& [id, c] : d->connections) {
        ids.push_back(id);
    }
    for (quint64 id : ids) {
        if (Connection* c = d->find(id); c && c->socket) {
            c->socket->close(QWebSocketProtocol::CloseCodeGoingAway,
                             QStringLiteral("The server is shutting down."));
        }
        d->drop(id);
    }
    d->socketServer.reset();
    log(QStringLiteral("Stopped."));
}

quint16 Server::port() const {
    return d->socketServer ? d->socketServer->serverPort() : 0;
}

QUrl Server::url() const {
    if (!d->socketServer) {
        return {};
    }
    QUrl url;
    url.setScheme(d->socketServer->secureMode() == QWebSocketServer::SecureMode
                      ? QStringLiteral("wss")
                      : QStringLiteral("ws"));
    QHostAddress address = d->socketServer->serverAddress();
    url.setHost(address.isLoopback() || address == QHostAddress::Any ||
                        address == QHostAddress::AnyIPv4
                    ? QStringLiteral("127.0.0.1")
                    : address.toString());
    url.setPort(port());
    return url;
}

int Server::connectionCount() const {
    return static_cast<int>(d->connections.size());
}

DocumentHost& Server::host() {
    return *d->host;
}

} // namespace velmora::server
