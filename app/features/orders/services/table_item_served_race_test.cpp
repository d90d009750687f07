// Two clients, each on its own thread with its own connection to one database file, write one order
// at the same time through the repository: one appends rounds from its latest read, the other too,
// and each marks its own lines served. No write may be lost and every write must raise the
// revision by exactly one.
#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/orders/services/table_item_served.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <atomic>

namespace velmora {
namespace {

using docstore::Firestore;
using docstore::Map;
using docstore::Value;

constexpr int kRoundsPerClient = 200;
const QString kOrderPath = QStringLiteral("restaurants/r1/tables/t1");

// The order's rounds rebuilt from a read, as the dashboard rebuilds them from a snapshot.
TablesRepository::Groups roundsOf(const Map& data) {
    return decodeOrderRounds(data.value("items"));
}

class Client : public QThread {
public:
    Client(QString databasePath, QString name)
        : m_databasePath(std::move(databasePath))
        , m_name(std::move(name)) {}

    int writes() const { return m_writes; }
    int staleRefusals() const { return m_staleRefusals; }
    QString error() const { return m_error; }

protected:
    void run() override {
        try {
            auto store = docstore::LocalStore::open(m_databasePath);
            const Firestore db(store);
            const TablesRepository repository(
                [db] { return db.collection(QStringLiteral("restaurants/r1/tables")); });
            testing::runTask(work(db, repository));
        } catch (const std::exception& error) {
            m_error = QString::fromUtf8(error.what());
        }
    }

private:
    QCoro::Task<void> work(Firestore db, TablesRepository repository) {
        for (int i = 0; i < kRoundsPerClient; ++i) {
            const QString lineName = m_name + u'-' + QString::number(i);
            // Append a round built from the latest read; a stale write is refused and redone.
            for (;;) {
                const auto snapshot = co_await db.doc(kOrderPath).get(docstore::Source::server);
                const Map data = snapshot.data();
                TablesRepository::Groups groups = roundsOf(data);
                groups.append(OrderRound::ofMaps(static_cast<int>(groups.size()),
                                                 {Map{{"name", lineName},
                                                      {"qty", 1},
                                                      {"price", 10},
                                                      {"itemId", "item-" + lineName}}}));
                TableItemsUpdateOptions options;
                options.docId = QStringLiteral("t1");
                options.expectedOrderRevision = TablesRepository::orderRevisionFromData(data);
                const auto written = co_await repository.updateTableItems(
                    groups, false, QStringLiteral("Table 1"), options);
                if (written) {
                    ++m_writes;
                    break;
                }
                ++m_staleRefusals;
            }
            // Serve that line by its key, made from a fresh read.
            const auto snapshot = co_await db.doc(kOrderPath).get(docstore::Source::server);
            QList<TableItemKey> keys;
            for (const OrderLine& line : decodeStoredLines(snapshot.data().value("items"))) {
                if (line.name() == lineName) {
                    keys.append(TableItemKey(QStringLiteral("t1"), line.round(), line.position(),
                                             lineName, "item-" + lineName));
                }
            }
            if (co_await TableItemServed::markItemsServed(keys,
                                                          db.collection("restaurants/r1/tables"))) {
                ++m_writes;
            }
        }
    }

    QString m_databasePath;
    QString m_name;
    int m_writes = 0;
    int m_staleRefusals = 0;
    QString m_error;
};

TEST(TableItemServedRaceTest, ConcurrentRoundsAndServesOnOneOrderLoseNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders.db"));
    {
        auto store = docstore::LocalStore::open(path);
        testing::runTask(Firestore(store)
                             .doc(kOrderPath)
                             .set({{"name", "Table 1"},
                                   {"createdAt", docstore::FieldValue::serverTimestamp()}}));
    }
    Client a(path, QStringLiteral("A"));
    Client b(path, QStringLiteral("B"));
    a.start();
    b.start();
    ASSERT_TRUE(a.wait(QDeadlineTimer(240'000)));
    ASSERT_TRUE(b.wait(QDeadlineTimer(240'000)));
    ASSERT_EQ(a.error().toStdString(), "");
    ASSERT_EQ(b.error().toStdString(), "");
    EXPECT_EQ(a.writes(), 2 * kRoundsPerClient);
    EXPECT_EQ(b.writes(), 2 * kRoundsPerClient);

    auto store = docstore::LocalStore::open(path);
    const Map data = testing::runTask(Firestore(store).doc(kOrderPath).get()).data();
    EXPECT_EQ(TablesRepository::orderRevisionFromData(data), a.writes() + b.writes());
    const QList<Map> lines = TableItemServed::parseItemList(data.value("items"));
    ASSERT_EQ(lines.size(), 2 * kRoundsPerClient);
    QSet<QString> names;
    for (const Map& line : lines) {
        names.insert(line.value("name").toString());
        EXPECT_TRUE(TableItemServed::isServed(line)) << line.value("name").toString().toStdString();
    }
    for (int i = 0; i < kRoundsPerClient; ++i) {
        EXPECT_TRUE(names.contains("A-" + QString::number(i)));
        EXPECT_TRUE(names.contains("B-" + QString::number(i)));
    }
    // The rounds are the positions they were appended at, one line each.
    const auto rounds = roundsOf(data);
    ASSERT_EQ(rounds.size(), 2 * kRoundsPerClient);
    for (const auto& round : rounds) {
        EXPECT_EQ(round.lines.size(), 1);
    }
}

} // namespace
} // namespace velmora
