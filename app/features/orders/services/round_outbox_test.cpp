/*
 * Drives an outbox of order rounds through simulated restarts. Rounds are added under a user id,
 * held in a file on disk, and written to the order's lines once a store takes them. Every outbox
 * in a test works on the same temporary file, so dropping one and building another stands for a
 * restart of the application. What reached the order is read back from its stored lines, and what
 * still waits is read from the outbox's entries.
 */
#include "app/features/orders/services/round_outbox.h"

#include "app/features/orders/testing/tables_test_fixture.h"
#include "platform/docstore/store_error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

class RoundOutboxTest : public testing::TablesTestFixture {
protected:
    // With reachable set to false the store provider throws unavailable whenever it is called,
    // which leaves a round waiting instead of marking it refused.
    std::unique_ptr<RoundOutbox> outbox(bool reachable = true) const {
        const QString file = m_file;
        RoundOutbox::StoreProvider store;
        if (reachable) {
            store = [db = tables().store()] { return db; };
        } else {
            store = []() -> std::shared_ptr<docstore::Store> {
                throw docstore::StoreError(docstore::StoreErrorCode::unavailable,
                                           QStringLiteral("The server cannot be reached."));
            };
        }
        return std::make_unique<RoundOutbox>([file] { return file; }, store);
    }
    OpenOrderWrites::SentRound round(const QString& orderId, const QString& item) const {
        return OpenOrderWrites::makeRound(tablePath(orderId), "Table 1", {},
                                          {OrderLine(line(item, 0))}, docstore::Timestamp{7, 0});
    }
    QStringList storedNames(const QString& id) {
        QStringList names;
        for (const Map& l : lines(id)) {
            names.append(l.value("name").toString());
        }
        return names;
    }

    // Must stay declared before m_file, whose initializer asks it for a path. The directory is
    // removed with the fixture, so no test sees rounds left by another.
    QTemporaryDir m_dir;
    QString m_file = m_dir.filePath(QStringLiteral("device.ini.rounds"));
};

TEST_F(RoundOutboxTest, ARoundWaitsInTheFileUntilTheStoreTakesItAfterARestart) {
    putOrder("t1", {{"name", "Table 1"}});
    {
        // The server cannot be reached: both rounds wait, kept on disk in send order.
        auto away = outbox(false);
        away->add(round("t1", "Dal"), "u1");
        away->add(round("t1", "Tea"), "u1");
        ASSERT_EQ(away->forOrder(tablePath("t1")).size(), 2);
        EXPECT_FALSE(away->entries().first().refused);
        EXPECT_TRUE(QFile::exists(m_file));
    } // the application ends
    EXPECT_TRUE(lines("t1").isEmpty());

    // The next run shows them before anything is sent, and sends only the signed-in user's.
    auto next = outbox();
    // Both rounds were added for u1, so resuming as another user sends neither and keeps both.
    next->resume("someone else");
    EXPECT_EQ(next->entries().size(), 2);
    EXPECT_TRUE(lines("t1").isEmpty());
    next->resume("u1");
    EXPECT_EQ(storedNames("t1"), (QStringList{"Dal", "Tea"}));
    EXPECT_TRUE(next->isEmpty());
    EXPECT_FALSE(QFile::exists(m_file));

    // A third run has nothing left to send.
    auto third = outbox();
    third->resume("u1");
    EXPECT_EQ(storedNames("t1"), (QStringList{"Dal", "Tea"}));
}

TEST_F(RoundOutboxTest, ARefusedRoundKeepsTheReasonUntilRetriedOrDiscarded) {
    auto box = outbox();
    QStringList refused;
    QObject::connect(box.get(), &RoundOutbox::refused,
                     [&](const QString& id) { refused.append(id); });
    const OpenOrderWrites::SentRound first = round("t1", "Dal");
    // The store answers here but holds no order t1, so the round is refused and signalled by its
    // id, unlike a round that merely waits for the server.
    box->add(first, "u1"); // the order is not there (yet)
    box->add(round("t1", "Tea"), "u1");
    ASSERT_EQ(refused.size(), 2);
    const std::optional<RoundOutbox::Entry> kept = box->find(first.id);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->refused);
    EXPECT_FALSE(kept->error.isEmpty());

    // Kept across a restart with its reason, and not sent again by itself.
    putOrder("t1", {{"name", "Table 1"}});
    // The new outbox is built from the file before the assignment destroys the old one. The signal
    // connection made above ends with the old one.
    box = outbox();
    box->resume("u1");
    ASSERT_EQ(box->entries().size(), 2);
    EXPECT_TRUE(box->entries().first().refused);
    EXPECT_TRUE(lines("t1").isEmpty());

    // Only the named round is sent. Tea is then the first entry left, and discarding it writes
    // nothing to the order.
    box->retry(first.id);
    EXPECT_EQ(storedNames("t1"), QStringList{"Dal"});
    box->discard(box->entries().first().round.id);
    EXPECT_TRUE(box->isEmpty());
    EXPECT_EQ(storedNames("t1"), QStringList{"Dal"});
}

} // namespace
} // namespace velmora
