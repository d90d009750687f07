#pragma once

// The requests of the frame protocol and their answers as values, each encoded in one function
// and decoded in one function, for the device (RemoteStore, RemoteAuth, RemoteConnection) and
// velmora-server alike.
//
// A request's encoder gives the frame with its operation ("op"); the sender adds the request
// id. An answer's encoder gives the result members; the server adds "re". Decoders check the
// type of every member they read and throw StoreError(invalidArgument) for anything
// malformed; the member an operation checks itself (an e-mail address, a password) may be
// missing and reads as empty text then.

#include "platform/docstore/engine/document.h"
#include "platform/docstore/engine/query.h"
#include "platform/docstore/engine/write.h"
#include "platform/docstore/store.h"

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::remote::wire {

// ---- documents ----

struct GetRequest { // op::kGet
    docstore::ResourcePath path;
};
QCborMap encodeGetRequest(const GetRequest& request);
GetRequest decodeGetRequest(const QCborMap& frame);

struct GetReply {
    qint64 sequence = 0;
    std::optional<docstore::StoredDocument> document; // none: the document does not exist
};
QCborMap encodeGetReply(const GetReply& reply);
GetReply decodeGetReply(const QCborMap& frame);

struct QueryRequest { // op::kQuery
    docstore::QuerySpec query;
};
QCborMap encodeQueryRequest(const QueryRequest& request);
QueryRequest decodeQueryRequest(const QCborMap& frame);

struct QueryReply {
    qint64 sequence = 0;
    QList<docstore::StoredDocument> documents;
};
QCborMap encodeQueryReply(const QueryReply& reply);
QueryReply decodeQueryReply(const QCborMap& frame);

struct ListenRequest { // op::kListen
    qint64 listenerId = 0;
    docstore::ListenTarget target;
    std::optional<qint64> resumeFrom; // the sequence the device's copy of the view is at
};
QCborMap encodeListenRequest(const ListenRequest& request);
ListenRequest decodeListenRequest(const QCborMap& frame);

// mode:: as a value.
enum class ListenMode { initial, unchanged, full, reset };
const char* listenModeName(ListenMode mode);
std::optional<ListenMode> listenModeFromName(const QString& name);

struct ListenReply {
    qint64 sequence = 0;
    ListenMode mode = ListenMode::initial;
    QList<docstore::StoredDocument> documents; // empty for ListenMode::unchanged
};
QCborMap encodeListenReply(const ListenReply& reply);
ListenReply decodeListenReply(const QCborMap& frame);

struct UnlistenRequest { // op::kUnlisten, answered with no members
    qint64 listenerId = 0;
};
QCborMap encodeUnlistenRequest(const UnlistenRequest& request);
UnlistenRequest decodeUnlistenRequest(const QCborMap& frame);

struct CommitRequest { // op::kCommit, answered by a commit event (CommitEvent)
    QString commitId;  // the same for every resend of one commit; may be empty
    QList<docstore::Write> writes;
};
QCborMap encodeCommitRequest(const CommitRequest& request);
CommitRequest decodeCommitRequest(const QCborMap& frame);

// ---- accounts ----

// op::kSignIn, kReauthenticate, kSecondarySignIn and kSecondaryCreate. An e-mail address that
// is not text is refused as an invalid e-mail (AuthError), as the accounts service refuses a
// badly formed one.
struct CredentialsRequest {
    QString email;
    QString password;
};
QCborMap encodeCredentialsRequest(const char* operation, const CredentialsRequest& request);
CredentialsRequest decodeCredentialsRequest(const QCborMap& frame);

// op::kResume and kSecondarySignOut.
struct SessionRequest {
    QByteArray token;
};
QCborMap encodeSessionRequest(const char* operation, const SessionRequest& request);
SessionRequest decodeSessionRequest(const QCborMap& frame);

struct UpdatePasswordRequest { // op::kUpdatePassword
    QString password;
};
QCborMap encodeUpdatePasswordRequest(const UpdatePasswordRequest& request);
UpdatePasswordRequest decodeUpdatePasswordRequest(const QCborMap& frame);

struct PasswordResetRequest { // op::kPasswordReset
    QString email;
};
QCborMap encodePasswordResetRequest(const PasswordResetRequest& request);
PasswordResetRequest decodePasswordResetRequest(const QCborMap& frame);

struct ConfirmPasswordResetRequest { // op::kConfirmPasswordReset
    QByteArray token;
    QString password;
};
QCborMap encodeConfirmPasswordResetRequest(const ConfirmPasswordResetRequest& request);
ConfirmPasswordResetRequest decodeConfirmPasswordResetRequest(const QCborMap& frame);

// The answer to a sign-in, an account creation or a resumed session (which has no token).
struct UserReply {
    QString uid;
    QString email;
    std::optional<QByteArray> token;
};
QCborMap encodeUserReply(const UserReply& reply);
UserReply decodeUserReply(const QCborMap& frame);

// ---- the media service, through the server ----

// op::kMediaUpload: a file for one of the restaurant's folders; the server holds the service's
// key and stores the file under that restaurant ("/zomato-orders/<rid>").
struct MediaUploadRequest {
    QString restaurantId;
    QString folder; // "/zomato-orders" or "/bill-receipts"
    QString fileName;
    QByteArray bytes;
};
QCborMap encodeMediaUploadRequest(const MediaUploadRequest& request);
MediaUploadRequest decodeMediaUploadRequest(const QCborMap& frame);

struct MediaUploadReply {
    QString url;
    QString fileId;
};
QCborMap encodeMediaUploadReply(const MediaUploadReply& reply);
MediaUploadReply decodeMediaUploadReply(const QCborMap& frame);

// op::kMediaDelete: a served order's screenshot, by its file id or its address.
struct MediaDeleteRequest {
    QString restaurantId;
    QString fileId;
    QString url;
};
QCborMap encodeMediaDeleteRequest(const MediaDeleteRequest& request);
MediaDeleteRequest decodeMediaDeleteRequest(const QCborMap& frame);

// How the deletion ended.
enum class MediaDeleteOutcome { done, retryLater, notConfigured };
QCborMap encodeMediaDeleteReply(MediaDeleteOutcome outcome);
MediaDeleteOutcome decodeMediaDeleteReply(const QCborMap& frame);

} // namespace velmora::remote::wire
