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

#include <optional>

namespace velmora::remote::wire {

// Operation names.
namespace op {
inline constexpr auto kSignIn = "signIn";               // email, password -> uid, email, token
inline constexpr auto kResume = "resume";               // token -> uid, email
inline constexpr auto kSignOut = "signOut";             // ends the connection's session
inline constexpr auto kReauthenticate = "reauth";       // email, password
inline constexpr auto kUpdatePassword = "setPassword";  // password
inline constexpr auto kPasswordReset = "passwordReset"; // email
// Sign-ins of further instances that leave the connection's own user alone.
inline constexpr auto kSecondarySignIn = "secondarySignIn"; // email, password -> uid, email, token
inline constexpr auto kSecondaryCreate = "secondaryCreate"; // email, password -> uid, email, token
inline constexpr auto kSecondarySignOut = "secondarySignOut"; // token
inline constexpr auto kGet = "get";                           // path -> doc (or null), seq
inline constexpr auto kQuery = "query";                       // query -> docs, seq
inline constexpr auto kListen = "listen";     // lid, target, resume (seq) -> seq, mode, docs
inline constexpr auto kUnlisten = "unlisten"; // lid
inline constexpr auto kCommit = "commit";     // writes, cid -> answered by a "commit" event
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
QCborMap encodeStoreError(const docstore::StoreError& error);
std::optional<docstore::StoreErrorCode> storeErrorCodeFromName(const QString& name);

// A frame as bytes, and back (nullopt: not a CBOR map).
QByteArray encodeFrame(const QCborMap& frame);
std::optional<QCborMap> decodeFrame(const QByteArray& bytes, QString* error);

// Lenient readers of frame members.
QString text(const QCborMap& frame, const char* key);
qint64 integer(const QCborMap& frame, const char* key, qint64 defaultValue = 0);

} // namespace velmora::remote::wire
