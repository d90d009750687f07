#pragma once

#include "platform/docstore/store_error.h"

#include <QByteArray>
#include <QCborMap>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;

namespace velmora::remote {

// A one-shot event a coroutine can wait for (kept alive by shared_ptr on both sides).
class Completion : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    void finish();
    // Waits until finish() (returns at once when already done); false on timeout.
    QCoro::Task<bool> wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

Q_SIGNALS:
    void done();

private:
    bool m_done = false;
};

// A request larger than the server accepts in one frame; it was not sent and the connection
// is unchanged.
class RequestTooLargeError : public docstore::StoreError {
public:
    RequestTooLargeError(qint64 bytes, qint64 limit);
    qint64 bytes() const noexcept { return m_bytes; }
    qint64 limit() const noexcept { return m_limit; }

private:
    qint64 m_bytes;
    qint64 m_limit;
};

struct RemoteConnectionOptions {
    QUrl url; // ws://host:port or wss://host:port
    // Extra certificate authorities to trust for wss:// (e.g. a deployment's own CA, PEM).
    QString caCertificatesPath;
    std::chrono::milliseconds reconnectMin{100};
    std::chrono::milliseconds reconnectMax{2000};
    // How long a request waits for its answer.
    std::chrono::milliseconds requestTimeout{30000};
};

// The client side of one WebSocket connection to velmora-server, shared by RemoteStore and
// RemoteAuth. It connects when opened and reconnects after every loss (with a growing delay)
// until closed. When a session token is set, each new connection resumes that session first
// and only then counts as ready.
//
// Threading: GUI thread only.
class RemoteConnection : public QObject {
    Q_OBJECT
public:
    enum class State { closed, connecting, authenticating, ready };

    explicit RemoteConnection(RemoteConnectionOptions options, QObject* parent = nullptr);
    ~RemoteConnection() override;

    const RemoteConnectionOptions& options() const { return m_options; }
    State state() const { return m_state; }
    bool isReady() const { return m_state == State::ready; }

    void open();
    void close();

    // The session resumed on every new connection; empty: none.
    void setSessionToken(const QByteArray& token) { m_token = token; }
    const QByteArray& sessionToken() const { return m_token; }

    qint64 nextRequestId() { return m_nextRequestId++; }

    // Sends a request ("id" is filled in) and waits for its answer frame. Throws
    // RequestTooLargeError, without sending, for a frame over wire::kMaxFrameBytes, and
    // StoreError(unavailable) when the connection is lost or the answer does not come in
    // time. needsReady: wait for a resumed session (document requests); otherwise an open
    // socket is enough (account requests). An "error" answer is returned as it is.
    QCoro::Task<QCborMap> request(QCborMap frame, bool needsReady);
    // Sends a frame now; false when not connected.
    bool send(const QCborMap& frame);

    // Waits until ready, at most the timeout; returns whether it is.
    QCoro::Task<bool> waitUntilReady(std::chrono::milliseconds timeout);

Q_SIGNALS:
    void ready();
    void lost();
    // Every frame that is not the answer to request(): pushed events and answers to frames
    // sent with send().
    void frameReceived(const QCborMap& frame);
    // The server refused to resume the session (or ended it): signed out.
    void sessionEnded(const QString& message);

private:
    void connectNow();
    void onConnected();
    void onDisconnected();
    void onBinary(const QByteArray& bytes);
    void setState(State state);
    QCoro::Task<void> resumeSession();

    struct PendingRequest {
        std::shared_ptr<Completion> completion;
        std::optional<QCborMap> answer;
    };

    RemoteConnectionOptions m_options;
    std::unique_ptr<QWebSocket> m_socket;
    QTimer m_reconnectTimer;
    std::chrono::milliseconds m_delay;
    State m_state = State::closed;
    bool m_wanted = false;
    QByteArray m_token;
    qint64 m_nextRequestId = 1;
    quint64 m_generation = 0;
    std::map<qint64, std::shared_ptr<PendingRequest>> m_pending;
    std::shared_ptr<Completion> m_readyEvent = std::make_shared<Completion>();
    std::shared_ptr<Completion> m_openEvent = std::make_shared<Completion>();
};

} // namespace velmora::remote
