/*
 * Translates each request and answer between its struct and a CBOR map, checking what arrives
 * before a struct is handed out. Request encoders start from operation(), while answer encoders
 * fill a bare map; nested documents, queries, targets and writes go through the wire_codec
 * functions. Decoders stop at the first fault by throwing, so a caller gets a whole value or none.
 * They do not look at "op", so the caller must already have chosen the decoder that fits the
 * frame. The constant name tables are the sole shared data, and serve both directions.
 */
#include "platform/remote/wire_requests.h"

#include "platform/auth/auth_error.h"
#include "platform/docstore/store_error.h"
#include "platform/remote/wire_codec.h"

#include <QCborArray>

namespace velmora::remote::wire {

using docstore::StoreError;
using docstore::StoreErrorCode;

namespace {

// Commit ids are random ids of a few dozen characters.
constexpr qsizetype kMaxCommitIdLength = 128;

// For frames of the wrong shape. The answer decoders use it too, so its "Malformed request" prefix
// can also appear on the device side. Being noreturn, it lets a function end with this call and no
// return statement.
[[noreturn]] void malformed(const QString& what) {
    throw StoreError(StoreErrorCode::invalidArgument,
                     QStringLiteral("Malformed request: %1.").arg(what));
}

// Same error code as malformed(), but the message goes out as given, for values that break a rule
// of the operation.
[[noreturn]] void refuse(const QString& message) {
    throw StoreError(StoreErrorCode::invalidArgument, message);
}

// Text members that may be missing (empty then); anything else there is malformed.
QString optionalText(const QCborMap& frame, QLatin1String name) {
    const QCborValue value = frame.value(name);
    // value() yields undefined for a key that is not there, which keeps a missing member apart
    // from a CBOR null: without "fileId" the result is empty text, with "fileId": null the frame
    // is refused.
    if (value.isUndefined()) {
        return {};
    }
    if (!value.isString()) {
        malformed(QStringLiteral("\"%1\" must be text").arg(name));
    }
    return value.toString();
}

QString requiredText(const QCborMap& frame, QLatin1String name) {
    // A missing member is undefined and so fails this test like a wrong type does. Empty text
    // passes; a caller that cannot use it has to check for itself.
    if (!frame.value(name).isString()) {
        malformed(QStringLiteral("\"%1\" must be text").arg(name));
    }
    return frame.value(name).toString();
}

qint64 sequenceOf(const QCborMap& frame) {
    const QCborValue value = frame.value(member::kSequence);
    // The type is tested first because toInteger() converts quietly: text would read as 0 and the
    // double 3.5 as 3. Sequence 0 is accepted.
    if (!value.isInteger() || value.toInteger() < 0) {
        malformed(QStringLiteral("the answer has no sequence number"));
    }
    return value.toInteger();
}

qint64 listenerIdOf(const QCborMap& frame) {
    const QCborValue value = frame.value(member::kListenerId);
    // Shared by listen and unlisten, so both accept the same ids, 0 included.
    if (!value.isInteger() || value.toInteger() < 0) {
        refuse(QStringLiteral("A listener needs an id."));
    }
    return value.toInteger();
}

// An e-mail address that is not text is no valid address: refused as the accounts service
// refuses a badly formed one.
QString emailOf(const QCborMap& frame) {
    const QCborValue email = frame.value(member::kEmail);
    // Only a member that is present with another type, null included, is refused here. A missing
    // address passes and toString() turns it into empty text.
    if (!email.isUndefined() && !email.isString()) {
        throw auth::AuthError::fromCode(QString::fromLatin1(auth::AuthErrorCode::kInvalidEmail));
    }
    return email.toString();
}

// The frame holds nothing but "op" at this point; the request id is still to be added before it
// can be sent.
QCborMap operation(const char* name) {
    QCborMap frame;
    frame.insert(member::kOp, QString::fromLatin1(name));
    return frame;
}

} // namespace

// ---- documents ----

QCborMap encodeGetRequest(const GetRequest& request) {
    QCborMap frame = operation(op::kGet);
    frame.insert(member::kPath, request.path.toString());
    return frame;
}

GetRequest decodeGetRequest(const QCborMap& frame) {
    GetRequest request{decodePath(frame.value(member::kPath))};
    // A path can decode well and still not name a document, so this is checked separately and the
    // message quotes the path.
    if (!request.path.isDocument()) {
        refuse(QStringLiteral("Invalid document path \"%1\".").arg(request.path.toString()));
    }
    return request;
}

QCborMap encodeGetReply(const GetReply& reply) {
    QCborMap result;
    result.insert(member::kSequence, reply.sequence);
    // A document that does not exist is told by leaving the member out. The decoder goes by the
    // member's presence, so a null written here would be passed to decodeDocument() instead of
    // reading as "none".
    if (reply.document) {
        result.insert(member::kDocument, encodeDocument(*reply.document));
    }
    return result;
}

GetReply decodeGetReply(const QCborMap& frame) {
    GetReply reply;
    reply.sequence = sequenceOf(frame);
    if (frame.contains(member::kDocument)) {
        reply.document = decodeDocument(frame.value(member::kDocument));
    }
    return reply;
}

QCborMap encodeQueryRequest(const QueryRequest& request) {
    QCborMap frame = operation(op::kQuery);
    frame.insert(member::kQuery, encodeQuery(request.query));
    return frame;
}

QueryRequest decodeQueryRequest(const QCborMap& frame) {
    return QueryRequest{decodeQuery(frame.value(member::kQuery))};
}

QCborMap encodeQueryReply(const QueryReply& reply) {
    QCborMap result;
    result.insert(member::kSequence, reply.sequence);
    result.insert(member::kDocuments, encodeDocuments(reply.documents));
    return result;
}

QueryReply decodeQueryReply(const QCborMap& frame) {
    // A braced list is evaluated left to right, so a bad sequence number is reported before any
    // bad document.
    return QueryReply{sequenceOf(frame), decodeDocuments(frame.value(member::kDocuments))};
}

QCborMap encodeListenRequest(const ListenRequest& request) {
    QCborMap frame = operation(op::kListen);
    frame.insert(member::kListenerId, request.listenerId);
    frame.insert(member::kTarget, encodeTarget(request.target));
    // Absence means a fresh listener. Sending 0 instead would not do, because the decoder takes 0
    // as a sequence to resume from.
    if (request.resumeFrom) {
        frame.insert(member::kResumeFrom, *request.resumeFrom);
    }
    return frame;
}

ListenRequest decodeListenRequest(const QCborMap& frame) {
    ListenRequest request;
    request.listenerId = listenerIdOf(frame);
    request.target = decodeTarget(frame.value(member::kTarget));
    if (frame.contains(member::kResumeFrom)) {
        const QCborValue resume = frame.value(member::kResumeFrom);
        // Once present, the member must be a usable number; a null is refused and not read as "no
        // resume".
        if (!resume.isInteger() || resume.toInteger() < 0) {
            malformed(QStringLiteral("a listener resumes from a sequence number"));
        }
        request.resumeFrom = resume.toInteger();
    }
    return request;
}

namespace {

struct ModeName {
    ListenMode mode;
    const char* name;
};
// Read in both directions, so a new ListenMode needs an entry here to be encoded under its own
// name and to be recognised when decoded.
constexpr ModeName kModeNames[] = {
    {ListenMode::initial, mode::kInitial},
    {ListenMode::unchanged, mode::kUnchanged},
    {ListenMode::full, mode::kFull},
    {ListenMode::reset, mode::kReset},
};

} // namespace

const char* listenModeName(ListenMode listenMode) {
    for (const ModeName& entry : kModeNames) {
        if (entry.mode == listenMode) {
            return entry.name;
        }
    }
    // Reached only for a mode that has no entry in the table.
    return mode::kInitial;
}

std::optional<ListenMode> listenModeFromName(const QString& name) {
    for (const ModeName& entry : kModeNames) {
        // The comparison is exact and case-sensitive: "full" is found, "Full" gives nullopt. What
        // an unknown name means is left to the caller.
        if (name == QLatin1String(entry.name)) {
            return entry.mode;
        }
    }
    return std::nullopt;
}

QCborMap encodeListenReply(const ListenReply& reply) {
    QCborMap result;
    result.insert(member::kSequence, reply.sequence);
    result.insert(member::kMode, QString::fromLatin1(listenModeName(reply.mode)));
    result.insert(member::kDocuments, encodeDocuments(reply.documents));
    return result;
}

ListenReply decodeListenReply(const QCborMap& frame) {
    ListenReply reply;
    reply.sequence = sequenceOf(frame);
    const std::optional<ListenMode> listenMode =
        listenModeFromName(requiredText(frame, member::kMode));
    if (!listenMode) {
        // The name comes from the peer and may be long, so at most 40 characters of it enter the
        // message.
        malformed(QStringLiteral("unknown listen mode \"%1\"")
                      .arg(frame.value(member::kMode).toString().left(40)));
    }
    reply.mode = *listenMode;
    // Only "unchanged" may leave the documents out. For the other modes a missing list still goes
    // to decodeDocuments(), so that it is not silently taken for an empty result. A list sent
    // along with "unchanged" is decoded and kept.
    if (reply.mode != ListenMode::unchanged || frame.contains(member::kDocuments)) {
        reply.documents = decodeDocuments(frame.value(member::kDocuments));
    }
    return reply;
}

QCborMap encodeUnlistenRequest(const UnlistenRequest& request) {
    QCborMap frame = operation(op::kUnlisten);
    frame.insert(member::kListenerId, request.listenerId);
    return frame;
}

UnlistenRequest decodeUnlistenRequest(const QCborMap& frame) {
    return UnlistenRequest{listenerIdOf(frame)};
}

QCborMap encodeCommitRequest(const CommitRequest& request) {
    QCborMap frame = operation(op::kCommit);
    frame.insert(member::kCommitId, request.commitId);
    QCborArray writes;
    // The list keeps the order of the writes, and the decoder appends them in that same order.
    for (const docstore::Write& w : request.writes) {
        writes.append(encodeWrite(w));
    }
    frame.insert(member::kWrites, writes);
    return frame;
}

CommitRequest decodeCommitRequest(const QCborMap& frame) {
    CommitRequest request;
    request.commitId = optionalText(frame, member::kCommitId);
    // size() counts UTF-16 units: an id of 128 passes, one of 129 is refused. A missing id reads
    // as empty and passes too.
    if (request.commitId.size() > kMaxCommitIdLength) {
        refuse(QStringLiteral("A commit id has at most %1 characters.").arg(kMaxCommitIdLength));
    }
    const QCborValue writes = frame.value(member::kWrites);
    // A missing list is let through here because toArray() then gives an empty one, which is
    // refused below as a commit without writes. Null, text or a map is malformed.
    if (!writes.isUndefined() && !writes.isArray()) {
        malformed(QStringLiteral("the writes must be a list"));
    }
    for (const QCborValue& w : writes.toArray()) {
        // One bad write throws and drops the whole request, so a commit is never decoded in part.
        request.writes.append(decodeWrite(w));
    }
    if (request.writes.isEmpty()) {
        refuse(QStringLiteral("A commit needs writes."));
    }
    return request;
}

// ---- accounts ----

QCborMap encodeCredentialsRequest(const char* operationName, const CredentialsRequest& request) {
    // The operation is a parameter because several operations share this shape; the decoder cannot
    // tell them apart from the members.
    QCborMap frame = operation(operationName);
    frame.insert(member::kEmail, request.email);
    frame.insert(member::kPassword, request.password);
    return frame;
}

CredentialsRequest decodeCredentialsRequest(const QCborMap& frame) {
    // The address is read first. The two members fail differently: one that is not text raises
    // AuthError for the address but StoreError for the password.
    return CredentialsRequest{emailOf(frame), optionalText(frame, member::kPassword)};
}

QCborMap encodeSessionRequest(const char* operationName, const SessionRequest& request) {
    QCborMap frame = operation(operationName);
    // Latin-1 maps each byte to the character of the same number, so byte 0xE9 travels as U+00E9
    // and toLatin1() in the decoder restores it. UTF-8 on one side alone would change such a
    // token.
    frame.insert(member::kToken, QString::fromLatin1(request.token));
    return frame;
}

SessionRequest decodeSessionRequest(const QCborMap& frame) {
    return SessionRequest{optionalText(frame, member::kToken).toLatin1()};
}

QCborMap encodeUpdatePasswordRequest(const UpdatePasswordRequest& request) {
    QCborMap frame = operation(op::kUpdatePassword);
    frame.insert(member::kPassword, request.password);
    return frame;
}

UpdatePasswordRequest decodeUpdatePasswordRequest(const QCborMap& frame) {
    return UpdatePasswordRequest{optionalText(frame, member::kPassword)};
}

QCborMap encodePasswordResetRequest(const PasswordResetRequest& request) {
    QCborMap frame = operation(op::kPasswordReset);
    frame.insert(member::kEmail, request.email);
    return frame;
}

PasswordResetRequest decodePasswordResetRequest(const QCborMap& frame) {
    return PasswordResetRequest{emailOf(frame)};
}

QCborMap encodeConfirmPasswordResetRequest(const ConfirmPasswordResetRequest& request) {
    QCborMap frame = operation(op::kConfirmPasswordReset);
    frame.insert(member::kToken, QString::fromLatin1(request.token));
    frame.insert(member::kPassword, request.password);
    return frame;
}

ConfirmPasswordResetRequest decodeConfirmPasswordResetRequest(const QCborMap& frame) {
    return ConfirmPasswordResetRequest{optionalText(frame, member::kToken).toLatin1(),
                                       optionalText(frame, member::kPassword)};
}

QCborMap encodeUserReply(const UserReply& reply) {
    QCborMap result;
    result.insert(member::kUid, reply.uid);
    result.insert(member::kEmail, reply.email);
    // Left out when there is no token, so that the decoder can keep "no token" apart from an empty
    // one.
    if (reply.token) {
        result.insert(member::kToken, QString::fromLatin1(*reply.token));
    }
    return result;
}

UserReply decodeUserReply(const QCborMap& frame) {
    UserReply reply;
    reply.uid = requiredText(frame, member::kUid);
    // requiredText() lets empty text through, but a user without an id is no answer. The address
    // is not held to this and may be empty.
    if (reply.uid.isEmpty()) {
        malformed(QStringLiteral("the answer names no user"));
    }
    reply.email = requiredText(frame, member::kEmail);
    if (frame.contains(member::kToken)) {
        reply.token = requiredText(frame, member::kToken).toLatin1();
    }
    return reply;
}

// ---- the media service ----

QCborMap encodeMediaUploadRequest(const MediaUploadRequest& request) {
    QCborMap frame = operation(op::kMediaUpload);
    frame.insert(member::kRestaurantId, request.restaurantId);
    frame.insert(member::kFolder, request.folder);
    frame.insert(member::kFileName, request.fileName);
    // Sent as a CBOR byte string, with no text encoding around it; the decoder insists on that
    // type.
    frame.insert(member::kBytes, request.bytes);
    return frame;
}

MediaUploadRequest decodeMediaUploadRequest(const QCborMap& frame) {
    MediaUploadRequest request;
    request.restaurantId = requiredText(frame, member::kRestaurantId);
    request.folder = requiredText(frame, member::kFolder);
    request.fileName = optionalText(frame, member::kFileName);
    const QCborValue bytes = frame.value(member::kBytes);
    // A missing member fails here as well, while an empty byte string passes.
    if (!bytes.isByteArray()) {
        malformed(QStringLiteral("\"%1\" must be bytes").arg(member::kBytes));
    }
    request.bytes = bytes.toByteArray();
    return request;
}

QCborMap encodeMediaUploadReply(const MediaUploadReply& reply) {
    QCborMap result;
    result.insert(member::kUrl, reply.url);
    result.insert(member::kFileId, reply.fileId);
    return result;
}

MediaUploadReply decodeMediaUploadReply(const QCborMap& frame) {
    MediaUploadReply reply{requiredText(frame, member::kUrl), optionalText(frame, member::kFileId)};
    // Only the address is indispensable; a missing file id reads as empty text.
    if (reply.url.isEmpty()) {
        malformed(QStringLiteral("the answer has no address"));
    }
    return reply;
}

QCborMap encodeMediaDeleteRequest(const MediaDeleteRequest& request) {
    QCborMap frame = operation(op::kMediaDelete);
    frame.insert(member::kRestaurantId, request.restaurantId);
    frame.insert(member::kFileId, request.fileId);
    frame.insert(member::kUrl, request.url);
    return frame;
}

MediaDeleteRequest decodeMediaDeleteRequest(const QCborMap& frame) {
    // Both ways of naming the file may be missing and then read as empty, so the receiver has to
    // see which one it was given.
    return MediaDeleteRequest{requiredText(frame, member::kRestaurantId),
                              optionalText(frame, member::kFileId),
                              optionalText(frame, member::kUrl)};
}

namespace {

struct OutcomeName {
    MediaDeleteOutcome outcome;
    const char* name;
};
// These spellings are part of the protocol: changing one makes a peer with the old table refuse
// the answer.
constexpr OutcomeName kOutcomeNames[] = {{MediaDeleteOutcome::done, "done"},
                                         {MediaDeleteOutcome::retryLater, "retryLater"},
                                         {MediaDeleteOutcome::notConfigured, "notConfigured"}};

} // namespace

QCborMap encodeMediaDeleteReply(MediaDeleteOutcome outcome) {
    QCborMap result;
    // Each outcome is listed once, so at most one name is inserted. An outcome without an entry
    // would give an empty map, which the decoder refuses.
    for (const OutcomeName& entry : kOutcomeNames) {
        if (entry.outcome == outcome) {
            result.insert(member::kOutcome, QString::fromLatin1(entry.name));
        }
    }
    return result;
}

MediaDeleteOutcome decodeMediaDeleteReply(const QCborMap& frame) {
    const QString name = requiredText(frame, member::kOutcome);
    for (const OutcomeName& entry : kOutcomeNames) {
        if (name == QLatin1String(entry.name)) {
            return entry.outcome;
        }
    }
    // No return is needed after the loop, since malformed() does not come back.
    malformed(QStringLiteral("unknown outcome \"%1\"").arg(name));
}

} // namespace velmora::remote::wire
