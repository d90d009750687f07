#pragma once

#include "platform/auth/auth_service.h"
#include "platform/auth/session_store.h"
#include "platform/auth/user.h"
#include "server/access_context_cache.h"

#include <QByteArray>
#include <QCborMap>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWebSocket>

#include <memory>
#include <optional>

namespace velmora::server {

// One device's WebSocket connection to the server: its session, its user, its access context
// and its listeners.
struct ClientConnection {
    quint64 id = 0;
    QPointer<QWebSocket> socket;
    QString peer;
    std::shared_ptr<auth::MemorySessionStore> session =
        std::make_shared<auth::MemorySessionStore>();
    std::shared_ptr<auth::AuthService> auth; // restored from / saving into `session`
    std::optional<auth::User> user;
    AccessContextCache::Slot access;
    QHash<qint64, quint64> listenerKeys; // client listener id -> host key
    bool closing = false;

    std::optional<QString> uid() const {
        return user ? std::optional<QString>(user->uid) : std::nullopt;
    }

    // Sends one encoded frame, unless the connection is closing. A device whose unsent frames
    // pass maxQueuedBytes is reset instead (it reconnects and resumes). False: not sent.
    bool send(const QByteArray& frame, qint64 maxQueuedBytes);
    // Ends the connection of a device that cannot keep up.
    void reset();
};

} // namespace velmora::server
