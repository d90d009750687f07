/*
 * Checks the encoders and decoders of the frames that the device and the server exchange, in both
 * directions. Sample builders supply valid values, and the first test sends them through a table
 * of encode, bytes, decode and encode again, comparing member names and whole frames. It then
 * looks at single decoded values, which a comparison of frames alone could miss. The second test
 * goes the other way: it hands hand-built damaged frames to the decoders and checks the type, code
 * and text of the exception. The tables pair their frames with small lambdas, so one loop can
 * drive decoders with different types.
 */
#include "platform/remote/wire_requests.h"

#include "platform/auth/auth_error.h"
#include "platform/docstore/store_error.h"
#include "platform/remote/wire_codec.h"

#include <QCborArray>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::remote::wire {
namespace {

using docstore::ResourcePath;
using docstore::StoreError;
using docstore::StoreErrorCode;

// Gives the same values on each call, so a decoded copy can be compared with a fresh sample, as
// the first test does with the fields. The two timestamps differ in both parts, so equality tells
// them apart.
docstore::StoredDocument sampleDocument() {
    docstore::StoredDocument doc;
    doc.path = ResourcePath::parse("restaurants/A/tables/t1");
    doc.fields = docstore::Map{{"n", 1}, {"name", "Window"}};
    doc.version = 4;
    doc.createTime = docstore::Timestamp{1700000000, 1};
    doc.updateTime = docstore::Timestamp{1700000100, 2};
    return doc;
}

// Asks for the tables below restaurants/A with n >= 1, at most 5 of them. The parent is a document
// path and the collection id is kept beside it, not appended to it. The limit of 5 is checked
// again after decoding in the first test.
docstore::QuerySpec sampleQuery() {
    docstore::QuerySpec query;
    query.parent = ResourcePath::parse("restaurants/A");
    query.collectionId = QStringLiteral("tables");
    query.filters.append(docstore::Filter{docstore::FieldPath::fromSegments({"n"}),
                                          docstore::parseOp(QStringLiteral(">=")), 1});
    query.limit = 5;
    return query;
}

// Sets the document path alone and leaves the query at its default, since the kind says which of
// the two counts. The second test encodes this target as the valid part of its damaged listen
// frames.
docstore::ListenTarget documentTarget() {
    docstore::ListenTarget target;
    target.kind = docstore::ListenTarget::Kind::document;
    target.documentPath = ResourcePath::parse("restaurants/A/tables/t1");
    return target;
}

// The counterpart of documentTarget(): the query is filled in and the document path stays at its
// default.
docstore::ListenTarget queryTarget() {
    docstore::ListenTarget target;
    target.kind = docstore::ListenTarget::Kind::query;
    target.query = sampleQuery();
    return target;
}

// Uses an increment instead of a plain number, so the commit frames have to carry a field value
// that is an instruction and not just data. The expected version equals the version of
// sampleDocument(), 4, and is checked after decoding.
docstore::Write sampleWrite() {
    docstore::Write write;
    write.kind = docstore::Write::Kind::merge;
    write.path = ResourcePath::parse("restaurants/A/tables/t1");
    write.data = docstore::Map{{"n", docstore::FieldValue::increment(1)}};
    write.expectedVersion = 4;
    return write;
}

// Takes a frame to bytes and back. If the bytes cannot be decoded the result is an empty map,
// which can never equal one of the table's frames, so the failure shows in the caller's check and
// not as access to an empty optional.
QCborMap throughBytes(const QCborMap& frame) {
    const std::optional<QCborMap> decoded = decodeFrame(encodeFrame(frame), nullptr);
    return decoded.value_or(QCborMap());
}

// Lists the keys of the outermost map only; members of nested maps such as a target or a document
// are not looked at.
QStringList membersOf(const QCborMap& frame) {
    QStringList names;
    for (auto it = frame.cbegin(); it != frame.cend(); ++it) {
        names.append(it.key().toString());
    }
    // Sorting makes the result independent of the order in which an encoder inserts its members.
    // The expected lists in the table must therefore be in alphabetical order: a frame holding op,
    // lid, target and resume is listed as lid, op, resume, target.
    names.sort();
    return names;
}

// Every request and answer, encoded, sent as bytes, decoded and encoded again, gives the same
// frame with the same members.
TEST(WireRequests, EveryRequestAndAnswerRoundTripsWithItsMembers) {
    using Recode = std::function<QCborMap(const QCborMap&)>;
    // One row of the round trip. The recode function decodes a frame and encodes the result, and
    // members holds the exact sorted key list, so an extra member fails the row just as a missing
    // one does.
    struct Case {
        const char* name;
        QCborMap frame;
        Recode recode;
        QStringList members;
    };
    // Optional values come in pairs of rows, because an absent value must leave its member out and
    // not send an empty one. A listen request with resume point 41 has the member resume, and one
    // with nullopt lacks it; doc and token behave alike. Lists differ: the unchanged and reset
    // answers carry no documents and still have the member docs.
    const Case cases[] = {
        {"get",
         encodeGetRequest(GetRequest{ResourcePath::parse("users/u1")}),
         [](const QCborMap& f) { return encodeGetRequest(decodeGetRequest(f)); },
         {"op", "path"}},
        {"get answer",
         encodeGetReply(GetReply{12, sampleDocument()}),
         [](const QCborMap& f) { return encodeGetReply(decodeGetReply(f)); },
         {"doc", "seq"}},
        {"get answer for a missing document",
         encodeGetReply(GetReply{12, std::nullopt}),
         [](const QCborMap& f) { return encodeGetReply(decodeGetReply(f)); },
         {"seq"}},
        {"query",
         encodeQueryRequest(QueryRequest{sampleQuery()}),
         [](const QCborMap& f) { return encodeQueryRequest(decodeQueryRequest(f)); },
         {"op", "query"}},
        {"query answer",
         encodeQueryReply(QueryReply{3, {sampleDocument(), sampleDocument()}}),
         [](const QCborMap& f) { return encodeQueryReply(decodeQueryReply(f)); },
         {"docs", "seq"}},
        {"listen to a document",
         encodeListenRequest(ListenRequest{7, documentTarget(), 41}),
         [](const QCborMap& f) { return encodeListenRequest(decodeListenRequest(f)); },
         {"lid", "op", "resume", "target"}},
        {"listen to a query afresh",
         encodeListenRequest(ListenRequest{0, queryTarget(), std::nullopt}),
         [](const QCborMap& f) { return encodeListenRequest(decodeListenRequest(f)); },
         {"lid", "op", "target"}},
        {"listen answer, initial",
         encodeListenReply(ListenReply{5, ListenMode::initial, {sampleDocument()}}),
         [](const QCborMap& f) { return encodeListenReply(decodeListenReply(f)); },
         {"docs", "mode", "seq"}},
        {"listen answer, unchanged",
         encodeListenReply(ListenReply{5, ListenMode::unchanged, {}}),
         [](const QCborMap& f) { return encodeListenReply(decodeListenReply(f)); },
         {"docs", "mode", "seq"}},
        {"listen answer, full",
         encodeListenReply(ListenReply{6, ListenMode::full, {sampleDocument()}}),
         [](const QCborMap& f) { return encodeListenReply(decodeListenReply(f)); },
         {"docs", "mode", "seq"}},
        {"listen answer, reset",
         encodeListenReply(ListenReply{0, ListenMode::reset, {}}),
         [](const QCborMap& f) { return encodeListenReply(decodeListenReply(f)); },
         {"docs", "mode", "seq"}},
        {"unlisten",
         encodeUnlistenRequest(UnlistenRequest{7}),
         [](const QCborMap& f) { return encodeUnlistenRequest(decodeUnlistenRequest(f)); },
         {"lid", "op"}},
        {"commit",
         encodeCommitRequest(CommitRequest{"c-1", {sampleWrite(), sampleWrite()}}),
         [](const QCborMap& f) { return encodeCommitRequest(decodeCommitRequest(f)); },
         {"cid", "op", "writes"}},
        {"sign-in",
         encodeCredentialsRequest(op::kSignIn, CredentialsRequest{"a@b.c", "Pass-1"}),
         [](const QCborMap& f) {
             // The decoded credentials do not say which operation they came with, so the name is
             // passed in again. It must be the one used for the row's frame, or the op members
             // would differ.
             return encodeCredentialsRequest(op::kSignIn, decodeCredentialsRequest(f));
         },
         {"email", "op", "password"}},
        {"resume",
         encodeSessionRequest(op::kResume, SessionRequest{"token-1"}),
         [](const QCborMap& f) {
             // As with the credentials, the operation name is an argument here and has to match
             // the row's frame.
             return encodeSessionRequest(op::kResume, decodeSessionRequest(f));
         },
         {"op", "token"}},
        {"new password",
         encodeUpdatePasswordRequest(UpdatePasswordRequest{"Pass-2"}),
         [](const QCborMap& f) {
             // This encoder takes no operation name, yet op is among the expected members, so the
             // encoder has to add it by itself.
             return encodeUpdatePasswordRequest(decodeUpdatePasswordRequest(f));
         },
         {"op", "password"}},
        {"password reset",
         encodePasswordResetRequest(PasswordResetRequest{"a@b.c"}),
         [](const QCborMap& f) {
             return encodePasswordResetRequest(decodePasswordResetRequest(f));
         },
         {"email", "op"}},
        {"reset link redeemed",
         encodeConfirmPasswordResetRequest(ConfirmPasswordResetRequest{"token-1", "Pass-3"}),
         [](const QCborMap& f) {
             // Token and password are both text. Their sample values differ, so a decoder that
             // exchanged them would give a different frame here.
             return encodeConfirmPasswordResetRequest(decodeConfirmPasswordResetRequest(f));
         },
         {"op", "password", "token"}},
        {"signed-in user",
         encodeUserReply(UserReply{"u1", "a@b.c", QByteArray("token-1")}),
         [](const QCborMap& f) { return encodeUserReply(decodeUserReply(f)); },
         {"email", "token", "uid"}},
        {"resumed user",
         encodeUserReply(UserReply{"u1", "a@b.c", std::nullopt}),
         [](const QCborMap& f) { return encodeUserReply(decodeUserReply(f)); },
         {"email", "uid"}},
        {"media upload",
         encodeMediaUploadRequest(MediaUploadRequest{"A", "/zomato-orders", "a.png", "png"}),
         [](const QCborMap& f) { return encodeMediaUploadRequest(decodeMediaUploadRequest(f)); },
         {"bytes", "fileName", "folder", "op", "rid"}},
        {"media upload answer",
         encodeMediaUploadReply(MediaUploadReply{"https://m/a.png", "f1"}),
         [](const QCborMap& f) { return encodeMediaUploadReply(decodeMediaUploadReply(f)); },
         {"fileId", "url"}},
        {"media delete",
         encodeMediaDeleteRequest(MediaDeleteRequest{"A", "f1", "https://m/a"}),
         [](const QCborMap& f) { return encodeMediaDeleteRequest(decodeMediaDeleteRequest(f)); },
         {"fileId", "op", "rid", "url"}},
        {"media delete answer",
         encodeMediaDeleteReply(MediaDeleteOutcome::notConfigured),
         [](const QCborMap& f) { return encodeMediaDeleteReply(decodeMediaDeleteReply(f)); },
         {"outcome"}},
    };
    // The checks do not stop the loop, so one run reports all rows that differ, each by its name.
    // An exception from a decoder is not caught here and ends the test at that row.
    for (const Case& c : cases) {
        EXPECT_EQ(membersOf(c.frame), c.members) << c.name;
        // This finds whatever the decoder loses or alters. It cannot find a value that the encoder
        // already dropped, because both frames would then lack it; the checks after the loop
        // compare against the original values for that reason.
        EXPECT_EQ(c.recode(throughBytes(c.frame)), c.frame) << c.name;
    }

    // The values themselves, for the kinds the server and the device read differently.
    const ListenRequest listen =
        decodeListenRequest(encodeListenRequest(ListenRequest{7, queryTarget(), 41}));
    // The id 7, the resume point 41 and the limit 5 are all different, so a number that lands in
    // the wrong field is noticed.
    EXPECT_EQ(listen.listenerId, 7);
    // An absent resume point does not equal 41, so this also proves that the value is there.
    EXPECT_EQ(listen.resumeFrom, 41);
    EXPECT_EQ(listen.target.kind, docstore::ListenTarget::Kind::query);
    EXPECT_EQ(listen.target.query.limit, 5);
    const ListenReply unchanged =
        decodeListenReply(encodeListenReply(ListenReply{5, ListenMode::unchanged, {}}));
    // The documents are empty here, as they are in a reset answer, so the mode alone tells the two
    // apart and has to survive.
    EXPECT_EQ(unchanged.mode, ListenMode::unchanged);
    // Ties the name given for the enum value to the separate constant for the wire; changing only
    // one of them fails here.
    EXPECT_EQ(QString::fromLatin1(listenModeName(ListenMode::full)), QLatin1String(mode::kFull));
    const GetReply got = decodeGetReply(encodeGetReply(GetReply{12, sampleDocument()}));
    // A fatal check, because the next lines dereference the document.
    ASSERT_TRUE(got.document);
    EXPECT_EQ(got.document->fields, sampleDocument().fields);
    EXPECT_EQ(got.document->version, 4);
    const CommitRequest commit =
        decodeCommitRequest(encodeCommitRequest(CommitRequest{"c-1", {sampleWrite()}}));
    EXPECT_EQ(commit.commitId, "c-1");
    // Fatal as well, since writes[0] must exist for the check below.
    ASSERT_EQ(commit.writes.size(), 1);
    EXPECT_EQ(commit.writes[0].expectedVersion, 4);
    // Compares through the optional token, so a token lost on the way fails instead of being
    // dereferenced.
    EXPECT_EQ(decodeUserReply(encodeUserReply(UserReply{"u1", "a@b.c", QByteArray("t")})).token,
              QByteArray("t"));
}

// Damaged frames are refused as invalid arguments, with the texts the server has always sent;
// members an operation checks itself may be missing.
TEST(WireRequests, DamagedFramesAreRefused) {
    // Builds a frame from plain pairs without the encoders, whose typed requests could not hold,
    // say, a path that is the number 7. The C++ type of a value decides its CBOR type: "x" becomes
    // text and QByteArray("x") becomes a byte string, the difference on which the row with an
    // upload whose file is text depends.
    auto frame = [](std::initializer_list<std::pair<const char*, QCborValue>> members) {
        QCborMap out;
        for (const auto& [name, value] : members) {
            out.insert(QString::fromLatin1(name), value);
        }
        return out;
    };
    using Decode = std::function<void(const QCborMap&)>;
    // The wrappers drop the decoded result, as only the exception matters, and give decoders with
    // different return types one signature for the table.
    const Decode get = [](const QCborMap& f) { decodeGetRequest(f); };
    const Decode getReply = [](const QCborMap& f) { decodeGetReply(f); };
    const Decode queryReply = [](const QCborMap& f) { decodeQueryReply(f); };
    const Decode listen = [](const QCborMap& f) { decodeListenRequest(f); };
    const Decode listenReply = [](const QCborMap& f) { decodeListenReply(f); };
    const Decode unlisten = [](const QCborMap& f) { decodeUnlistenRequest(f); };
    const Decode commit = [](const QCborMap& f) { decodeCommitRequest(f); };
    const Decode credentials = [](const QCborMap& f) { decodeCredentialsRequest(f); };
    const Decode session = [](const QCborMap& f) { decodeSessionRequest(f); };
    const Decode password = [](const QCborMap& f) { decodeUpdatePasswordRequest(f); };
    const Decode user = [](const QCborMap& f) { decodeUserReply(f); };
    const Decode upload = [](const QCborMap& f) { decodeMediaUploadRequest(f); };
    const Decode uploaded = [](const QCborMap& f) { decodeMediaUploadReply(f); };
    const Decode deleted = [](const QCborMap& f) { decodeMediaDeleteReply(f); };
    // A valid target, so that a row with a bad listener id or resume point is refused for that and
    // not for its target.
    const QCborMap target = encodeTarget(documentTarget());
    // One valid write. Without it the rows with a bad commit id could be refused for lacking
    // writes, which has a message of its own.
    const QCborArray writes{encodeWrite(sampleWrite())};
    // One damaged frame with the decoder that must refuse it. A message is given where the whole
    // text is fixed; null leaves the part after the common prefix open.
    struct Case {
        const char* name;
        Decode decode;
        QCborMap frame;
        const char* message; // the whole text, or null for any malformed-request text
    };
    // Some rows mark a limit. A commit id of 129 characters is one more than the 128 allowed, and
    // listener id -1 is refused while id 0 passes in the first test. A listener id that is
    // missing, text or negative gives one and the same message. An upload answer is refused for an
    // empty url even though the member is present.
    const Case cases[] = {
        {"a path that is not text", get, frame({{"path", 7}}), nullptr},
        {"a collection read as a document", get, frame({{"path", "things"}}),
         "Invalid document path \"things\"."},
        {"an answer without its sequence", getReply, frame({}), nullptr},
        {"a sequence that is not a number", queryReply, frame({{"seq", "1"}, {"docs", {}}}),
         nullptr},
        {"query documents that are not a list", queryReply,
         frame({{"seq", 1}, {"docs", QCborMap()}}), nullptr},
        {"a listener without an id", listen, frame({{"target", target}}),
         "A listener needs an id."},
        {"a listener id that is text", listen, frame({{"lid", "1"}, {"target", target}}),
         "A listener needs an id."},
        {"a negative listener id", listen, frame({{"lid", -1}, {"target", target}}),
         "A listener needs an id."},
        {"a target that is not a map", listen, frame({{"lid", 1}, {"target", "everything"}}),
         nullptr},
        {"a resume point that is text", listen,
         frame({{"lid", 1}, {"target", target}, {"resume", "5"}}), nullptr},
        {"an unknown listen mode", listenReply,
         frame({{"seq", 1}, {"mode", "sideways"}, {"docs", QCborArray()}}), nullptr},
        {"a listen mode that is a number", listenReply,
         frame({{"seq", 1}, {"mode", 2}, {"docs", QCborArray()}}), nullptr},
        {"an initial answer without documents", listenReply,
         frame({{"seq", 1}, {"mode", "initial"}}), nullptr},
        {"unlisten without an id", unlisten, frame({}), "A listener needs an id."},
        {"a commit without writes", commit, frame({{"cid", "c"}}), "A commit needs writes."},
        {"a commit with no write", commit, frame({{"writes", QCborArray()}}),
         "A commit needs writes."},
        {"writes that are not a list", commit, frame({{"writes", QCborMap()}}), nullptr},
        {"a commit id that is a number", commit, frame({{"cid", 5}, {"writes", writes}}), nullptr},
        {"a commit id longer than any the device makes", commit,
         frame({{"cid", QString(129, QLatin1Char('c'))}, {"writes", writes}}),
         "A commit id has at most 128 characters."},
        {"a password that is not text", credentials, frame({{"email", "a@b.c"}, {"password", 7}}),
         nullptr},
        {"a token that is not text", session, frame({{"token", QCborArray()}}), nullptr},
        {"a new password that is not text", password, frame({{"password", true}}), nullptr},
        {"a user answer without a user", user, frame({{"email", "a@b.c"}}), nullptr},
        {"a token answer that is not text", user,
         frame({{"uid", "u1"}, {"email", "a@b.c"}, {"token", 3}}), nullptr},
        {"an upload without a restaurant", upload,
         frame({{"folder", "/zomato-orders"}, {"bytes", QByteArray("x")}}), nullptr},
        {"an upload whose file is text", upload,
         frame({{"rid", "A"}, {"folder", "/zomato-orders"}, {"bytes", "x"}}), nullptr},
        {"an upload answer without an address", uploaded, frame({{"url", ""}}), nullptr},
        {"an unknown deletion outcome", deleted, frame({{"outcome", "maybe"}}), nullptr},
    };
    for (const Case& c : cases) {
        try {
            c.decode(c.frame);
            // Reached only when the decoder did not throw. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const StoreError& error) {
            // The code is the same for all rows, whichever kind of message they expect. An
            // exception of another type is not caught here and fails the test.
            EXPECT_EQ(error.code(), StoreErrorCode::invalidArgument) << c.name;
            if (c.message) {
                EXPECT_EQ(error.message(), QLatin1String(c.message)) << c.name;
            } else {
                EXPECT_TRUE(error.message().startsWith(QLatin1String("Malformed request: ")))
                    << c.name << ": " << error.message().toStdString();
            }
        }
    }

    // An e-mail address that is not text is an invalid e-mail, as the accounts service says of
    // a badly formed one; missing credentials read as empty for the service to refuse.
    try {
        // The password is valid text, so the e-mail is the only reason to refuse the frame. The
        // handler takes AuthError alone; the StoreError that a password of the wrong type causes
        // in the table above would not do here.
        decodeCredentialsRequest(frame({{"email", 42}, {"password", "x"}}));
        ADD_FAILURE() << "a numeric e-mail was accepted";
    } catch (const auth::AuthError& error) {
        EXPECT_EQ(error.code(), QLatin1String(auth::AuthErrorCode::kInvalidEmail));
    }
    // The password reset request reads its e-mail under the same rule, here with a map in place of
    // the text.
    EXPECT_THROW(decodePasswordResetRequest(frame({{"email", QCborMap()}})), auth::AuthError);
    // A missing member is not treated like one of the wrong type: without a password the frame
    // decodes to an empty one, while the password 7 in the table above is refused.
    const CredentialsRequest empty = decodeCredentialsRequest(frame({}));
    EXPECT_TRUE(empty.email.isEmpty());
    EXPECT_TRUE(empty.password.isEmpty());
    // The token follows the same rule: absent reads as empty, an array is refused.
    EXPECT_TRUE(decodeSessionRequest(frame({})).token.isEmpty());
}

} // namespace
} // namespace velmora::remote::wire
