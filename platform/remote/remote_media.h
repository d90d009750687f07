#pragma once

#include "platform/remote/remote_connection.h"
#include "platform/remote/wire_requests.h"

#include <QCoro/QCoroTask>

namespace velmora::remote {

// The media service through velmora-server: the server holds the service's key and calls it
// for the signed-in user of the restaurant, inside that restaurant's folders only.
class RemoteMedia {
public:
    // The stored file; a refusal or the service's failure throws AppError with the message to
    // show, a file too large for one frame RequestTooLargeError (nothing is sent).
    [[nodiscard]] static QCoro::Task<wire::MediaUploadReply>
    upload(std::shared_ptr<RemoteConnection> connection, wire::MediaUploadRequest request);
    // A server that cannot be reached answers retryLater.
    [[nodiscard]] static QCoro::Task<wire::MediaDeleteOutcome>
    deleteFile(std::shared_ptr<RemoteConnection> connection, wire::MediaDeleteRequest request);
};

} // namespace velmora::remote
