/*
 * Runs media uploads and deletions as requests over the shared connection and turns the answers
 * into typed replies or AppError. Both operations wait for a resumed session and check the answer
 * for an error member before decoding it. They differ when no answer comes: an upload throws,
 * while a deletion reports retryLater.
 */
#include "platform/remote/remote_media.h"

#include "platform/common/app_error.h"
#include "platform/docstore/store_error.h"
#include "platform/remote/wire_codec.h"

namespace velmora::remote {

namespace {

void throwIfRefused(const QCborMap& answer) {
    if (answer.contains(wire::member::kError)) {
        throw AppError(wire::decodeError(answer.value(wire::member::kError)).message);
    }
}

} // namespace

QCoro::Task<wire::MediaUploadReply>
RemoteMedia::upload(std::shared_ptr<RemoteConnection> connection,
                    wire::MediaUploadRequest request) {
    QCoro::Task<QCborMap> call = connection->request(wire::encodeMediaUploadRequest(request), true);
    QCborMap answer;
    try {
        answer = co_await std::move(call);
    } catch (const RequestTooLargeError&) {
        // RequestTooLargeError derives from StoreError, so its handler has to come first; the one
        // below would turn it into an AppError without the sizes.
        throw;
    } catch (const docstore::StoreError& error) {
        throw AppError(error.message());
    }
    throwIfRefused(answer);
    co_return wire::decodeMediaUploadReply(answer);
}

QCoro::Task<wire::MediaDeleteOutcome>
RemoteMedia::deleteFile(std::shared_ptr<RemoteConnection> connection,
                        wire::MediaDeleteRequest request) {
    QCoro::Task<QCborMap> call = connection->request(wire::encodeMediaDeleteRequest(request), true);
    QCborMap answer;
    try {
        answer = co_await std::move(call);
    } catch (const docstore::StoreError&) {
        co_return wire::MediaDeleteOutcome::retryLater;
    }
    throwIfRefused(answer);
    co_return wire::decodeMediaDeleteReply(answer);
}

} // namespace velmora::remote
