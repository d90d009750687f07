/*
 * Keeps a WebSocket to the server open, reconnects when it drops and matches answers to requests.
 * A connection goes from connecting to ready, passing through authenticating when there is a
 * session token to resume. request() numbers a frame, files it in m_pending and waits on a
 * Completion, which onBinary() finishes with the answer and onDisconnected() without one. Other
 * frames go out as signals. State changes go through setState(), which also wakes those waiting
 * for the connection.
 */
#include "platform/remote/remote_connection.h"

#include "platform/common/debug_log.h"
#include "platform/docstore/store_error.h"
#include "platform/remote/wire_codec.h"
#include "platform/remote/wire_requests.h"

#include <QAbstractSocket>
#include <QFile>
#include <QSslCertificate>
#include <QWebSocket>

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace velmora::remote {

using docstore::StoreError;
using docstore::StoreErrorCode;

namespace {

constexpr auto kTag = "RemoteConnection";
// How long request() waits for a connection to open when it does not need a ready one.
constexpr std::chrono::milliseconds kOpenTimeout{5000};

} // namespace

RequestTooLargeError::RequestTooLargeError(qint64 bytes, qint64 limit)
    : StoreError(StoreErrorCode::invalidArgument,
                 QStringLiteral("The request is too large for the server (%1 bytes; at most %2).")
                     .arg(bytes)
                     .arg(limit))
    , m_bytes(bytes)
    , m_limit(limit) {}

// Works once. The flag is set before the signal, so a slot that calls wait() returns at once
// instead of waiting for a signal that has already gone out.
void Completion::finish() {
    if (m_done) {
        return;
    }
    m_done = true;
    Q_EMIT done();
}

QCoro::Task<bool> Completion::wait(std::chrono::milliseconds timeout) {
    if (m_done) {
        co_return true;
    }
    const auto result = co_await qCoro(this, &Completion::done, timeout);
    // An empty result means the timeout passed; the flag still counts a finish that came at the
    // same moment.
    co_return result.has_value() || m_done;
}

RemoteConnection::RemoteConnection(RemoteConnectionOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_delay(m_options.reconnectMin) {
    m_reconnectTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { connectNow(); });
}

RemoteConnection::~RemoteConnection() {
    m_wanted = false;
    if (m_socket) {
        // The socket is cut off first, so that abort() does not call back into an object being
        // destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // Taken out of the member before the loop, because a request that wakes erases its own id from
    // m_pending and must not disturb the iteration.
    auto pending = std::exchange(m_pending, {});
    for (auto& [id, p] : pending) {
        p->completion->finish();
    }
}

void RemoteConnection::open() {
    if (m_wanted) {
        return;
    }
    m_wanted = true;
    connectNow();
}

void RemoteConnection::close() {
    // Cleared before the socket closes, so that onDisconnected() does not schedule a reconnect.
    m_wanted = false;
    m_reconnectTimer.stop();
    if (m_socket) {
        m_socket->close();
    }
}

// The new state is stored before anything is woken or signalled, so waiters and slots see it. A
// finished Completion stays finished, so leaving ready or open puts a fresh one in place for later
// waiters. A failed attempt keeps the unfinished one, and waiters carry on into the next attempt.
void RemoteConnection::setState(State state) {
    if (m_state == state) {
        return;
    }
    const bool wasReady = m_state == State::ready;
    const bool wasOpen = m_state == State::ready || m_state == State::authenticating;
    m_state = state;
    const bool isOpen = state == State::ready || state == State::authenticating;
    if (state == State::ready) {
        m_readyEvent->finish();
    } else if (wasReady) {
        m_readyEvent = std::make_shared<Completion>();
    }
    if (isOpen) {
        m_openEvent->finish();
    } else if (wasOpen) {
        m_openEvent = std::make_shared<Completion>();
    }
    if (state == State::ready) {
        Q_EMIT ready();
    }
    if (wasReady && state != State::ready) {
        Q_EMIT lost();
    }
}

void RemoteConnection::connectNow() {
    if (!m_wanted || m_state == State::connecting || m_state == State::authenticating ||
        m_state == State::ready) {
        return;
    }
    // Late signals of the old socket must not be taken for those of the new one.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<QWebSocket>();
    if (!m_options.caCertificatesPath.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Added to the default certificates, which stay valid.
        ssl.addCaCertificates(m_options.caCertificatesPath);
        m_socket->setSslConfiguration(ssl);
    }
    connect(m_socket.get(), &QWebSocket::connected, this, &RemoteConnection::onConnected);
    connect(m_socket.get(), &QWebSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState socketState) {
                // The unconnected state covers a failed attempt as well as a dropped connection.
                // Once the state is closed, further reports are ignored, so a loss is handled
                // once.
                if (socketState == QAbstractSocket::UnconnectedState && m_state != State::closed) {
                    onDisconnected();
                }
            });
    connect(m_socket.get(), &QWebSocket::binaryMessageReceived, this, &RemoteConnection::onBinary);
    // Set before open(), since a failure reported while still closed would be ignored and no retry
    // would follow.
    setState(State::connecting);
    m_socket->open(m_options.url);
}

void RemoteConnection::onConnected() {
    m_delay = m_options.reconnectMin;
    // Requests and live updates are small frames: send each at once (no Nagle delay).
    for (QAbstractSocket* tcp : m_socket->findChildren<QAbstractSocket*>()) {
        tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    if (m_token.isEmpty()) {
        setState(State::ready);
        return;
    }
    setState(State::authenticating);
    // The object is passed as a parameter, not captured: parameters are copied into the coroutine,
    // while captures would vanish with the temporary lambda at the first suspension.
    [](RemoteConnection* self) -> QCoro::Task<void> {
        try {
            co_await self->resumeSession();
        } catch (...) {
        }
    }(this);
}

QCoro::Task<void> RemoteConnection::resumeSession() {
    // Counts lost connections. An answer that belongs to an earlier connection must not make the
    // present one ready.
    const quint64 generation = m_generation;
    QCborMap frame = wire::encodeSessionRequest(wire::op::kResume, wire::SessionRequest{m_token});
    QCborMap answer;
    try {
        answer = co_await request(frame, false);
    } catch (const StoreError&) {
        co_return; // the connection went away; the next one tries again
    }
    if (generation != m_generation || m_state != State::authenticating) {
        co_return;
    }
    if (answer.contains(wire::member::kError)) {
        const wire::ErrorInfo error = wire::decodeError(answer.value(wire::member::kError));
        // A real refusal drops the token and the connection becomes ready without a user.
        // Throttling is an accounts error too, but the session may still be good, so the token is
        // kept for the next attempt.
        if (error.isAuth() && error.code != QLatin1String("too-many-requests")) {
            m_token.clear();
            Q_EMIT sessionEnded(error.message);
        } else {
            // Refused for now (e.g. throttled): drop this connection and try again later.
            m_socket->abort();
            co_return;
        }
    }
    setState(State::ready);
}

void RemoteConnection::onDisconnected() {
    ++m_generation;
    auto pending = std::exchange(m_pending, {});
    for (auto& [id, p] : pending) {
        p->completion->finish();
    }
    setState(State::closed);
    if (m_wanted) {
        m_reconnectTimer.start(m_delay);
        // The wait doubles up to the maximum: with limits of 1 s and 5 s the delays are 1, 2, 4,
        // 5, 5. A successful connection resets it.
        m_delay = std::min(m_delay * 2, m_options.reconnectMax);
    }
}

void RemoteConnection::onBinary(const QByteArray& bytes) {
    QString error;
    std::optional<QCborMap> frame = wire::decodeFrame(bytes, &error);
    if (!frame) {
        debugLog(QString::fromLatin1(kTag), QStringLiteral("Ignored a frame: %1").arg(error));
        return;
    }
    if (frame->contains(wire::member::kReplyTo)) {
        auto it = m_pending.find(frame->value(wire::member::kReplyTo).toInteger());
        if (it != m_pending.end()) {
            // This copy keeps the request alive after the erase. The answer is stored before
            // finish(), because the waiter reads it as soon as it wakes.
            auto pending = it->second;
            m_pending.erase(it);
            pending->answer = std::move(*frame);
            pending->completion->finish();
            return;
        }
    }
    if (wire::text(*frame, wire::member::kEvent) == QLatin1String(wire::ev::kSignedOut)) {
        // Without the token, the next reconnect does not try to resume the ended session.
        m_token.clear();
        Q_EMIT sessionEnded(wire::text(*frame, wire::member::kMessage));
        return;
    }
    Q_EMIT frameReceived(*frame);
}

// True means the frame was handed to the socket, not that it arrived; no answer is tracked.
bool RemoteConnection::send(const QCborMap& frame) {
    if (!m_socket || (m_state != State::ready && m_state != State::authenticating)) {
        return false;
    }
    m_socket->sendBinaryMessage(wire::encodeFrame(frame));
    return true;
}

QCoro::Task<bool> RemoteConnection::waitUntilReady(std::chrono::milliseconds timeout) {
    if (isReady()) {
        co_return true;
    }
    // Held locally because setState() may replace the member during the wait. The state is read
    // again afterwards, as the connection may have dropped since the event.
    auto event = m_readyEvent;
    co_await event->wait(timeout);
    co_return isReady();
}

// With needsReady the call fails at once unless the session is settled. Without it, an
// authenticating connection will do, which resumeSession() relies on: waiting for ready there
// would mean waiting for itself.
QCoro::Task<QCborMap> RemoteConnection::request(QCborMap frame, bool needsReady) {
    if (needsReady && !isReady()) {
        throw StoreError(StoreErrorCode::unavailable,
                         QStringLiteral("The server cannot be reached."));
    }
    if (!needsReady && m_state != State::ready && m_state != State::authenticating) {
        auto event = m_openEvent;
        co_await event->wait(kOpenTimeout);
        if (m_state != State::ready && m_state != State::authenticating) {
            throw StoreError(StoreErrorCode::unavailable,
                             QStringLiteral("The server cannot be reached."));
        }
    }
    const qint64 id = nextRequestId();
    frame.insert(wire::member::kId, id);
    const QByteArray encoded = wire::encodeFrame(frame);
    // Measured with the id included and before the request is filed, so an oversized frame leaves
    // nothing behind in m_pending.
    if (encoded.size() > wire::kMaxFrameBytes) {
        throw RequestTooLargeError(encoded.size(), wire::kMaxFrameBytes);
    }
    auto pending = std::make_shared<PendingRequest>();
    pending->completion = std::make_shared<Completion>();
    m_pending.emplace(id, pending);
    m_socket->sendBinaryMessage(encoded);
    const bool done = co_await pending->completion->wait(m_options.requestTimeout);
    // Needed after a timeout; after an answer or a disconnect the entry is already gone and this
    // does nothing.
    m_pending.erase(id);
    // Finished without an answer means that the connection was lost while waiting.
    if (!done || !pending->answer) {
        throw StoreError(StoreErrorCode::unavailable,
                         QStringLiteral("The server did not answer; the connection was lost."));
    }
    co_return std::move(*pending->answer);
}

} // namespace velmora::remote
