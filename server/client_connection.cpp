/*
 * Queues encoded frames on a device's socket and ends the connection once its unsent bytes exceed
 * the caller's bound, so a slow reader does not keep piling up memory.
 */
#include "server/client_connection.h"

#include "platform/common/debug_log.h"

namespace velmora::server {

bool ClientConnection::send(const QByteArray& frame, qint64 maxQueuedBytes) {
    if (!socket || closing) {
        return false;
    }
    // The backlog is measured before this frame joins it: with a bound of 1000, 1000 unsent bytes
    // still let the frame through and 1001 reset the connection.
    if (socket->bytesToWrite() > maxQueuedBytes) {
        reset();
        return false;
    }
    socket->sendBinaryMessage(frame);
    return true;
}

void ClientConnection::reset() {
    debugLog(QStringLiteral("Server"),
             QStringLiteral("#%1 cannot keep up (%2 bytes unsent); resetting the connection.")
                 .arg(id)
                 .arg(socket ? socket->bytesToWrite() : 0));
    closing = true;
    if (socket) {
        socket->close(QWebSocketProtocol::CloseCodeTooMuchData,
                      QStringLiteral("The connection fell behind; reconnect to resume."));
        socket->abort();
    }
}

} // namespace velmora::server
