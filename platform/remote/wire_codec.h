#pragma once

// The frame protocol between RemoteStore / RemoteAuth and velmora-server: one CBOR map per
// binary WebSocket message. Requests carry "op" and a request id "id"; the answer to a
// request carries "re" (the id) and either its result or "error". Pushed frames carry "ev".
//
// Values keep their exact type: 64-bit integers stay integers, doubles (NaN and infinities
// included) stay doubles, timestamps and write transforms are tagged.
//
// Decoding never trusts its input: anything malformed throws StoreError(invalidArgument)
// naming what was wrong.

#include "platform/docstore/engine/document.h"
#include "platform/docstore/engine/query.h"
#include "platform/docstore/engine/write.h"
#include "platform/docstore/store.h"
#include "platform/docstore/store_error.h"
#include "platform/docstore/value.h"

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QLatin1String>

#include <functional>
#include <optional>

namespace velmora::remote::wire {

// Member names of frames (each spelled here only).
namespace member {
// Every request.
inline constexpr QLatin1String kOp{"op"}; // the operation (op::)
inline constexpr QLatin1String kId{"id"}; // the request id, >= 0
// Every answer and pushed frame.
inline constexpr QLatin1String kReplyTo{"re"};  // the id of the request answered
inline constexpr QLatin1String kError{"error"}; // a refusal (encodeError)
inline constexpr QLatin1String kEvent{"ev"};    // a pushed frame's kind (ev::)
// The "error" map.
inline constexpr QLatin1String kErrorKind{"kind"};
inline constexpr QLatin1String kErrorCode{"code"};
inline constexpr QLatin1String kMessage{"message"};
// Accounts.
inline constexpr QLatin1String kEmail{"email"};
inline constexpr QLatin1String kPassword{"password"};
inline constexpr QLatin1String kToken{"token"};
inline constexpr QLatin1String kUid{"uid"};
// Documents and queries.
inline constexpr QLatin1String kPath{"path"};
inline constexpr QLatin1String kQuery{"query"};
inline constexpr QLatin1String kDocument{"doc"};
inline constexpr QLatin1String kDocuments{"docs"};
inline constexpr QLatin1String kSequence{"seq"};
inline constexpr QLatin1String kListenerId{"lid"};
inline constexpr QLatin1String kTarget{"target"};
inline constexpr QLatin1String kResumeFrom{"resume"};
inline constexpr QLatin1String kMode{"mode"}; // mode::
inline constexpr QLatin1String kWrites{"writes"};
inline constexpr QLatin1String kCommitId{"cid"};
// The commit event.
inline constexpr QLatin1String kTime{"time"};
inline constexpr QLatin1String kSnapshots{"snaps"}; // [{lid, ch: [change...]}...]
inline constexpr QLatin1String kAcknowledges{"ack"};
inline constexpr QLatin1String kChanges{"ch"};
// One change of a listener's view.
inline constexpr QLatin1String kChangePath{"p"};
inline constexpr QLatin1String kInView{"in"};
inline constexpr QLatin1String kChangedDocument{"d"};
inline constexpr QLatin1String kGone{"gone"};
// The media service's calls made by the server for a device.
inline constexpr QLatin1String kRestaurantId{"rid"};
inline constexpr QLatin1String kFolder{"folder"};
inline constexpr QLatin1String kFileName{"fileName"};
inline constexpr QLatin1String kBytes{"bytes"};
inline constexpr QLatin1String kFileId{"fileId"};
inline constexpr QLatin1String kUrl{"url"};
inline constexpr QLatin1String kOutcome{"outcome"};
} // namespace member

// Operation names.
namespace op {
inline constexpr auto kSignIn = "signIn";               // email, password -> uid, email, token
inline constexpr auto kResume = "resume";               // token -> uid, email
inline constexpr auto kSignOut = "signOut";             // ends the connection's session
inline constexpr auto kReauthenticate = "reauth";       // email, password
inline constexpr auto kUpdatePassword = "setPassword";  // password
inline constexpr auto kPasswordReset = "passwordReset"; // email
inline constexpr auto kConfirmPasswordReset = "confirmPasswordReset"; // token, password
// Sign-ins of further instances that leave the connection's own user alone.
inline constexpr auto kSecondarySignIn = "secondarySignIn"; // email, password -> uid, email, token
inline constexpr auto kSecondaryCreate = "secondaryCreate"; // email, password -> uid, email, token
inline constexpr auto kSecondarySignOut = "secondarySignOut"; // token
inline constexpr auto kSecondaryDelete = "secondaryDelete";   // token (an account just created)
inline constexpr auto kGet = "get";                           // path -> doc (or null), seq
inline constexpr auto kQuery = "query";                       // query -> docs, seq
inline constexpr auto kListen = "listen";     // lid, target, resume (seq) -> seq, mode, docs
inline constexpr auto kUnlisten = "unlisten"; // lid
inline constexpr auto kCommit = "commit";     // writes, cid -> answered by a "commit" event
// rid, folder, fileName, bytes -> url, fileId (the server calls the media service)
inline constexpr auto kMediaUpload = "mediaUpload";
inline constexpr auto kMediaDelete = "mediaDelete"; // rid, fileId, url -> outcome
} // namespace op

// Pushed frames.
namespace ev {
// One commit as it reaches this connection: "seq", "time", "snaps" (the changes of this
// connection's listeners) and, for the connection that made it, "ack" (its request id).
inline constexpr auto kCommit = "commit";
inline constexpr auto kListenError = "listenError"; // lid, error
inline constexpr auto kSignedOut = "signedOut";     // the session ended on the server (message)
inline constexpr auto kReset = "reset";             // the server is about to drop the connection
} // namespace ev

// How the answer to a listen request relates to what the client already holds.
namespace mode {
inline constexpr auto kInitial = "initial";     // a new listener: every document
inline constexpr auto kUnchanged = "unchanged"; // resumed: nothing changed since the given seq
inline constexpr auto kFull = "full";   // resumed: the whole current result replaces the old
inline constexpr auto kReset = "reset"; // the server does not know the given seq (its data is
                                        // older or other): the whole result, start afresh
} // namespace mode

QCborValue encodeValue(const docstore::Value& value);
docstore::Value decodeValue(const QCborValue& value);
QCborMap encodeFields(const docstore::Map& fields);
docstore::Map decodeFields(const QCborValue& value);

QCborValue encodeTimestamp(docstore::Timestamp timestamp);
docstore::Timestamp decodeTimestamp(const QCborValue& value);

QCborMap encodeDocument(const docstore::StoredDocument& document);
docstore::StoredDocument decodeDocument(const QCborValue& value);
QCborArray encodeDocuments(const QList<docstore::StoredDocument>& documents);
QList<docstore::StoredDocument> decodeDocuments(const QCborValue& value);

QCborMap encodeQuery(const docstore::QuerySpec& query);
docstore::QuerySpec decodeQuery(const QCborValue& value);

QCborMap encodeWrite(const docstore::Write& write);
docstore::Write decodeWrite(const QCborValue& value);

QCborMap encodeTarget(const docstore::ListenTarget& target);
docstore::ListenTarget decodeTarget(const QCborValue& value);

docstore::ResourcePath decodePath(const QCborValue& value);

// The "error" member of an answer. kind is "store" or "auth"; code the error's code name.
QCborMap encodeError(const QString& kind, const QString& code, const QString& message);
struct ErrorInfo {
    QString kind;
    QString code;
    QString message;
    bool isAuth() const { return kind == QLatin1String("auth"); }
};
ErrorInfo decodeError(const QCborValue& value);
QCborMap encodeStoreError(const docstore::StoreError& error);
std::optional<docstore::StoreErrorCode> storeErrorCodeFromName(const QString& name);

// The largest frame velmora-server accepts; a larger one ends the connection.
inline constexpr qint64 kMaxFrameBytes = 4 * 1024 * 1024;

// A frame as bytes, and back (nullopt: not a CBOR map).
QByteArray encodeFrame(const QCborMap& frame);
std::optional<QCborMap> decodeFrame(const QByteArray& bytes, QString* error);

// The commit event (ev::kCommit) as one value, encoded and decoded here only.
struct ViewChange {
    docstore::ResourcePath path;
    bool inView = false;                              // in the listener's view after the commit
    std::optional<docstore::StoredDocument> document; // its state after the commit, when sent
    bool gone = false;                                // the document no longer exists
};
struct ListenerSnapshot {
    qint64 listenerId = 0;
    QList<ViewChange> changes;
};
struct CommitEvent {
    qint64 sequence = 0;
    docstore::Timestamp time;
    QList<ListenerSnapshot> snapshots;
    std::optional<qint64> acknowledges; // the request id of the commit, for its device
};
// `encodeDocument`, when given, supplies the encoding of each document (so that a document
// many listeners receive is encoded once); otherwise encodeDocument() is used.
QCborMap encodeCommitEvent(
    const CommitEvent& event,
    const std::function<QCborMap(const docstore::StoredDocument&)>& encodeDocument = {});
CommitEvent decodeCommitEvent(const QCborMap& frame);

// A request frame with its operation and id, and an answer to request `requestId`.
QCborMap request(const char* operation, qint64 requestId);
QCborMap event(const char* kind);

// Lenient readers of frame members.
QString text(const QCborMap& frame, QLatin1String member);
qint64 integer(const QCborMap& frame, QLatin1String member, qint64 defaultValue = 0);

} // namespace velmora::remote::wire
