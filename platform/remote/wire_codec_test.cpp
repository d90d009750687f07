/*
 * Exercises the codec in two directions: hand-built CBOR with bad kinds and operators must be
 * refused, and frames made by the encoders must come back with the same content after passing
 * through encodeFrame() and decodeFrame(). Going through bytes matters, since a map handed
 * straight from encoder to decoder would not test the serialised form. The tests share no state,
 * so they can run in any order.
 */
#include "platform/remote/wire_codec.h"

#include <QCborArray>
#include <QCborMap>

#include <gtest/gtest.h>

namespace velmora::remote::wire {
namespace {

using docstore::StoreError;
using docstore::StoreErrorCode;

// Spells the tagged form by hand as [kind, operand, empty list], because a kind outside the enum
// has to reach decodeValue() as a plain integer.
QCborValue transform(qint64 kind, const QCborValue& operand) {
    return QCborValue(QCborTag(40101), QCborArray{kind, operand, QCborArray{}});
}

TEST(WireCodec, EveryEnumReadFromAFrameIsCheckedForItsRange) {
    // An increment spelled with a kind outside the known range (2^32 + 1 would wrap to 1).
    for (qint64 kind : {qint64(-1), qint64(5), (qint64(1) << 32) + 1}) {
        // Caught by hand instead of with EXPECT_THROW, because the error's code is checked as well
        // as its type.
        try {
            decodeValue(transform(kind, 1));
            ADD_FAILURE() << "transform kind " << kind << " was accepted";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.code(), StoreErrorCode::invalidArgument) << kind;
        }
    }
    // The same shape with a known kind is accepted, which shows that the refusals above come from
    // the kind and not from the tag or the list.
    EXPECT_TRUE(decodeValue(transform(1, 2)).isTransform());

    QCborMap write;
    write.insert(QStringLiteral("p"), QStringLiteral("things/a"));
    // insert() replaces the value under an existing key, so each pass changes just the kind. 2^32
    // cut to 32 bits would become 0, hence the range has to be checked on the 64-bit number.
    for (qint64 kind : {qint64(-1), qint64(99), (qint64(1) << 32)}) {
        write.insert(QStringLiteral("k"), kind);
        EXPECT_THROW(decodeWrite(write), StoreError) << kind;
    }
    QCborMap query;
    query.insert(QStringLiteral("parent"), QString());
    query.insert(QStringLiteral("cid"), QStringLiteral("things"));
    // A filter is [path segments, operator, operand]. The operator is text, so the bad case here
    // is an unknown spelling instead of a number out of range.
    query.insert(QStringLiteral("where"),
                 QCborArray{QCborArray{QCborArray{QStringLiteral("a")}, QStringLiteral("~="), 1}});
    EXPECT_THROW(decodeQuery(query), StoreError);
}

TEST(WireCodec, RequestsEventsAndErrorsRoundTrip) {
    QCborMap frame = request(op::kGet, 7);
    frame.insert(member::kPath, QStringLiteral("users/u1"));
    const auto decoded = decodeFrame(encodeFrame(frame), nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(text(*decoded, member::kOp), QLatin1String(op::kGet));
    EXPECT_EQ(integer(*decoded, member::kId, -1), 7);
    // The frame has no sequence, so the caller's default comes back; -1 cannot be mistaken for the
    // built-in default of 0.
    EXPECT_EQ(integer(*decoded, member::kSequence, -1), -1);
    EXPECT_EQ(text(event(ev::kReset), member::kEvent), QLatin1String(ev::kReset));

    const ErrorInfo error = decodeError(encodeError("auth", "user-disabled", "Disabled."));
    EXPECT_TRUE(error.isAuth());
    EXPECT_EQ(error.code, "user-disabled");
    EXPECT_EQ(error.message, "Disabled.");
    // An error member that is no map at all is tolerated: it decodes without throwing and does not
    // count as an auth error.
    EXPECT_FALSE(decodeError(QCborValue(3)).isAuth());
}

TEST(WireCodec, TheCommitEventRoundTripsAndEncodesEachDocumentThroughTheGivenEncoder) {
    docstore::StoredDocument doc;
    doc.path = docstore::ResourcePath::parse("restaurants/A/tables/t1");
    doc.fields = docstore::Map{{"n", 1}};
    doc.version = 3;
    CommitEvent event;
    event.sequence = 42;
    event.time = docstore::Timestamp{1700000000, 5000};
    event.acknowledges = 9;
    event.snapshots = {
        ListenerSnapshot{1, {ViewChange{doc.path, true, doc, false}}},
        ListenerSnapshot{2,
                         {ViewChange{doc.path, true, doc, false},
                          ViewChange{docstore::ResourcePath::parse("restaurants/A/tables/t2"),
                                     false, std::nullopt, true}}},
    };
    int encodings = 0;
    const QCborMap frame = encodeCommitEvent(event, [&](const docstore::StoredDocument& d) {
        ++encodings;
        return encodeDocument(d);
    });
    // Three changes are listed but the one for t2 carries no document, so the encoder runs twice,
    // both times for t1. Reusing an earlier encoding is therefore up to the function passed in.
    EXPECT_EQ(encodings, 2) << "the encoder is asked for every document sent";
    EXPECT_EQ(text(frame, member::kEvent), QLatin1String(ev::kCommit));
    const CommitEvent back = decodeCommitEvent(*decodeFrame(encodeFrame(frame), nullptr));
    EXPECT_EQ(back.sequence, 42);
    EXPECT_EQ(back.time.seconds, 1700000000);
    EXPECT_EQ(back.acknowledges, 9);
    ASSERT_EQ(back.snapshots.size(), 2);
    EXPECT_EQ(back.snapshots[1].listenerId, 2);
    ASSERT_EQ(back.snapshots[1].changes.size(), 2);
    ASSERT_TRUE(back.snapshots[1].changes[0].document);
    EXPECT_EQ(back.snapshots[1].changes[0].document->fields, doc.fields);
    EXPECT_EQ(back.snapshots[1].changes[0].document->version, 3);
    EXPECT_TRUE(back.snapshots[1].changes[1].gone);
    EXPECT_FALSE(back.snapshots[1].changes[1].inView);
    // An event without "ack" decodes to an empty optional, not to request id 0. The wire:: prefix
    // is needed because the local variable hides the function of the same name.
    EXPECT_FALSE(decodeCommitEvent(wire::event(ev::kCommit)).acknowledges);
}

} // namespace
} // namespace velmora::remote::wire
