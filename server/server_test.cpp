// The endpoint against bad input, and its start-up checks.

#include "server/server.h"

#include "platform/common/app_error.h"
#include "platform/remote/wire_codec.h"
#include "platform/testing/test_support.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QCborArray>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QWebSocket>

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

namespace wire = remote::wire;
using testing::InProcessServer;
using velmora::testing::runTask;
using velmora::testing::waitUntil;

// A bare WebSocket client that sends whatever it is told and keeps every answer.
class RawClient {
public:
    // Waits up to five seconds for the handshake but does not report a failure itself, so a test
    // that depends on the connection checks isConnected() afterwards. Both lambdas use the socket
    // as their context object, which ends the connections together with the socket.
    explicit RawClient(const QUrl& url) {
        QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived, &m_socket,
                         [this](const QByteArray& bytes) {
                             // A message that does not decode is dropped here. The test then sees
                             // a missing answer once its wait runs out, not a damaged frame.
                             if (auto frame = wire::decodeFrame(bytes, nullptr)) {
                                 m_frames.append(*frame);
                             }
                         });
        // The flag is set once and nothing clears it, so a test can wait for the close after the
        // event has already passed.
        QObject::connect(&m_socket, &QWebSocket::disconnected, &m_socket,
                         [this] { m_closed = true; });
        m_socket.open(url);
        waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool closed() const { return m_closed; }
    QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }

    void sendBytes(const QByteArray& bytes) { m_socket.sendBinaryMessage(bytes); }
    void sendText(const QString& text) { m_socket.sendTextMessage(text); }
    void send(const QCborMap& frame) { sendBytes(wire::encodeFrame(frame)); }

    // The answer to request `id` (or, for -1, the next answer without an id).
    std::optional<QCborMap> answer(qint64 id, int timeoutMs = 5000) {
        // Searches the frames kept so far, again and again until one matches or the time is up.
        // Frames for other requests stay in the list, so answers may arrive in another order than
        // the one they are asked for. A frame without "re" reads as 0 here, which is why the tests
        // number their requests from 1.
        std::optional<QCborMap> found;
        waitUntil(
            [&] {
                for (qsizetype i = 0; i < m_frames.size(); ++i) {
                    if (m_frames[i].value(QStringLiteral("re")).toInteger() == id) {
                        // Taking the frame out means one answer cannot satisfy two checks. The
                        // loop returns at once, so the shifted indexes do not matter.
                        found = m_frames.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    // Keeps three outcomes apart: a refusal gives its code, an answer without an error gives an
    // empty string, because each missing member reads as an empty value, and a wait that ran out
    // gives "<no answer>". Comparing with an expected code therefore fails readably in the last
    // two cases.
    static QString codeOf(const std::optional<QCborMap>& answer) {
        return answer ? answer->value(QStringLiteral("error"))
                            .toMap()
                            .value(QStringLiteral("code"))
                            .toString()
                      : QStringLiteral("<no answer>");
    }

    QList<QCborMap>& frames() { return m_frames; }

private:
    QWebSocket m_socket;
    // Answers received but not yet claimed through answer(), in order of arrival.
    QList<QCborMap> m_frames;
    bool m_closed = false;
};

// Builds the part that requests share. The server repeats the id as "re" in its answer, which is
// what RawClient::answer() looks for; the caller adds the members of the operation.
QCborMap request(const char* op, qint64 id) {
    QCborMap frame;
    frame.insert(QStringLiteral("op"), QString::fromLatin1(op));
    frame.insert(QStringLiteral("id"), id);
    return frame;
}

TEST(ServerBadInput, EveryBadFrameGetsAClearRefusalAndOthersAreStillServed) {
    ServerOptions options;
    // 64 KiB is far below the 200 KiB frame sent later, while the small damaged frames before it
    // stay under the limit and are refused for their content.
    options.maxFrameBytes = 64 * 1024;
    InProcessServer server(options);
    const QString uid = server.createAccount("ana@example.com", "Ana-Pass-1");
    server.seed("users/" + uid, docstore::Map{{"role", "Staff"}, {"restaurantId", "A"}});
    server.seed("users/x", docstore::Map{{"role", "Staff"}});
    // Connected before any bad input is sent and used again at the very end, so it shows that the
    // bad connections did not disturb an existing one.
    auto good = testing::connectClient(server.url(), "ana@example.com", "Ana-Pass-1");

    RawClient raw(server.url());
    ASSERT_TRUE(raw.isConnected());
    // This frame and the next three carry no id the server could repeat, so their answers are
    // looked up with -1. Each answer is taken before the next frame goes out; otherwise the four
    // could not be told apart.
    raw.sendBytes("definitely not CBOR \xff\xff");
    EXPECT_EQ(RawClient::codeOf(raw.answer(-1)), "invalid-argument");
    // Well-formed CBOR, but the outermost value is an array where a frame is a map.
    raw.sendBytes(QCborValue(QCborArray{1, 2}).toCbor());
    EXPECT_EQ(RawClient::codeOf(raw.answer(-1)), "invalid-argument");
    // Sent as a WebSocket text message holding JSON, while the protocol's own frames are binary
    // messages holding CBOR.
    raw.sendText("{\"op\":\"get\"}");
    EXPECT_EQ(RawClient::codeOf(raw.answer(-1)), "invalid-argument");
    QCborMap noId;
    noId.insert(QStringLiteral("op"), QStringLiteral("get"));
    raw.send(noId);
    EXPECT_EQ(RawClient::codeOf(raw.answer(-1)), "invalid-argument");

    // One refusal to provoke: the name is printed on failure, and the code is the exact one the
    // client must receive.
    struct Case {
        const char* name;
        QCborMap frame;
        const char* code;
    };
    QCborMap unknown = request("explode", 1);
    // The document users/x was seeded above, so the refusal comes from the missing sign-in and not
    // from a missing document. The trailing underscore is there because "unsigned" is a keyword.
    QCborMap unsigned_ = request("get", 2);
    unsigned_.insert(QStringLiteral("path"), QStringLiteral("users/x"));
    QCborMap badToken = request("resume", 3);
    badToken.insert(QStringLiteral("token"), QStringLiteral("not-a-session"));
    QCborMap wrongTypes = request("signIn", 4);
    // A number where text belongs. The expected code is invalid-email, the same family of code a
    // sign-in form handles, and not the general invalid-argument.
    wrongTypes.insert(QStringLiteral("email"), 42);
    QCborMap anonymousAccount = request("secondaryCreate", 5);
    anonymousAccount.insert(QStringLiteral("email"), QStringLiteral("mallory@example.com"));
    anonymousAccount.insert(QStringLiteral("password"), QStringLiteral("Mallory-1"));
    const Case cases[] = {
        {"unknown operation", unknown, "invalid-argument"},
        {"a read before signing in", unsigned_, "permission-denied"},
        {"a made-up session token", badToken, "user-token-expired"},
        {"an e-mail that is not text", wrongTypes, "invalid-email"},
        {"an account made by nobody", anonymousAccount, "permission-denied"},
    };
    for (const Case& c : cases) {
        raw.send(c.frame);
        const auto answer = raw.answer(c.frame.value(QStringLiteral("id")).toInteger());
        // The code is compared first, so a missing answer is reported as "<no answer>"; the
        // assertion after it then guards the dereference that follows.
        EXPECT_EQ(RawClient::codeOf(answer), c.code) << c.name;
        ASSERT_TRUE(answer) << c.name;
        // A code alone is not enough: each refusal must also carry a message with some text in it.
        EXPECT_FALSE(answer->value(QStringLiteral("error"))
                         .toMap()
                         .value(QStringLiteral("message"))
                         .toString()
                         .isEmpty())
            << c.name;
    }

    // Damaged documents and queries from a signed-in client.
    QCborMap signIn = request("signIn", 10);
    signIn.insert(QStringLiteral("email"), QStringLiteral("ana@example.com"));
    signIn.insert(QStringLiteral("password"), QStringLiteral("Ana-Pass-1"));
    raw.send(signIn);
    // The following frames need the signed-in state, so the answer is awaited before they are
    // sent. Ten seconds leave room for the password check.
    ASSERT_TRUE(raw.answer(10, 10000));
    QCborValue deep = QCborValue(1);
    // Wraps the number 1 in 200 arrays, one inside the other. Each level adds about one byte, so
    // the frame stays far below the 64 KiB limit and it is the content that must be refused, not
    // the size.
    for (int i = 0; i < 200; ++i) {
        deep = QCborArray{deep};
    }
    QCborMap deepWrite;
    deepWrite.insert(QStringLiteral("k"), 0);
    deepWrite.insert(QStringLiteral("p"), QStringLiteral("things/a"));
    deepWrite.insert(QStringLiteral("data"), QCborMap{{QStringLiteral("v"), deep}});
    QCborMap commit = request("commit", 11);
    commit.insert(QStringLiteral("writes"), QCborArray{deepWrite});
    QCborMap badPath = request("get", 12);
    // The two slashes leave an empty segment in the middle of the path.
    badPath.insert(QStringLiteral("path"), QStringLiteral("users//x"));
    QCborMap badQuery = request("query", 13);
    badQuery.insert(QStringLiteral("query"), QCborMap{{QStringLiteral("cid"), 7}});
    QCborMap badListen = request("listen", 14);
    badListen.insert(QStringLiteral("lid"), 1);
    // A plain string where an encoded listen target belongs.
    badListen.insert(QStringLiteral("target"), QStringLiteral("everything"));
    // All four go over the same signed-in connection, so every refusal after the first also shows
    // that the one before it left the connection usable.
    for (const QCborMap& frame : {commit, badPath, badQuery, badListen}) {
        raw.send(frame);
        EXPECT_EQ(RawClient::codeOf(raw.answer(frame.value(QStringLiteral("id")).toInteger())),
                  "invalid-argument")
            << frame.value(QStringLiteral("op")).toString().toStdString();
    }

    // An oversized frame ends that connection only.
    RawClient big(server.url());
    // 200 KiB is 204800 bytes against a limit of 65536. A separate client sends it because this
    // connection is expected to be closed.
    big.sendBytes(QByteArray(200 * 1024, 'x'));
    // The close arrives as an event, so the close code is read after the wait and not straight
    // after sending.
    EXPECT_TRUE(waitUntil([&] { return big.closed(); }, 5000));
    EXPECT_EQ(big.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);

    // A flood of sign-ins is cut short without a password check for each.
    RawClient flood(server.url());
    // Every attempt names a different account, so a limit counted per account would not stop any
    // of them; what they share is the address they come from.
    constexpr int kAttempts = 80;
    for (int i = 0; i < kAttempts; ++i) {
        QCborMap attempt = request("signIn", 100 + i);
        attempt.insert(QStringLiteral("email"), QStringLiteral("victim%1@example.com").arg(i));
        attempt.insert(QStringLiteral("password"), QStringLiteral("guess-%1").arg(i));
        // All attempts are sent before the first answer is read. Waiting for each answer would
        // spread them out in time and give the allowance a chance to refill.
        flood.send(attempt);
    }
    // The answers are collected by id, 100 to 179, so it does not matter if quick refusals
    // overtake the answers that needed a password check.
    int throttled = 0;
    for (int i = 0; i < kAttempts; ++i) {
        const auto answer = flood.answer(100 + i, 20000);
        ASSERT_TRUE(answer) << i;
        if (RawClient::codeOf(answer) == "too-many-requests") {
            ++throttled;
            // The address is throttled, not any one account.
            EXPECT_EQ(wire::decodeError(answer->value(wire::member::kError)).message,
                      "Too many sign-in attempts from this device. Try again in a minute.");
        }
    }
    // At least 40 of the 80 must be throttled. A lower bound is used because the exact number
    // depends on how much of the allowance refills while the attempts run.
    EXPECT_GE(throttled, kAttempts / 2);

    // Everyone else is still served.
    EXPECT_TRUE(raw.isConnected());
    // Source::server asks for the server's copy, so a document cached on the client could not make
    // this pass.
    EXPECT_TRUE(runTask(good.db().doc("users/" + uid).get(docstore::Source::server)).exists());
}

// Writes and queries a device's own checks would have stopped, sent as they are: each is
// refused with invalid-argument before anything is stored, and the collection stays usable.
TEST(ServerBadInput, OversizedAndMalformedWritesAreRefusedBeforeAnythingIsStored) {
    ServerOptions options;
    // With the access rules off, a refusal has to come from the checks on the write itself; a
    // permission-denied would otherwise hide whether those checks ran.
    options.enforceAccessRules = false;
    InProcessServer server(options);
    server.createAccount("ana@example.com", "Ana-Pass-1");
    server.seed("things/a", docstore::Map{{"n", 1}});
    RawClient raw(server.url());
    QCborMap signIn = request("signIn", 1);
    signIn.insert(QStringLiteral("email"), QStringLiteral("ana@example.com"));
    signIn.insert(QStringLiteral("password"), QStringLiteral("Ana-Pass-1"));
    raw.send(signIn);
    ASSERT_TRUE(raw.answer(1, 10000));

    // A path of n equal segments, built from the list directly so that no text of that length has
    // to be parsed. As a field update it asks for a map nested n levels deep.
    auto segments = [](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) {
            out.append(QStringLiteral("s"));
        }
        return docstore::FieldPath::fromSegments(out);
    };
    // Updates things/a, which is seeded above, so none of these writes can fail merely because its
    // document is missing.
    auto update = [](QList<QPair<docstore::FieldPath, docstore::Value>> fields) {
        docstore::Write w;
        w.kind = docstore::Write::Kind::update;
        w.path = docstore::ResourcePath::parse("things/a");
        w.fieldUpdates = std::move(fields);
        return w;
    };
    // Fields f0 to f19999, each with a short and ordinary path. What is excessive is their number
    // in one write.
    QList<QPair<docstore::FieldPath, docstore::Value>> wide;
    for (int i = 0; i < 20000; ++i) {
        wide.append({docstore::FieldPath::fromSegments({QStringLiteral("f%1").arg(i)}), i});
    }
    docstore::Write reservedId;
    // The kind stays at its default and the content goes into data, not fieldUpdates, because here
    // the document id is under test and not a field.
    reservedId.path = docstore::ResourcePath::parse("things/__a__");
    reservedId.data = {{"n", 1}};
    struct Case {
        const char* name;
        docstore::Write write;
    };
    // Three path lengths are tried; the shortest shows that the bound lies below 70 segments.
    // Counted in seconds from 1970, the timestamp 300000000000 falls near the year 11476. The
    // inner arrays are wrapped in an explicit Value so that the braces build a nested element and
    // cannot be taken for a copy of the inner array.
    const Case cases[] = {
        {"a field path of 100000 segments", update({{segments(100000), 1}})},
        {"a field path of 120 segments", update({{segments(120), 1}})},
        {"a field path of 70 segments", update({{segments(70), 1}})},
        {"20000 field paths", update(wide)},
        {"a reserved field name", update({{docstore::FieldPath::parse("__n__"), 1}})},
        {"a reserved document id", reservedId},
        {"a timestamp after the year 9999",
         update({{docstore::FieldPath::parse("t"), docstore::Timestamp{300000000000, 0}}})},
        {"an array directly inside an array",
         update({{docstore::FieldPath::parse("a"),
                  docstore::Array{docstore::Value(docstore::Array{1})}}})},
        {"an array added to an array",
         update({{docstore::FieldPath::parse("a"), docstore::FieldValue::arrayUnion(docstore::Array{
                                                       docstore::Value(docstore::Array{1})})}})},
    };
    // Incremented before each use and shared by all later requests. The nine cases get 11 to 19,
    // the long id 20, the two dotted names 21 and 22 and the final query 23, so none collides with
    // the sign-in's id 1.
    qint64 id = 10;
    for (const Case& c : cases) {
        QCborMap commit = request("commit", ++id);
        // Encoding the write directly bypasses the client's store, and with it the checks a device
        // makes before sending. One write per commit keeps each refusal tied to its case.
        commit.insert(QStringLiteral("writes"), QCborArray{wire::encodeWrite(c.write)});
        raw.send(commit);
        EXPECT_EQ(RawClient::codeOf(raw.answer(id, 20000)), "invalid-argument") << c.name;
    }
    QCborMap longId = request("commit", ++id);
    // The write in this commit is valid, so the 1000-character id is the one thing to refuse. If
    // the commit were applied all the same, the last check would find n as 2 instead of 1.
    longId.insert(QStringLiteral("cid"), QString(1000, QLatin1Char('x')));
    longId.insert(QStringLiteral("writes"),
                  QCborArray{wire::encodeWrite(update({{docstore::FieldPath::parse("n"), 2}}))});
    raw.send(longId);
    EXPECT_EQ(RawClient::codeOf(raw.answer(id)), "invalid-argument") << "a 1000-character id";
    // Both names mean something special as path segments, so they are refused as collection ids.
    for (const char* collectionId : {".", ".."}) {
        docstore::QuerySpec dots;
        dots.collectionId = QString::fromLatin1(collectionId);
        QCborMap query = request("query", ++id);
        query.insert(QStringLiteral("query"), wire::encodeQuery(dots));
        raw.send(query);
        EXPECT_EQ(RawClient::codeOf(raw.answer(id)), "invalid-argument") << collectionId;
    }

    // Nothing was stored, and the collection still reads.
    docstore::QuerySpec things;
    things.collectionId = QStringLiteral("things");
    QCborMap query = request("query", ++id);
    query.insert(QStringLiteral("query"), wire::encodeQuery(things));
    raw.send(query);
    const auto answer = raw.answer(id);
    ASSERT_TRUE(answer);
    const QList<docstore::StoredDocument> docs =
        wire::decodeDocuments(answer->value(QStringLiteral("docs")));
    // One document with its seeded field proves both halves: an applied update would have changed
    // or added a field of things/a, and the write to the reserved id would have added a second
    // document.
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().fields, (docstore::Map{{"n", 1}}));
}

// Queries and listen targets past the store's bounds, sent as they are: each is refused at
// once, however many filters it holds, and the same connection is served afterwards.
TEST(ServerBadInput, QueriesAndListenTargetsPastTheFilterBoundsAreRefused) {
    ServerOptions options;
    // Without access rules, a refusal can be traced to the bounds on the query and not to missing
    // rights.
    options.enforceAccessRules = false;
    InProcessServer server(options);
    server.createAccount("ana@example.com", "Ana-Pass-1");
    server.seed("things/a", docstore::Map{{"n", 1}});
    RawClient raw(server.url());
    QCborMap signIn = request("signIn", 1);
    signIn.insert(QStringLiteral("email"), QStringLiteral("ana@example.com"));
    signIn.insert(QStringLiteral("password"), QStringLiteral("Ana-Pass-1"));
    raw.send(signIn);
    ASSERT_TRUE(raw.answer(1, 10000));

    auto things = [](QList<docstore::Filter> filters) {
        docstore::QuerySpec spec;
        spec.collectionId = QStringLiteral("things");
        spec.filters = std::move(filters);
        return spec;
    };
    // Each filter is on its own field, f0, f1 and so on, so the list cannot be shortened by
    // merging filters on the same field.
    auto notEquals = [](int n) {
        QList<docstore::Filter> filters;
        for (int i = 0; i < n; ++i) {
            filters.append({docstore::FieldPath::parse(QStringLiteral("f%1").arg(i)),
                            docstore::Op::notEqual, i});
        }
        return filters;
    };
    auto equals = [](int n) {
        QList<docstore::Filter> filters;
        for (int i = 0; i < n; ++i) {
            filters.append(
                {docstore::FieldPath::parse(QStringLiteral("f%1").arg(i)), docstore::Op::equal, i});
        }
        return filters;
    };
    // The values 0 to 10, one more than a not-in may hold. The first ten are used again below as
    // the largest list that is accepted.
    docstore::Array eleven;
    for (int i = 0; i < 11; ++i) {
        eleven.append(i);
    }
    // No filters at all, so the refusal must come from the 20000 sort fields.
    docstore::QuerySpec manyOrders = things({});
    for (int i = 0; i < 20000; ++i) {
        manyOrders.orderBy.append({docstore::FieldPath::parse(QStringLiteral("f%1").arg(i))});
    }
    struct Case {
        const char* name;
        docstore::QuerySpec query;
    };
    // Cases just past a bound stand next to enormous ones. The small ones (2, 101 and 11) pin the
    // bounds down; the large ones show that the refusal arrives within the ordinary wait even when
    // the query is huge.
    const Case cases[] = {
        {"80000 != filters", things(notEquals(80000))},
        {"two != filters", things(notEquals(2))},
        {"101 == filters", things(equals(101))},
        {"not-in over 11 values",
         things({{docstore::FieldPath::parse("n"), docstore::Op::notIn, eleven}})},
        {"20000 orderBy clauses", manyOrders},
    };
    // Every case uses two ids, one for the query and one for the listen, so the five cases take 11
    // to 20.
    qint64 id = 10;
    for (const Case& c : cases) {
        QCborMap query = request("query", ++id);
        query.insert(QStringLiteral("query"), wire::encodeQuery(c.query));
        raw.send(query);
        const auto queried = raw.answer(id);
        EXPECT_EQ(RawClient::codeOf(queried), "invalid-argument") << c.name;
        // The message is read only if an answer came; a missing one has already been reported
        // above. The prefix ties the refusal to the query's content, since invalid-argument alone
        // would also fit a damaged frame.
        if (queried) {
            EXPECT_TRUE(wire::decodeError(queried->value(wire::member::kError))
                            .message.startsWith("Invalid query: "))
                << c.name;
        }
        // The same query is sent again as a listen target, because listening is a second way into
        // the query engine and must apply the same bounds.
        docstore::ListenTarget target;
        target.query = c.query;
        QCborMap listen = request("listen", ++id);
        // The request id doubles as the listener id, which gives each case a listener of its own.
        listen.insert(QStringLiteral("lid"), id);
        listen.insert(QStringLiteral("target"), wire::encodeTarget(target));
        raw.send(listen);
        EXPECT_EQ(RawClient::codeOf(raw.answer(id)), "invalid-argument") << c.name;
    }

    // At the bounds a query runs.
    QList<docstore::Filter> bounded = equals(99);
    // 99 equality filters and one not-in make exactly 100 filters, and the not-in holds exactly
    // ten values, 0 to 9. Together with the refused cases of 101 filters and 11 values, this fixes
    // both bounds from either side.
    bounded.append({docstore::FieldPath::parse("n"), docstore::Op::notIn,
                    docstore::Array(eleven.begin(), eleven.begin() + 10)});
    QCborMap query = request("query", ++id);
    query.insert(QStringLiteral("query"), wire::encodeQuery(things(bounded)));
    raw.send(query);
    const auto answer = raw.answer(id);
    ASSERT_TRUE(answer);
    // Being accepted is the whole point here: things/a has no field f0, so the documents in the
    // answer are not looked at.
    EXPECT_FALSE(answer->contains(wire::member::kError));
}

// One connection holds a bounded number of listeners; the others' are their own, and a closed
// connection's listeners are gone from the server.
TEST(ServerListeners, AConnectionHoldsAtMostItsShareOfListeners) {
    ServerOptions options;
    options.enforceAccessRules = false;
    options.maxListenersPerConnection = 40;
    InProcessServer server(options);
    server.createAccount("ana@example.com", "Ana-Pass-1");
    // Both connections sign in with request id 1. That is no conflict, because each RawClient
    // keeps its own answers.
    auto signedIn = [&](RawClient& raw) {
        QCborMap signIn = request("signIn", 1);
        signIn.insert(QStringLiteral("email"), QStringLiteral("ana@example.com"));
        signIn.insert(QStringLiteral("password"), QStringLiteral("Ana-Pass-1"));
        raw.send(signIn);
        return raw.answer(1, 10000).has_value();
    };
    qint64 id = 10;
    // Listens to the single document things/t<lid>, which need not exist. The lid names the
    // listener on its connection and is reused on purpose below, while the request id is new for
    // each call.
    auto listen = [&](RawClient& raw, qint64 lid) {
        docstore::ListenTarget target;
        target.kind = docstore::ListenTarget::Kind::document;
        target.documentPath = docstore::ResourcePath::parse(QStringLiteral("things/t%1").arg(lid));
        QCborMap frame = request("listen", ++id);
        frame.insert(QStringLiteral("lid"), lid);
        frame.insert(QStringLiteral("target"), wire::encodeTarget(target));
        raw.send(frame);
        const auto answer = raw.answer(id);
        return answer && answer->contains(wire::member::kError) ? RawClient::codeOf(answer)
                                                                : QStringLiteral("ok");
    };
    // Held by pointer so that the connection can be dropped in the middle of the test.
    auto greedy = std::make_unique<RawClient>(server.url());
    ASSERT_TRUE(signedIn(*greedy));
    for (qint64 lid = 1; lid <= 40; ++lid) {
        ASSERT_EQ(listen(*greedy, lid), "ok") << lid;
    }
    EXPECT_EQ(listen(*greedy, 41), "resource-exhausted");
    // Listener 7 is already held, so this replaces it and the count stays at 40. A limit that
    // simply counted requests would refuse it.
    EXPECT_EQ(listen(*greedy, 7), "ok") << "a listener replaced under its own id";
    QCborMap unlisten = request("unlisten", ++id);
    unlisten.insert(QStringLiteral("lid"), 3);
    greedy->send(unlisten);
    // Waiting for the answer makes sure that the place is free, 39 of 40, before listener 41 asks
    // for it again.
    ASSERT_TRUE(greedy->answer(id));
    EXPECT_EQ(listen(*greedy, 41), "ok") << "room again once one stops";

    RawClient other(server.url());
    ASSERT_TRUE(signedIn(other));
    EXPECT_EQ(listen(other, 1), "ok");
    // The 40 of the first connection plus one of the second. Both use the listener id 1, so
    // listeners are kept apart by connection as well as by id.
    EXPECT_EQ(server.server().host().listenerCount(), 41u);
    greedy.reset();
    // The server learns of the closed connection some time after reset(), so the count is polled
    // until the second connection's single listener is left.
    EXPECT_TRUE(waitUntil([&] { return server.server().host().listenerCount() == 1; }, 5000));
    EXPECT_EQ(listen(other, 2), "ok");
}

TEST(ServerStart, RefusesPlainConnectionsOffLoopbackAndBadTlsFiles) {
    QTemporaryDir dir;
    ServerOptions open;
    open.databasePath = dir.filePath("a.db");
    // Every IPv4 interface, with no certificate given. The database path is valid, so the address
    // without TLS is the reason for the refusal.
    open.address = QHostAddress(QHostAddress::AnyIPv4);
    Server plain(open);
    EXPECT_THROW(plain.start(), AppError);

    ServerOptions halfTls = open;
    // Back on loopback, where a plain connection would be allowed, so the refusal must come from
    // the TLS options: a certificate path to a file that does not exist, and no key.
    halfTls.address = QHostAddress(QHostAddress::LocalHost);
    halfTls.certificatePath = dir.filePath("missing.pem");
    Server half(halfTls);
    EXPECT_THROW(half.start(), AppError);

    ServerOptions noDatabase;
    Server none(noDatabase);
    EXPECT_THROW(none.start(), AppError);

    ServerOptions trusted = open;
    // The same open address that was refused at the top of the test; this one option makes the
    // difference.
    trusted.allowInsecure = true;
    Server insecure(trusted);
    EXPECT_NO_THROW(insecure.start());
    EXPECT_NE(insecure.port(), 0);
}

TEST(ServerTls, ServesWssWithTheGivenCertificate) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        GTEST_SKIP() << "openssl is not installed";
    }
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    QProcess make;
    // A self-signed certificate, valid for a day, with its key left unencrypted by -nodes. The
    // subjectAltName holds the IP address the clients connect to, which the TLS check compares
    // with the certificate.
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                         "-out", cert});
    // The exit code is read only after the process has finished, thanks to the short circuit.
    ASSERT_TRUE(make.waitForFinished(30000) && make.exitCode() == 0);

    ServerOptions options;
    options.certificatePath = cert;
    options.keyPath = key;
    InProcessServer server(options);
    EXPECT_EQ(server.url().scheme(), "wss");
    const QString uid = server.createAccount("ana@example.com", "Ana-Pass-1");
    server.seed("users/" + uid, docstore::Map{{"role", "Staff"}, {"restaurantId", "A"}});

    remote::RemoteConnectionOptions clientOptions;
    clientOptions.url = server.url();
    // The certificate is self-signed, so it serves as its own authority on the client's side.
    clientOptions.caCertificatesPath = cert;
    auto connection = std::make_shared<remote::RemoteConnection>(clientOptions);
    remote::RemoteAuth auth(connection, nullptr);
    auto store = std::make_shared<remote::RemoteStore>(connection);
    runTask(auth.signInWithEmailAndPassword("ana@example.com", "Ana-Pass-1"));
    // The store shares the connection that auth signed in on, so this read travels over TLS as the
    // signed-in user.
    EXPECT_TRUE(runTask(docstore::Firestore(store).doc("users/" + uid).get()).exists());

    // A client that does not trust the certificate never gets through.
    remote::RemoteConnectionOptions untrusting;
    // The same address and, below, the correct password; what is missing compared with the first
    // client is the certificate authority. The failure therefore comes from the TLS check and not
    // from the credentials.
    untrusting.url = server.url();
    auto stranger = std::make_shared<remote::RemoteConnection>(untrusting);
    remote::RemoteAuth strangerAuth(stranger, nullptr);
    EXPECT_THROW(runTask(strangerAuth.signInWithEmailAndPassword("ana@example.com", "Ana-Pass-1")),
                 auth::AuthError);
}

// Keys as operators have them: Ed25519 and encrypted keys serve (the passphrase from the
// options, a file or the environment); every other form is refused saying what it is.
TEST(ServerTls, TakesEd25519AndEncryptedKeysAndNamesWhatItCannotUse) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        GTEST_SKIP() << "openssl is not installed";
    }
    QTemporaryDir dir;
    auto run = [&](const QStringList& arguments) {
        QProcess p;
        p.start(openssl, arguments);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    // Leaves a matching pair <name>.key and <name>.pem in the temporary directory.
    auto certificate = [&](const QString& algorithm, const QString& name) {
        return run({"req", "-x509", "-newkey", algorithm, "-nodes", "-days", "1", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                    dir.filePath(name + ".key"), "-out", dir.filePath(name + ".pem")});
    };
    ASSERT_TRUE(certificate("ed25519", "ed25519"));
    ASSERT_TRUE(certificate("rsa:2048", "rsa"));
    ASSERT_TRUE(certificate("ed448", "ed448"));
    const QString passphrase = QStringLiteral("Key-Passphrase-7");
    // The RSA key is rewritten in several forms here and below: encrypted PKCS#8, encrypted
    // traditional and binary DER. It remains the same key, so each form still belongs to rsa.pem
    // and a refusal can only concern the form or the passphrase.
    ASSERT_TRUE(run({"pkey", "-in", dir.filePath("rsa.key"), "-aes256", "-passout",
                     "pass:" + passphrase, "-out", dir.filePath("rsa-pkcs8.key")}));
    ASSERT_TRUE(run({"rsa", "-in", dir.filePath("rsa.key"), "-aes256", "-traditional", "-passout",
                     "pass:" + passphrase, "-out", dir.filePath("rsa-traditional.key")}));
    ASSERT_TRUE(run({"pkey", "-in", dir.filePath("ed25519.key"), "-aes256", "-passout",
                     "pass:" + passphrase, "-out", dir.filePath("ed25519-encrypted.key")}));
    ASSERT_TRUE(run({"pkey", "-in", dir.filePath("rsa.key"), "-outform", "DER", "-out",
                     dir.filePath("rsa.der")}));

    struct Case {
        const char* name;
        const char* certificate;
        const char* key;
        QString passphrase;
        const char* refusal; // nullptr: it serves
    };
    // The expected refusals are fragments, as the message may name the file around them. An empty
    // passphrase stands for none given.
    const Case cases[] = {
        {"an Ed25519 key", "ed25519.pem", "ed25519.key", {}, nullptr},
        {"an encrypted PKCS#8 RSA key", "rsa.pem", "rsa-pkcs8.key", passphrase, nullptr},
        {"an encrypted traditional RSA key", "rsa.pem", "rsa-traditional.key", passphrase, nullptr},
        {"an encrypted Ed25519 key", "ed25519.pem", "ed25519-encrypted.key", passphrase, nullptr},
        {"an encrypted key without its passphrase",
         "rsa.pem",
         "rsa-pkcs8.key",
         {},
         "is encrypted: give its passphrase in a file (--key-passphrase-file) or in "
         "VELMORA_TLS_KEY_PASSPHRASE."},
        {"a wrong passphrase", "rsa.pem", "rsa-pkcs8.key", "wrong",
         "The passphrase does not decrypt the TLS key"},
        {"an Ed448 key",
         "ed448.pem",
         "ed448.key",
         {},
         "is a ED448 key, which is not supported: use an RSA, EC or Ed25519 key."},
        {"a DER key", "rsa.pem", "rsa.der", {}, "is not PEM"},
        {"a certificate given as the key",
         "rsa.pem",
         "rsa.pem",
         {},
         "holds no private key (only CERTIFICATE)"},
        {"an Ed25519 key of another certificate",
         "rsa.pem",
         "ed25519.key",
         {},
         "does not belong to the certificate"},
    };
    // Each server is destroyed at the end of its round, before the next one opens the same
    // database file.
    for (const Case& c : cases) {
        ServerOptions options;
        options.databasePath = dir.filePath("a.db");
        options.certificatePath = dir.filePath(c.certificate);
        options.keyPath = dir.filePath(c.key);
        options.keyPassphrase = c.passphrase.toUtf8();
        Server server(options);
        // Both directions are checked: a start that succeeds must have no refusal listed, and one
        // that throws must have one, whose text the message contains. An exception of another type
        // is not caught and fails the test.
        try {
            server.start();
            EXPECT_EQ(c.refusal, nullptr) << c.name << " was taken";
        } catch (const AppError& error) {
            ASSERT_NE(c.refusal, nullptr) << c.name << ": " << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.refusal)))
                << c.name << ": " << error.message().toStdString();
        }
    }

    // A device signs in over the Ed25519 certificate.
    ServerOptions ed25519;
    // The loop above shows that the server starts with this key; this part shows that a client can
    // complete a handshake and read a document with it.
    ed25519.certificatePath = dir.filePath("ed25519.pem");
    ed25519.keyPath = dir.filePath("ed25519.key");
    InProcessServer server(ed25519);
    const QString uid = server.createAccount("ana@example.com", "Ana-Pass-1");
    server.seed("users/" + uid, docstore::Map{{"role", "Staff"}, {"restaurantId", "A"}});
    remote::RemoteConnectionOptions clientOptions;
    clientOptions.url = server.url();
    clientOptions.caCertificatesPath = ed25519.certificatePath;
    auto connection = std::make_shared<remote::RemoteConnection>(clientOptions);
    remote::RemoteAuth auth(connection, nullptr);
    auto store = std::make_shared<remote::RemoteStore>(connection);
    runTask(auth.signInWithEmailAndPassword("ana@example.com", "Ana-Pass-1"));
    EXPECT_TRUE(runTask(docstore::Firestore(store).doc("users/" + uid).get()).exists());

    // The program takes the passphrase from a file or from the environment.
    QFile file(dir.filePath("passphrase"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line break at the end is not part of the passphrase. The program has to drop it, or the
    // key would not decrypt.
    file.write(passphrase.toUtf8() + "\n");
    file.close();
    // Port 0 lets the system pick a free port. Both starts use the same database file, which is
    // why the first process is ended before the second begins.
    const QStringList common = {
        "--db",   dir.filePath("b.db"),    "--port", "0",
        "--cert", dir.filePath("rsa.pem"), "--key",  dir.filePath("rsa-pkcs8.key")};
    struct Start {
        const char* name;
        QStringList extra;
        QString environment;
    };
    const Start starts[] = {
        {"a passphrase file", {"--key-passphrase-file", file.fileName()}, {}},
        {"the environment", {}, passphrase},
    };
    for (const Start& start : starts) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removes a value inherited from the surrounding shell, so the case with the file cannot
        // succeed through the environment by accident.
        environment.remove("VELMORA_TLS_KEY_PASSPHRASE");
        if (!start.environment.isEmpty()) {
            environment.insert("VELMORA_TLS_KEY_PASSPHRASE", start.environment);
        }
        process.setProcessEnvironment(environment);
        process.start(testing::ServerProcess::programPath(), common + start.extra);
        ASSERT_TRUE(process.waitForStarted(10000)) << start.name;
        // Ends on the first line of output or when the process exits, so a refused start does not
        // use up the whole 20 seconds. In that case the line is empty and the check below prints
        // the standard error output.
        EXPECT_TRUE(waitUntil(
            [&] { return process.state() != QProcess::Running || process.canReadLine(); }, 20000));
        const QString line = QString::fromUtf8(process.readLine());
        EXPECT_TRUE(line.contains("listening on wss://"))
            << start.name << ": " << line.toStdString()
            << process.readAllStandardError().toStdString();
        process.terminate();
        process.waitForFinished(10000);
    }
}

// A device that stops reading (here: a stopped process) is dropped once the frames waiting
// for it pass the limit, rather than held in the server's memory; the writer never waits for
// it, and once it runs again it reconnects and catches up.
TEST(ServerSlowClient, ADeviceThatCannotKeepUpIsResetAndCatchesUpLater) {
    ServerOptions options;
    // 256 KiB is passed by the seventh order of 40 KiB. The system's socket buffers take up data
    // before the server's own queue grows, so the test writes far more: 300 orders, about 11.7
    // MiB.
    options.maxQueuedBytes = 256 * 1024;
    InProcessServer server(options);
    const QString uid = server.createAccount("ana@example.com", "Ana-Pass-1");
    server.seed("users/" + uid, docstore::Map{{"role", "Staff"}, {"restaurantId", "A"}});
    auto writer = testing::connectClient(server.url(), "ana@example.com", "Ana-Pass-1");

    // The reader is a process of its own because SIGSTOP halts a whole process; a client inside
    // this one would stop the server with it.
    testing::PeerProcess reader(server.url(), "ana@example.com", "Ana-Pass-1",
                                {"listen", "restaurants/A/tables"});
    // The first, empty snapshot shows that the listener is in place, so the process is not stopped
    // before the server has anything to send it.
    ASSERT_TRUE(reader.waitForLine([](const QString& l) { return l == "snapshot 0"; }, 20000));
    const qint64 pid = reader.processId();
    // kill() treats 0 and negative numbers as groups of processes, so a missing process id would
    // stop the test itself.
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGSTOP);

    constexpr int kOrders = 300;
    const QString bulk(40 * 1024, QLatin1Char('x'));
    const int before = server.server().connectionCount();
    for (int i = 0; i < kOrders; ++i) {
        const docstore::Map order{{"name", QStringLiteral("Table %1").arg(i)}, {"notes", bulk}};
        // Each write is awaited before the next, so a server that held back the writer for the
        // stopped reader would get stuck here.
        runTask(writer.db().doc(QStringLiteral("restaurants/A/tables/t%1").arg(i)).set(order));
    }
    // Only the number of connections is compared: the stopped process cannot tell that it was
    // dropped until it runs again.
    EXPECT_TRUE(waitUntil([&] { return server.server().connectionCount() < before; }, 10000));

    ::kill(static_cast<pid_t>(pid), SIGCONT);
    // The count in the snapshot has to reach all 300 orders, including those written while the
    // reader was stopped or disconnected. Earlier snapshots with fewer are passed over.
    EXPECT_TRUE(reader.waitForLine(
        [](const QString& l) { return l == QStringLiteral("snapshot %1").arg(kOrders); }, 30000))
        << reader.lines().join('\n').toStdString();
}

// The TCP_NODELAY option of every socket of this process that the server accepted on `port`.
QList<int> noDelayOfAcceptedSockets(quint16 port) {
    // Linux lists a process's open descriptors under /proc/self/fd, with each entry named by its
    // number. This reaches the accepted sockets without the server having to expose them.
    QList<int> values;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files)) {
        const int fd = name.toInt();
        struct stat info {};
        // A listed descriptor may be closed by now, such as the one that was used to read the
        // directory; fstat then fails and the entry is skipped.
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // Three kinds of socket must be left out. The listening socket has no peer, so getpeername
        // fails on it. The clients' ends live in this process too, but they have the server's port
        // as their peer port and not as their local one. Sockets other than IPv4 are skipped
        // before the address is read as sockaddr_in.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
            local.ss_family != AF_INET ||
            ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port) != port) {
            continue;
        }
        int value = -1;
        socklen_t length = sizeof value;
        getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length);
        values.append(value);
    }
    return values;
}

// Frames to a device go out at once: without TCP_NODELAY on the accepted socket, a frame of
// 32-65 KB waits for the device's delayed acknowledgement (about 40 ms) every time.
TEST(ServerSockets, AcceptedConnectionsSendWithoutNagleDelay) {
    InProcessServer server;
    RawClient first(server.url());
    RawClient second(server.url());
    ASSERT_TRUE(first.isConnected() && second.isConnected());
    // A client can see its connection as open before the server has counted it, so the server's
    // side is awaited as well.
    ASSERT_TRUE(waitUntil([&] { return server.server().connectionCount() == 2; }, 5000));
    const QList<int> values = noDelayOfAcceptedSockets(server.server().port());
    // The exact count matters: with an empty list the loop below would check nothing and still
    // pass.
    ASSERT_EQ(values.size(), 2);
    for (int value : values) {
        EXPECT_NE(value, 0);
    }
}

// A server destroyed while a password is being checked on the thread pool: the check finishes
// later and must not touch the server (or its connections) any more.
TEST(ServerLifetime, AServerDestroyedDuringAPasswordCheckIsLeftAlone) {
    auto server = std::make_unique<InProcessServer>();
    server->createAccount("ana@example.com", "Ana-Pass-1");
    RawClient raw(server->url());
    ASSERT_TRUE(raw.isConnected());
    // Four sign-ins are sent without waiting for any answer, so that some check is likely to be
    // still running when the server goes away.
    for (int i = 0; i < 4; ++i) {
        QCborMap signIn = request("signIn", 1 + i);
        signIn.insert(QStringLiteral("email"), QStringLiteral("ana@example.com"));
        signIn.insert(QStringLiteral("password"), QStringLiteral("Ana-Pass-1"));
        raw.send(signIn);
    }
    // Under valgrind the checks can run through before this thread is scheduled again; then there
    // is no check left to outlive the server and nothing to show.
    if (!waitUntil([&] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }, 20000)) {
        GTEST_SKIP() << "The password checks ended before the server could be destroyed.";
    }
    // Destroys the server while at least one pool thread was just seen at work.
    server.reset();
    // First the checks run to their end without the server, then the event loop runs for a moment,
    // so that results handed back to this thread are delivered too. A result that still reached
    // for the server would do so in one of these two steps.
    QThreadPool::globalInstance()->waitForDone(10000);
    velmora::testing::spinFor(200);
    // The client either received nothing or saw its connection close; both fit a server that went
    // away before answering.
    EXPECT_TRUE(raw.frames().isEmpty() || raw.closed());
}

// Wrong passwords for one account from an address do not hold back the correct sign-ins of the
// address's other devices; once the address is out of attempts it is told so as an address.
TEST(ServerSignInBudget, CorrectSignInsOfAnotherAccountAreNotHeldBack) {
    ServerOptions options;
    // Three attempts, refilled at 0.001 per second, which is one in 1000 seconds. Nothing comes
    // back during the test, so the attempts can be counted exactly.
    options.credentialBurst = 3;
    options.credentialsPerSecond = 0.001;
    InProcessServer server(options);
    server.createAccount("ana@example.com", "Ana-Pass-1");
    server.createAccount("ben@example.com", "Ben-Pass-1");
    RawClient raw(server.url());
    ASSERT_TRUE(raw.isConnected());
    qint64 id = 1;
    auto signIn = [&](const char* email, const char* password) {
        QCborMap frame = request("signIn", id);
        frame.insert(QStringLiteral("email"), QString::fromLatin1(email));
        frame.insert(QStringLiteral("password"), QString::fromLatin1(password));
        raw.send(frame);
        // Waits for each answer before the next sign-in is sent, so the allowance has settled
        // between attempts. The id moves on after it was used for the lookup.
        return raw.answer(id++, 10000);
    };
    EXPECT_EQ(RawClient::codeOf(signIn("ana@example.com", "wrong-1")), "invalid-credential");
    EXPECT_EQ(RawClient::codeOf(signIn("ana@example.com", "wrong-2")), "invalid-credential");
    // Two of the three attempts are spent by now. Five correct sign-ins pass with just one left,
    // so a correct sign-in must not use up the allowance.
    for (int i = 0; i < 5; ++i) {
        const auto answer = signIn("ben@example.com", "Ben-Pass-1");
        ASSERT_TRUE(answer) << i;
        EXPECT_FALSE(answer->contains(QStringLiteral("error")))
            << i << " " << RawClient::codeOf(answer).toStdString();
    }
    // Takes the third and last attempt. It is still answered as a wrong password, which shows that
    // the five sign-ins before it cost nothing.
    EXPECT_EQ(RawClient::codeOf(signIn("ana@example.com", "wrong-3")), "invalid-credential");
    const auto refused = signIn("ben@example.com", "Ben-Pass-1");
    // The password is right and the account has had no failures; the refusal is due to the address
    // having no attempts left.
    EXPECT_EQ(RawClient::codeOf(refused), "too-many-requests");
    ASSERT_TRUE(refused);
    EXPECT_EQ(wire::decodeError(refused->value(wire::member::kError)).message,
              "Too many sign-in attempts from this device. Try again in a minute.");
}

// A key that is not the certificate's would fail every handshake: refused at start-up.
TEST(ServerTls, RefusesAKeyThatDoesNotBelongToTheCertificate) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        GTEST_SKIP() << "openssl is not installed";
    }
    QTemporaryDir dir;
    auto run = [&](const QStringList& arguments) {
        QProcess p;
        p.start(openssl, arguments);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                     "/CN=127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                     dir.filePath("cert.pem")}));
    // A valid RSA key of the same size, so nothing but the pairing with the certificate is wrong.
    ASSERT_TRUE(run({"genrsa", "-out", dir.filePath("other.pem"), "2048"}));
    ServerOptions options;
    options.databasePath = dir.filePath("a.db");
    options.certificatePath = dir.filePath("cert.pem");
    options.keyPath = dir.filePath("other.pem");
    Server mismatched(options);
    try {
        mismatched.start();
        ADD_FAILURE() << "a key of another certificate was accepted";
    } catch (const AppError& error) {
        // The text is checked as well, because a missing file or an unreadable key would also
        // raise an AppError.
        EXPECT_TRUE(error.message().contains("does not belong to the certificate"))
            << error.message().toStdString();
    }
    // The counterpart: the same options with the certificate's own key start normally, so the
    // refusal above was caused by the key alone.
    options.keyPath = dir.filePath("key.pem");
    Server matching(options);
    EXPECT_NO_THROW(matching.start());
}

} // namespace
} // namespace velmora::server
