// The document operations of velmora-server: reads, queries, listeners and commits, each
// through the access rules, and the delivery of every commit to the listeners it changed.

#include "platform/docstore/engine/query_engine.h"
#include "platform/remote/wire_requests.h"
#include "server/server_private.h"

namespace velmora::server {

namespace wire = remote::wire;
namespace member = remote::wire::member;
using docstore::ResourcePath;
using docstore::StoredDocument;
using docstore::StoreError;
using docstore::StoreErrorCode;

namespace {

[[noreturn]] void refuse(StoreErrorCode code, const QString& message) {
    throw StoreError(code, message);
}

} // namespace

// Turns a refusal into an exception, so a handler can state its rule in one line and nothing after
// it runs unless access was granted.
void Server::Private::check(const AccessDecision& decision) {
    if (!decision.allowed) {
        refuse(StoreErrorCode::permissionDenied, decision.message);
    }
}

// The host keeps this filter with the listener and runs it during later commits, also those of
// other connections. It therefore captures the connection's id, not a reference, and looks up the
// connection and its context on each call. Once the connection is gone, every document is refused.
// With the rules switched off the filter is empty, which the host takes as no narrowing.
DocumentFilter Server::Private::filterFor(quint64 connectionId) {
    if (!options.enforceAccessRules) {
        return {};
    }
    return [this, connectionId](const StoredDocument& document) {
        ClientConnection* c = find(connectionId);
        return c && AccessRules::mayReturn(contextOf(*c), document.path, document.fields);
    };
}

// Returns false, with no reply sent, when the operation is none of those handled here. Refusals
// and decoding problems do not use the return value; refusals leave as a StoreError.
bool Server::Private::handleDocumentOperation(ClientConnection& c, qint64 requestId,
                                              const QString& op, const QCborMap& frame) {
    using Handler = void (Private::*)(ClientConnection&, qint64, const QCborMap&);
    struct Operation {
        const char* name;
        Handler run;
    };
    static constexpr Operation kOperations[] = {
        {wire::op::kGet, &Private::get},
        {wire::op::kQuery, &Private::query},
        {wire::op::kListen, &Private::listen},
        {wire::op::kCommit, &Private::commit},
    };
    // Handled ahead of the table because it needs no signed-in user: a connection can still stop
    // its listeners after losing its user.
    if (op == QLatin1String(wire::op::kUnlisten)) {
        unlisten(c, wire::decodeUnlistenRequest(frame).listenerId);
        reply(c, requestId, {});
        return true;
    }
    for (const Operation& operation : kOperations) {
        if (op == QLatin1String(operation.name)) {
            // Tested only after a name matched, so an unknown operation yields false and not a
            // demand to sign in.
            if (!c.user) {
                refuse(StoreErrorCode::permissionDenied, QStringLiteral("Sign in first."));
            }
            (this->*operation.run)(c, requestId, frame);
            return true;
        }
    }
    return false;
}

void Server::Private::get(ClientConnection& c, qint64 requestId, const QCborMap& frame) {
    const ResourcePath path = wire::decodeGetRequest(frame).path;
    wire::GetReply answer;
    // Read before the check because the rule looks at the document's fields. A missing document is
    // passed on as nullopt, and the rule decides whether its absence may be told.
    answer.document = host->getDocument(path);
    if (options.enforceAccessRules) {
        check(AccessRules::readDocument(contextOf(c), path,
                                        answer.document ? std::optional(answer.document->fields)
                                                        : std::nullopt));
    }
    // Everything runs on one event loop, so no commit through this host falls between the read
    // above and this number.
    answer.sequence = host->headSequence();
    reply(c, requestId, wire::encodeGetReply(answer));
}

void Server::Private::query(ClientConnection& c, qint64 requestId, const QCborMap& frame) {
    const docstore::QuerySpec spec = wire::decodeQueryRequest(frame).query;
    // The rules examine the query next, so it must be well formed by now. The validation inside
    // runQuery() would come too late, and is not reached at all when the result is known to be
    // empty.
    docstore::engine::validateQuery(spec);
    wire::QueryReply answer;
    bool empty = false;
    if (options.enforceAccessRules) {
        const AccessDecision decision = AccessRules::query(contextOf(c), spec, false);
        check(decision);
        // The query is allowed but can be answered without reading: the reply goes out with no
        // documents and the current sequence.
        empty = decision.emptyResult;
    }
    if (!empty) {
        answer.documents = host->runQuery(spec, filterFor(c.id));
    }
    answer.sequence = host->headSequence();
    reply(c, requestId, wire::encodeQueryReply(answer));
}

// Used both when a listener opens and when recheckListeners() goes over the open ones, so both
// apply the same rules. For a single document the decision rests on its fields as stored now and
// may differ from the one made at opening.
AccessDecision Server::Private::listenDecision(ClientConnection& c,
                                               const docstore::ListenTarget& target) {
    if (!options.enforceAccessRules) {
        return AccessDecision::allow();
    }
    if (target.kind == docstore::ListenTarget::Kind::document) {
        const std::optional<StoredDocument> doc = host->getDocument(target.documentPath);
        return AccessRules::listenDocument(contextOf(c), target.documentPath,
                                           doc ? std::optional(doc->fields) : std::nullopt);
    }
    // The last argument marks a query that keeps listening; query() passes false for a single
    // read.
    return AccessRules::query(contextOf(c), target.query, true);
}

void Server::Private::listen(ClientConnection& c, qint64 requestId, const QCborMap& frame) {
    const wire::ListenRequest request = wire::decodeListenRequest(frame);
    const qint64 lid = request.listenerId;
    // Frees the id before the limit is tested, so a client at its limit can still replace a
    // listener: with 100 of 100 held, the count drops to 99 and the new one fits. The old listener
    // stays stopped even if the new one is refused below.
    unlisten(c, lid);
    const docstore::ListenTarget& target = request.target;
    if (target.kind == docstore::ListenTarget::Kind::query) {
        docstore::engine::validateQuery(target.query);
    }
    if (c.listenerKeys.size() >= options.maxListenersPerConnection) {
        refuse(StoreErrorCode::resourceExhausted,
               QStringLiteral("A connection holds at most %1 listeners; stop one first.")
                   .arg(options.maxListenersPerConnection));
    }
    check(listenDecision(c, target));
    // Client ids are unique only within their connection, and two devices may both use 1. The host
    // therefore gets a key from a counter shared by all connections.
    const quint64 hostKey = nextListenerKey++;
    DocumentHost::Opened opened =
        host->listen(hostKey, target, filterFor(c.id), request.resumeFrom);
    // The two maps mirror each other: client id to host key for requests, host key to connection
    // and client id for deliveries. They are filled only once the host has accepted the listener,
    // and unlisten() clears both.
    c.listenerKeys.insert(lid, hostKey);
    listenerOwners.insert(hostKey, {c.id, lid});
    const std::optional<wire::ListenMode> mode =
        wire::listenModeFromName(QString::fromLatin1(opened.mode));
    if (!mode) {
        refuse(StoreErrorCode::internal, QStringLiteral("A listener opened in no known mode."));
    }
    reply(c, requestId,
          wire::encodeListenReply(
              wire::ListenReply{opened.sequence, *mode, std::move(opened.documents)}));
}

// An unknown id is silently ignored, which listen() relies on when it clears an id that may never
// have been used.
void Server::Private::unlisten(ClientConnection& c, qint64 lid) {
    auto it = c.listenerKeys.find(lid);
    if (it == c.listenerKeys.end()) {
        return;
    }
    host->unlisten(it.value());
    listenerOwners.remove(it.value());
    // Erased last, because both calls above still read the host key through this iterator.
    c.listenerKeys.erase(it);
}

void Server::Private::commit(ClientConnection& c, qint64 requestId, const QCborMap& frame) {
    const wire::CommitRequest request = wire::decodeCommitRequest(frame);
    const QString& commitId = request.commitId;
    // Kept in the database with the commit, so a resend is recognised after a restart too.
    std::optional<docstore::CommitIdentity> identity;
    if (!commitId.isEmpty()) {
        // The user is part of the identity, so the same commit id sent by two users names two
        // different commits. Without an id, a resend cannot be recognised and is treated as a new
        // commit.
        identity = docstore::CommitIdentity{c.user ? c.user->uid : QString(), commitId};
    }
    // Sent again after a lost answer: it was applied once already.
    auto acknowledgeRepeated = [&](const docstore::CommitResult& earlier) {
        // Carries the sequence and time of the first run with the id of the present request, and
        // no snapshots, since a repeated commit changes no view.
        wire::CommitEvent ack;
        ack.sequence = earlier.sequence;
        ack.time = earlier.commitTime;
        ack.acknowledges = requestId;
        send(c, wire::encodeCommitEvent(ack));
    };
    const QList<docstore::Write>& writes = request.writes;
    try {
        // A dry run: access and storage errors are settled on its effects before anything is
        // stored.
        const WritePreview preview = host->preview(writes);
        if (options.enforceAccessRules) {
            const AccessContext& context = contextOf(c);
            // The rules are judged before the preview's failure is thrown, so a user without
            // access is told of the denial and not of the state of a document that made the write
            // fail.
            for (const WriteEffect& e : preview.effects) {
                check(AccessRules::write(context, e.path, e.before, e.after));
            }
        }
        if (preview.failure) {
            throw *preview.failure;
        }
    } catch (const StoreError&) {
        // Applied before, and the documents have moved on since: it stays applied.
        if (std::optional<docstore::CommitResult> earlier =
                identity ? host->findCommit(*identity) : std::nullopt) {
            acknowledgeRepeated(*earlier);
            return;
        }
        // No earlier commit is on record, so the original error goes on to the caller.
        throw;
    }
    const HostCommit done = host->commit(writes, identity);
    // A resend whose preview passes again is caught here, by the storage itself. Only the failing
    // path above needs its own lookup.
    if (done.result.repeated) {
        acknowledgeRepeated(done.result);
        return;
    }
    distribute(done, c.id, requestId);
}

// Sends each connection the changes of its listeners, and the committer its answer. Each
// changed document is encoded once, however many listeners receive it.
void Server::Private::distribute(const HostCommit& done, quint64 committer, qint64 requestId) {
    // Noted before anything is sent, but the recheck it may call for waits until the end, so
    // listeners receive this commit's changes before any of them is closed.
    const bool accessChanged = access->noteCommitted(done.documents.keys());
    QHash<QString, QCborMap> encoded;
    // The path alone is enough as a key because the cache lives for one commit, in which a
    // document has a single final state.
    auto encodeOnce = [&encoded](const StoredDocument& document) {
        const QString path = document.path.toString();
        auto it = encoded.find(path);
        if (it == encoded.end()) {
            it = encoded.insert(path, wire::encodeDocument(document));
        }
        return it.value();
    };
    // Changes are gathered by connection, so a device sees a commit as one event: if three
    // listeners of connection 7 changed, it receives one event with three snapshots.
    std::map<quint64, wire::CommitEvent> perConnection;
    auto eventFor = [&](quint64 connectionId) -> wire::CommitEvent& {
        auto [it, inserted] = perConnection.try_emplace(connectionId);
        if (inserted) {
            it->second.sequence = done.result.sequence;
            it->second.time = done.result.commitTime;
        }
        return it->second;
    };
    for (const ListenerDelivery& delivery : done.deliveries) {
        auto owner = listenerOwners.constFind(delivery.key);
        if (owner == listenerOwners.cend()) {
            continue;
        }
        wire::ListenerSnapshot snapshot;
        snapshot.listenerId = owner->second;
        for (const ListenerChange& change : delivery.changes) {
            snapshot.changes.append(
                wire::ViewChange{change.path, change.inView, change.document, change.deleted});
        }
        eventFor(owner->first).snapshots.append(std::move(snapshot));
    }
    // Asking for the event creates it if needed, so the committer is answered even when none of
    // its own listeners changed. A committer of 0 stands for no connection to answer.
    if (committer != 0) {
        eventFor(committer).acknowledges = requestId;
    }
    for (const auto& [connectionId, event] : perConnection) {
        if (ClientConnection* c = find(connectionId)) {
            send(*c, wire::encodeCommitEvent(event, encodeOnce));
        }
    }
    if (accessChanged && options.enforceAccessRules) {
        recheckListeners();
    }
}

// Closes every listener the rules no longer allow (an account or restaurant deactivated, a
// restaurant taken away).
void Server::Private::recheckListeners() {
    for (auto& [id, c] : connections) {
        // Listeners are picked first and closed afterwards, because unlisten() erases from the map
        // being walked. The two lists run in parallel: messages[i] belongs to closed[i].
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
                // An error while deciding counts as a denial, so it closes this one listener and
                // the recheck goes on with the others.
                decision = AccessDecision::deny(error.message());
            }
            if (!decision.allowed) {
                closed.append(it.key());
                messages.append(decision.message);
            }
        }
        for (qsizetype i = 0; i < closed.size(); ++i) {
            // Stopped before the client is told, so no snapshot can follow the error event for
            // this id.
            unlisten(*c, closed[i]);
            QCborMap frame = wire::event(wire::ev::kListenError);
            frame.insert(member::kListenerId, closed[i]);
            frame.insert(member::kError,
                         wire::encodeError(QStringLiteral("store"),
                                           QStringLiteral("permission-denied"), messages[i]));
            send(*c, frame);
            serverLog(QStringLiteral("#%1 listener %2 closed: %3")
                          .arg(id)
                          .arg(closed[i])
                          .arg(messages[i]));
        }
    }
}

// Closes every listener of one connection without consulting the rules, giving the caller's
// message as the reason for each.
void Server::Private::endListeners(ClientConnection& c, const QString& message) {
    // A copy of the ids, since unlisten() removes entries from the map during the loop.
    const QList<qint64> lids = c.listenerKeys.keys();
    for (qint64 lid : lids) {
        unlisten(c, lid);
        QCborMap frame = wire::event(wire::ev::kListenError);
        frame.insert(member::kListenerId, lid);
        frame.insert(member::kError,
                     wire::encodeError(QStringLiteral("store"), QStringLiteral("permission-denied"),
                                       message));
        send(c, frame);
    }
}

} // namespace velmora::server
