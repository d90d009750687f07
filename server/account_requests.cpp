// The accounts operations of velmora-server. Each one that checks a password runs its hash on
// Qt's thread pool and resumes later: by then the connection may be gone, or the whole server
// (the lifetime watch of each request tells).

#include "platform/auth/auth_error.h"
#include "platform/auth/credential_rules.h"
#include "platform/auth/local_auth.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/remote/wire_requests.h"
#include "server/server_private.h"

namespace velmora::server {

namespace wire = remote::wire;
namespace member = remote::wire::member;
using auth::AuthError;
namespace AuthErrorCode = auth::AuthErrorCode;

namespace {

// Starts the task and returns at its first suspension. The task is passed to the lambda as a
// parameter and not captured: parameters live in the coroutine's frame, whereas captures would
// vanish with the temporary lambda.
void fireAndForget(QCoro::Task<void> task) {
    [](QCoro::Task<void> inner) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            // Nobody awaits this coroutine, so an exception that got past the inner task can only
            // be logged here.
            serverLog(QStringLiteral("Request failed: ") + currentErrorMessage());
        }
    }(std::move(task));
}

// Without a token the reply carries just the user, as for a resumed session, where the device
// already holds the token.
QCborMap userAnswer(const auth::User& user, std::optional<QByteArray> token = std::nullopt) {
    return wire::encodeUserReply(wire::UserReply{user.uid, user.email, std::move(token)});
}

} // namespace

// Returns false when op is not an accounts operation, so that the caller can handle it otherwise.
// True means that the task was started, not that it succeeded: its reply may be sent later, from
// accountTask(). A spent sign-in budget is thrown from here, before any task exists.
bool Server::Private::handleAccountOperation(ClientConnection& c, qint64 requestId,
                                             const QString& op, const QCborMap& frame) {
    struct AccountOperation {
        const char* name;
        // Checks a password (or sends mail), so it counts against the address's sign-in
        // budget. Resuming a session does not: it costs a lookup, tokens cannot be guessed, and
        // every device resumes after a restart.
        bool checksCredentials;
        AccountHandler run;
    };
    static constexpr AccountOperation kAccountOperations[] = {
        {wire::op::kSignIn, true, &Private::signIn},
        {wire::op::kResume, false, &Private::resume},
        {wire::op::kSignOut, false, &Private::signOut},
        {wire::op::kReauthenticate, true, &Private::reauthenticate},
        {wire::op::kUpdatePassword, false, &Private::updatePassword},
        {wire::op::kPasswordReset, true, &Private::passwordReset},
        {wire::op::kConfirmPasswordReset, true, &Private::confirmPasswordReset},
        {wire::op::kSecondarySignIn, true, &Private::secondarySignIn},
        {wire::op::kSecondaryCreate, true, &Private::secondaryCreate},
        {wire::op::kSecondarySignOut, false, &Private::secondarySignOut},
        {wire::op::kSecondaryDelete, false, &Private::secondaryDelete},
    };
    for (const AccountOperation& operation : kAccountOperations) {
        if (op != QLatin1String(operation.name)) {
            continue;
        }
        // The order of the two conditions matters: tryAcquire() uses up budget, so it must run
        // just for operations that check credentials. The budget belongs to the peer, so several
        // connections from one address share it.
        if (operation.checksCredentials &&
            !signInLimiter->tryAcquire(c.peer, Clock::instance().nowMs())) {
            throw AuthError(QString::fromLatin1(AuthErrorCode::kTooManyRequests),
                            SignInRateLimiter::refusalMessage());
        }
        // The request carries the connection's id and not a pointer, since the connection can
        // close while the task is suspended.
        fireAndForget(accountTask(operation.run, requestId, op,
                                  AccountRequest{c.id, c.peer, frame, lifetime.watch()}));
        return true;
    }
    return false;
}

// Runs one handler and sends its result or its error. Handlers therefore report failures by
// throwing, and return an empty map when the connection or the server has gone, which is then not
// sent.
QCoro::Task<void> Server::Private::accountTask(AccountHandler handler, qint64 requestId, QString op,
                                               AccountRequest request) {
    // Copied out first, because the request is moved into the handler below.
    const LifetimeGuard::Watch watch = request.watch;
    const quint64 connectionId = request.connectionId;
    QCborMap result;
    std::optional<QCborMap> error;
    try {
        result = co_await (this->*handler)(std::move(request));
    } catch (const AuthError& e) {
        // The specific types come before std::exception, so that their own codes reach the device;
        // whatever is left is reported as an internal error.
        error = wire::encodeError(QStringLiteral("auth"), e.code(), e.message());
    } catch (const docstore::StoreError& e) {
        error = wire::encodeStoreError(e);
    } catch (const std::exception& e) {
        error =
            wire::encodeError(QStringLiteral("auth"),
                              QString::fromLatin1(AuthErrorCode::kInternalError), errorMessage(e));
    }
    // Must come before find(), which already uses the server object. The watch is a local copy and
    // can be asked even after the server is destroyed.
    if (!watch.alive()) {
        co_return; // the server is gone
    }
    // Looked up by id after the await; a pointer taken before it could refer to a closed
    // connection.
    ClientConnection* c = find(connectionId);
    if (!c) {
        co_return;
    }
    if (error) {
        replyError(*c, requestId, op, *error);
    } else {
        reply(*c, requestId, result);
    }
}

QCoro::Task<QCborMap> Server::Private::signIn(AccountRequest request) {
    ClientConnection* c = find(request.connectionId);
    if (!c) {
        co_return QCborMap();
    }
    const auto service = primaryAuth(*c);
    const wire::CredentialsRequest credentials = wire::decodeCredentialsRequest(request.frame);
    const auth::User user =
        co_await service->signInWithEmailAndPassword(credentials.email, credentials.password);
    // From here on members of the server are used, so its lifetime is checked first and the
    // connection second.
    if (!request.watch.alive()) {
        co_return QCborMap();
    }
    // Reported even if the connection has closed meanwhile, since the password was right and the
    // budget belongs to the peer.
    signInLimiter->succeeded(request.peer, Clock::instance().nowMs());
    c = find(request.connectionId);
    if (!c) {
        co_return QCborMap();
    }
    signedIn(*c, user);
    // The sign-in left its new token in the connection's session store; the device needs it to
    // resume after a reconnect.
    co_return userAnswer(user, c->session->load().value_or(QByteArray("")));
}

// Has no suspension point, so c stays valid from the lookup to the answer.
QCoro::Task<QCborMap> Server::Private::resume(AccountRequest request) {
    ClientConnection* c = find(request.connectionId);
    if (!c) {
        co_return QCborMap();
    }
    const wire::SessionRequest session = wire::decodeSessionRequest(request.frame);
    // The order matters: a service restores the session it finds in the store when it is created.
    // The old service must go and the new token must be saved before primaryAuth() makes the next
    // one.
    c->auth.reset();
    c->session->save(session.token);
    const std::optional<auth::User> user = primaryAuth(*c)->currentUser();
    if (!user) {
        // A token that no longer works also ends what the connection had before: the store is
        // emptied, the service dropped and an earlier user signed out, so no listener keeps
        // running under the old session.
        c->session->clear();
        c->auth.reset();
        signedOut(*c, QStringLiteral("The session ended."));
        throw AuthError::fromCode(AuthErrorCode::kUserTokenExpired);
    }
    signedIn(*c, *user);
    co_return userAnswer(*user);
}

QCoro::Task<QCborMap> Server::Private::signOut(AccountRequest request) {
    ClientConnection* c = find(request.connectionId);
    if (!c) {
        co_return QCborMap();
    }
    const auto service = primaryAuth(*c);
    co_await service->signOut();
    if (!request.watch.alive()) {
        co_return QCborMap();
    }
    // The connection may have closed during the await; the session itself has ended by then, so
    // there is nothing more to do for it.
    c = find(request.connectionId);
    if (c) {
        signedOut(*c, QStringLiteral("Signed out."));
        c->auth.reset();
    }
    co_return QCborMap();
}

QCoro::Task<QCborMap> Server::Private::reauthenticate(AccountRequest request) {
    ClientConnection* c = find(request.connectionId);
    if (!c) {
        co_return QCborMap();
    }
    // Confirms the password of a user who is already signed in; it does not sign anyone in and
    // leaves c->user alone.
    if (!c->user) {
        throw AuthError::fromCode(AuthErrorCode::kNoCurrentUser);
    }
    const auto service = primaryAuth(*c);
    const wire::CredentialsRequest credentials = wire::decodeCredentialsRequest(request.frame);
    co_await service->reauthenticate(credentials.email, credentials.password);
    // The connection is not needed after the await, so the server's lifetime is the one thing to
    // check before touching the limiter.
    if (request.watch.alive()) {
        signInLimiter->succeeded(request.peer, Clock::instance().nowMs());
    }
    co_return QCborMap();
}

QCoro::Task<QCborMap> Server::Private::updatePassword(AccountRequest request) {
    ClientConnection* c = find(request.connectionId);
    if (!c) {
        co_return QCborMap();
    }
    if (!c->user) {
        throw AuthError::fromCode(AuthErrorCode::kNoCurrentUser);
    }
    const auto service = primaryAuth(*c);
    const wire::UpdatePasswordRequest update = wire::decodeUpdatePasswordRequest(request.frame);
    co_await service->updatePassword(update.password);
    if (!request.watch.alive()) {
        co_return QCborMap();
    }
    c = find(request.connectionId);
    // The user may have been signed out during the await, so c->user is tested again. This
    // connection is passed as the exception: the device that changed the password stays signed in.
    if (c && c->user) {
        recheckSessions(c->user->uid, request.connectionId);
    }
    co_return QCborMap();
}

QCoro::Task<QCborMap> Server::Private::passwordReset(AccountRequest request) {
    const wire::PasswordResetRequest reset = wire::decodePasswordResetRequest(request.frame);
    const qint64 now = Clock::instance().nowMs();
    // This limit counts requests per connection, whatever address they name, so refusing openly
    // reveals nothing about an account.
    if (!resetConnectionLimiter->tryAcquire(QString::number(request.connectionId), now)) {
        throw AuthError(QString::fromLatin1(AuthErrorCode::kTooManyRequests),
                        QStringLiteral("Too many password reset requests. Please try again "
                                       "later."));
    }
    // Beyond the address's budget the request is dropped with the usual answer, so that the
    // answer tells nothing about the address.
    if (!resetAddressLimiter->tryAcquire(auth::normalizeEmail(reset.email), now)) {
        co_return QCborMap();
    }
    // A temporary service is used because the sender is usually not signed in; t stays in the
    // coroutine's frame, and with it the service, until the await is over.
    auto t = temporary();
    co_await t->auth->sendPasswordResetEmail(reset.email);
    // Delivers the queued mail right away. The mailer is optional, and without one this step is
    // skipped.
    if (request.watch.alive() && mailer) {
        mailer->deliverDue();
    }
    co_return QCborMap();
}

QCoro::Task<QCborMap> Server::Private::confirmPasswordReset(AccountRequest request) {
    const wire::ConfirmPasswordResetRequest confirm =
        wire::decodeConfirmPasswordResetRequest(request.frame);
    auto t = temporary();
    // Redeeming a token is an operation of LocalAuth and not of the general interface, so a server
    // with another accounts service answers that it is not configured.
    auto* local = dynamic_cast<auth::LocalAuth*>(t->auth.get());
    if (!local) {
        throw AuthError::fromCode(AuthErrorCode::kNotConfigured);
    }
    const QString uid = co_await local->redeemPasswordReset(confirm.token, confirm.password);
    if (request.watch.alive()) {
        // Every device of the account is signed out, this connection's too.
        recheckSessions(uid, 0);
    }
    co_return QCborMap();
}

// Signs in on a temporary service, so the connection's own user and listeners stay as they are.
// The token returned is the handle by which the device later names this second session, to sign it
// out or to delete the account.
QCoro::Task<QCborMap> Server::Private::secondarySignIn(AccountRequest request) {
    auto t = temporary();
    const wire::CredentialsRequest credentials = wire::decodeCredentialsRequest(request.frame);
    const auth::User user =
        co_await t->auth->signInWithEmailAndPassword(credentials.email, credentials.password);
    if (request.watch.alive()) {
        signInLimiter->succeeded(request.peer, Clock::instance().nowMs());
    }
    co_return userAnswer(user, t->session->load().value_or(QByteArray("")));
}

QCoro::Task<QCborMap> Server::Private::secondaryCreate(AccountRequest request) {
    ClientConnection* c = find(request.connectionId);
    if (!c) {
        co_return QCborMap();
    }
    // Checked before the frame is decoded or a service is made. The answer needs the connection,
    // which is why c is looked up here but not used after the await.
    if (!mayCreateAccounts(*c)) {
        // A refusal, not a failure: callers tell the two apart by the code.
        throw AuthError(
            QStringLiteral("permission-denied"),
            QStringLiteral("Only a signed-in admin can create accounts on this server."));
    }
    auto t = temporary();
    const wire::CredentialsRequest credentials = wire::decodeCredentialsRequest(request.frame);
    const auth::User user =
        co_await t->auth->createUserWithEmailAndPassword(credentials.email, credentials.password);
    serverLog(QStringLiteral("#%1 created account %2").arg(request.connectionId).arg(user.uid));
    co_return userAnswer(user, t->session->load().value_or(QByteArray("")));
}

QCoro::Task<QCborMap> Server::Private::secondarySignOut(AccountRequest request) {
    // The token in the frame selects the session to end, so the connection's own session is not
    // affected.
    auto t = temporary(wire::decodeSessionRequest(request.frame).token);
    co_await t->auth->signOut();
    co_return QCborMap();
}

// Takes back an account that its creator could not complete (its user document could not be
// written). Only someone who may create accounts, holding the new account's own session, and
// only while no user document names the account: a person in use is never deleted here.
QCoro::Task<QCborMap> Server::Private::secondaryDelete(AccountRequest request) {
    ClientConnection* c = find(request.connectionId);
    if (!c) {
        co_return QCborMap();
    }
    // One answer for the three refusals below, so it does not tell which condition failed.
    const auto refuse = [] {
        return AuthError(QStringLiteral("permission-denied"),
                         QStringLiteral("Only an account just created can be deleted."));
    };
    if (!mayCreateAccounts(*c)) {
        throw refuse();
    }
    auto t = temporary(wire::decodeSessionRequest(request.frame).token);
    // The account to delete is the one the token belongs to; the frame cannot name another by uid.
    const std::optional<auth::User> user = t->auth->currentUser();
    if (!user) {
        throw AuthError::fromCode(AuthErrorCode::kUserTokenExpired);
    }
    // Keeps the signed-in creator from deleting the own account through this path.
    if (c->user && c->user->uid == user->uid) {
        throw refuse();
    }
    // A users document of whatever content blocks the deletion. The lookup comes after the cheaper
    // checks and right before the deletion, so that it reflects the latest state.
    if (host->getDocument(
            docstore::ResourcePath::fromSegments({QStringLiteral("users"), user->uid}))) {
        throw refuse();
    }
    co_await t->auth->deleteCurrentUser();
    serverLog(QStringLiteral("#%1 deleted incomplete account %2")
                  .arg(request.connectionId)
                  .arg(user->uid));
    co_return QCborMap();
}

bool Server::Private::mayCreateAccounts(ClientConnection& c) {
    // With open signup even a connection without a user may create accounts, so this comes before
    // the test for a user.
    if (options.openSignup) {
        return true;
    }
    if (!c.user) {
        return false;
    }
    const AccessUser& user = contextOf(c).user;
    // Role and active flag come from the users document, so a deactivated admin can no longer
    // create accounts, although the session may still be valid.
    return user.active && (user.isAdmin() || user.isSuperAdmin());
}

void Server::Private::signedIn(ClientConnection& c, const auth::User& user) {
    // Listeners were granted under the former user's rights and must not go on delivering to
    // another. Signing in again as the same user keeps them.
    if (c.user && c.user->uid != user.uid) {
        endListeners(c, QStringLiteral("Signed in as another user."));
    }
    c.user = user;
    // Access data kept for the connection belongs to the former state; dropping it makes the next
    // decision start from the new user.
    c.access.invalidate();
    serverLog(QStringLiteral("#%1 signed in as %2").arg(c.id).arg(user.uid));
}

void Server::Private::signedOut(ClientConnection& c, const QString& why) {
    // Does nothing without a user, so callers may call it on failure paths without testing first.
    if (!c.user) {
        return;
    }
    endListeners(c, why);
    serverLog(QStringLiteral("#%1 signed out (%2)").arg(c.id).arg(why));
    c.user.reset();
    c.access.invalidate();
}

// After a password change or sign-out, the account's other connections whose session ended
// are signed out too.
void Server::Private::recheckSessions(const QString& uid, quint64 except) {
    // Connection 0 as the exception spares none, as after a password reset. Nothing called inside
    // the loop may remove a connection, since that would disturb the iteration.
    for (auto& [id, other] : connections) {
        if (id == except || !other->user || other->user->uid != uid) {
            continue;
        }
        const std::optional<QByteArray> token = other->session->load();
        // The token is tried on a temporary service, which has to look the session up anew; the
        // connection's own service may still hold the user it restored earlier.
        if (!token || !temporary(*token)->auth->currentUser()) {
            signedOut(*other, QStringLiteral("The session ended."));
            QCborMap frame = wire::event(wire::ev::kSignedOut);
            frame.insert(member::kMessage,
                         AuthError::fromCode(AuthErrorCode::kUserTokenExpired).message());
            // Sent last: by now the listeners have ended and the user is cleared, so the device
            // learns of a sign-out that is already complete.
            send(*other, frame);
        }
    }
}

} // namespace velmora::server
