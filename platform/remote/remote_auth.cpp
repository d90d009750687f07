/*
 * Signs users in and out by sending account requests over the shared connection and keeping the
 * resulting user and session token in step. Requests go through call(), which turns failures into
 * AuthError; a successful sign-in ends in adopt() and a lost or closed session in forget(), and
 * both report the change through setCurrent(). A primary instance puts its token on the connection
 * and in the session store, while a secondary one keeps it to itself and sends it along with its
 * requests.
 */
#include "platform/remote/remote_auth.h"

#include "platform/auth/auth_error.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/store_error.h"
#include "platform/remote/wire_codec.h"
#include "platform/remote/wire_requests.h"

namespace velmora::remote {

using auth::AuthError;
using auth::User;
namespace AuthErrorCode = auth::AuthErrorCode;

namespace {

constexpr auto kTag = "RemoteAuth";
// How long restoreSession() waits for the connection before it leaves the saved user as is.
constexpr std::chrono::milliseconds kRestoreWait{5000};

QCborMap operation(const char* op) {
    QCborMap frame;
    frame.insert(wire::member::kOp, QString::fromLatin1(op));
    return frame;
}

struct SavedSession {
    QByteArray token;
    User user;
};

// The saved session uses the same encoding as the frames on the wire. The token is stored as
// Latin-1 text, and decodeSession() has to convert it back the same way.
QByteArray encodeSession(const SavedSession& s) {
    QCborMap m;
    m.insert(wire::member::kToken, QString::fromLatin1(s.token));
    m.insert(wire::member::kUid, s.user.uid);
    m.insert(wire::member::kEmail, s.user.email);
    return wire::encodeFrame(m);
}

// Unreadable bytes, or a session without a token or uid, count as no saved session. An empty email
// is accepted, since the token and uid are enough to resume.
std::optional<SavedSession> decodeSession(const QByteArray& bytes) {
    const std::optional<QCborMap> m = wire::decodeFrame(bytes, nullptr);
    if (!m) {
        return std::nullopt;
    }
    SavedSession s;
    s.token = wire::text(*m, wire::member::kToken).toLatin1();
    s.user.uid = wire::text(*m, wire::member::kUid);
    s.user.email = wire::text(*m, wire::member::kEmail);
    if (s.token.isEmpty() || s.user.uid.isEmpty()) {
        return std::nullopt;
    }
    return s;
}

// The user an answer names; a damaged answer is the server's fault, told as an accounts error.
wire::UserReply userReplyOf(const QCborMap& answer) {
    try {
        return wire::decodeUserReply(answer);
    } catch (const docstore::StoreError& error) {
        throw AuthError(QString::fromLatin1(AuthErrorCode::kInternalError), error.message());
    }
}

User userOf(const QCborMap& answer) {
    const wire::UserReply reply = userReplyOf(answer);
    return User{reply.uid, reply.email};
}

} // namespace

// The saved user and token are put in place before open(), so the first connection already finds a
// token to resume. m_current is set directly here: no listener can be connected to this object
// yet, so there is nobody to signal.
RemoteAuth::RemoteAuth(std::shared_ptr<RemoteConnection> connection,
                       std::shared_ptr<auth::SessionStore> sessionStore, QObject* parent)
    : RemoteAuth(std::move(connection), Kind::primary, parent) {
    m_sessionStore = std::move(sessionStore);
    if (m_sessionStore) {
        std::optional<QByteArray> bytes;
        try {
            // A store that cannot be read is logged and treated like an empty one, so the program
            // still starts, just signed out.
            bytes = m_sessionStore->load();
        } catch (const std::exception& error) {
            debugLog(
                QString::fromLatin1(kTag),
                QStringLiteral("The saved session could not be read: %1").arg(errorMessage(error)));
        }
        if (bytes) {
            if (const auto saved = decodeSession(*bytes)) {
                m_current = saved->user;
                m_connection->setSessionToken(saved->token);
            }
        }
    }
    // Connected before open() so that a refusal of the saved token during the first resume is not
    // missed. The handler belongs to primary instances, as the private constructor does not set it
    // up.
    connect(m_connection.get(), &RemoteConnection::sessionEnded, this, [this](const QString&) {
        if (m_current) {
            debugLog(QString::fromLatin1(kTag),
                     QStringLiteral("The server ended the session; signed out."));
        }
        forget();
    });
    m_connection->open();
}

RemoteAuth::RemoteAuth(std::shared_ptr<RemoteConnection> connection, Kind kind, QObject* parent)
    : AuthService(parent)
    , m_connection(std::move(connection))
    , m_kind(kind) {}

RemoteAuth::~RemoteAuth() = default;

// Sends one request and returns its answer. A StoreError from the connection becomes a network
// error; an error inside the answer keeps its code when it is an accounts error and becomes an
// internal error otherwise, so callers can tell "no answer" from "refused".
QCoro::Task<QCborMap> RemoteAuth::call(QCborMap frame) {
    // The local copy keeps the connection alive while the coroutine is suspended, even if this
    // object lets go of it.
    std::shared_ptr<RemoteConnection> connection = m_connection;
    QCborMap answer;
    try {
        // With false, the request may go out before the session is confirmed, which signing in and
        // resuming both need.
        answer = co_await connection->request(std::move(frame), false);
    } catch (const docstore::StoreError& error) {
        throw AuthError(QString::fromLatin1(AuthErrorCode::kNetworkRequestFailed),
                        QStringLiteral("The server cannot be reached. Check the connection and "
                                       "try again."));
    }
    if (answer.contains(wire::member::kError)) {
        const wire::ErrorInfo error = wire::decodeError(answer.value(wire::member::kError));
        if (error.isAuth()) {
            throw AuthError(error.code, error.message);
        }
        throw AuthError(QString::fromLatin1(AuthErrorCode::kInternalError), error.message);
    }
    co_return answer;
}

// Signals real changes only: confirming a saved session with the same user emits nothing.
void RemoteAuth::setCurrent(std::optional<User> user) {
    if (m_current == user) {
        return;
    }
    m_current = std::move(user);
    Q_EMIT authStateChanged(m_current);
}

// Stores the token before setCurrent(), so that listeners of authStateChanged find the new session
// already in place.
void RemoteAuth::adopt(const User& user, const QByteArray& token) {
    if (m_kind == Kind::secondary) {
        m_secondaryToken = token;
    } else {
        m_connection->setSessionToken(token);
        if (m_sessionStore) {
            m_sessionStore->save(encodeSession(SavedSession{token, user}));
        }
    }
    setCurrent(user);
}

// The counterpart of adopt(): the token goes first and the signal comes last. Calling it while
// signed out does no harm, as setCurrent() then sees no change.
void RemoteAuth::forget() {
    if (m_kind == Kind::secondary) {
        m_secondaryToken.clear();
    } else {
        m_connection->setSessionToken({});
        if (m_sessionStore) {
            // A store that cannot be cleared must not keep the user signed in, so the error is
            // swallowed and the sign-out goes on.
            try {
                m_sessionStore->clear();
            } catch (...) {
            }
        }
    }
    setCurrent(std::nullopt);
}

QCoro::Task<void> RemoteAuth::restoreSession() {
    // Remembered to notice after the wait whether the session changed meanwhile. The connection
    // resumes on its own as it comes up, and a refusal there clears the token through forget().
    const QByteArray token = m_connection->sessionToken();
    if (m_kind == Kind::secondary || token.isEmpty()) {
        co_return;
    }
    std::shared_ptr<RemoteConnection> connection = m_connection;
    if (!co_await connection->waitUntilReady(kRestoreWait)) {
        co_return; // offline: stay signed in as saved; the session resumes on reconnect
    }
    if (connection->sessionToken() != token) {
        co_return; // the server already refused it (and we signed out)
    }
    QCborMap frame = wire::encodeSessionRequest(wire::op::kResume, wire::SessionRequest{token});
    try {
        const QCborMap answer = co_await call(frame);
        setCurrent(userOf(answer));
    } catch (const AuthError& error) {
        // Being offline or throttled says nothing about the session itself, so the saved user
        // stays signed in. Other errors end the session locally.
        if (error.code() != QLatin1String(AuthErrorCode::kNetworkRequestFailed) &&
            error.code() != QLatin1String(AuthErrorCode::kTooManyRequests)) {
            forget();
        }
    }
}

// The operation decides whose session this is: kSignIn is for the connection's own user,
// kSecondarySignIn for a session that leaves that user alone. A refusal throws out of call()
// before adopt(), so the current user stays as it was.
QCoro::Task<User> RemoteAuth::signInWithEmailAndPassword(QString email, QString password) {
    QCborMap frame = wire::encodeCredentialsRequest(
        m_kind == Kind::primary ? wire::op::kSignIn : wire::op::kSecondarySignIn,
        wire::CredentialsRequest{email, password});
    const QCborMap answer = co_await call(frame);
    const wire::UserReply reply = userReplyOf(answer);
    const User user{reply.uid, reply.email};
    adopt(user, reply.token.value_or(QByteArray()));
    co_return user;
}

// Signing out locally does not depend on the server: a failed request is logged and forget() runs
// all the same. Without a current user nothing is sent.
QCoro::Task<void> RemoteAuth::signOut() {
    if (!m_current) {
        co_return;
    }
    try {
        if (m_kind == Kind::primary) {
            const QCborMap frame = operation(wire::op::kSignOut);
            co_await call(frame);
        } else {
            // The connection acts as someone else here, so the session to end has to be named by
            // its token.
            QCborMap frame = wire::encodeSessionRequest(wire::op::kSecondarySignOut,
                                                        wire::SessionRequest{m_secondaryToken});
            co_await call(frame);
        }
    } catch (const std::exception& error) {
        debugLog(
            QString::fromLatin1(kTag),
            QStringLiteral("The server did not confirm the sign-out: %1").arg(errorMessage(error)));
    }
    forget();
}

// Both kinds create the account with the secondary operation, which answers with a token for the
// new user. What differs is what happens to that token afterwards.
QCoro::Task<User> RemoteAuth::createUserWithEmailAndPassword(QString email, QString password) {
    QCborMap frame = wire::encodeCredentialsRequest(wire::op::kSecondaryCreate,
                                                    wire::CredentialsRequest{email, password});
    const QCborMap answer = co_await call(frame);
    const wire::UserReply reply = userReplyOf(answer);
    const User user{reply.uid, reply.email};
    const QByteArray token = reply.token.value_or(QByteArray());
    if (m_kind == Kind::primary) {
        // The connection becomes the new account.
        QCborMap resume =
            wire::encodeSessionRequest(wire::op::kResume, wire::SessionRequest{token});
        // If the server refuses this, the exception skips adopt() and the instance keeps its
        // previous user and token.
        co_await call(resume);
    }
    adopt(user, token);
    co_return user;
}

// The request carries no token, so the server checks it against the connection's user; that is why
// a secondary instance is turned away. Returning normally means the password was accepted, and a
// wrong one arrives as an AuthError from call().
QCoro::Task<void> RemoteAuth::reauthenticate(QString email, QString password) {
    if (!m_current) {
        throw AuthError::fromCode(AuthErrorCode::kNoCurrentUser);
    }
    if (m_kind == Kind::secondary) {
        throw AuthError(QString::fromLatin1(AuthErrorCode::kInternalError),
                        QStringLiteral("This instance cannot confirm a password."));
    }
    QCborMap frame = wire::encodeCredentialsRequest(wire::op::kReauthenticate,
                                                    wire::CredentialsRequest{email, password});
    co_await call(frame);
}

// Needs a current user on a primary instance, for the same reason as reauthenticate(). The local
// user and token stay unchanged.
QCoro::Task<void> RemoteAuth::updatePassword(QString newPassword) {
    if (!m_current) {
        throw AuthError::fromCode(AuthErrorCode::kNoCurrentUser);
    }
    if (m_kind == Kind::secondary) {
        throw AuthError(QString::fromLatin1(AuthErrorCode::kInternalError),
                        QStringLiteral("This instance cannot change a password."));
    }
    QCborMap frame = wire::encodeUpdatePasswordRequest(wire::UpdatePasswordRequest{newPassword});
    co_await call(frame);
}

QCoro::Task<void> RemoteAuth::sendPasswordResetEmail(QString email) {
    QCborMap frame = wire::encodePasswordResetRequest(wire::PasswordResetRequest{email});
    co_await call(frame);
}

QCoro::Task<void> RemoteAuth::confirmPasswordReset(QString code, QString newPassword) {
    // Spaces around the code, easily picked up when it is pasted, are removed. No signed-in user
    // is needed, because the code itself identifies the request.
    QCborMap frame = wire::encodeConfirmPasswordResetRequest(
        wire::ConfirmPasswordResetRequest{code.trimmed().toLatin1(), newPassword});
    co_await call(frame);
}

// Deletes the account that a secondary instance is signed in to, for example to undo a creation
// whose later steps failed. The local session is dropped after the server has confirmed; on an
// error the instance stays signed in and the call can be repeated.
QCoro::Task<void> RemoteAuth::deleteCurrentUser() {
    if (!m_current) {
        throw AuthError::fromCode(AuthErrorCode::kNoCurrentUser);
    }
    if (m_kind == Kind::primary) {
        throw AuthError(QString::fromLatin1(AuthErrorCode::kInternalError),
                        QStringLiteral("Only an account just created can be deleted."));
    }
    QCborMap frame = wire::encodeSessionRequest(wire::op::kSecondaryDelete,
                                                wire::SessionRequest{m_secondaryToken});
    co_await call(frame);
    forget();
}

// The new instance shares the connection but has no session store, so its sign-in is not kept
// between runs. It has no QObject parent because the returned pointer owns it, and plain new is
// used because make_unique cannot reach the private constructor.
std::unique_ptr<auth::AuthService> RemoteAuth::secondaryInstance(const QString& name) {
    auto instance =
        std::unique_ptr<RemoteAuth>(new RemoteAuth(m_connection, Kind::secondary, nullptr));
    instance->setObjectName(name);
    return instance;
}

} // namespace velmora::remote
