/*
 * Checks serving and the clean-up queue with a scripted deleter in place of the media service.
 * ZomatoServeTest runs the service against the fixture's store and looks at the bill, the order
 * document and the deletions asked for; ZomatoCleanupQueueTest drives the queue directly. Because
 * the clean-up is detached, it may still be running when serveOrder returns: tests wait for an
 * expected deletion, and spin briefly before they conclude that none was asked.
 */
#include "app/features/zomato/services/zomato_order_serve_service.h"

#include "app/features/orders/testing/tables_test_fixture.h"
#include "platform/common/app_error.h"
#include "platform/settings/settings_store.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;
using Job = ZomatoImageKitCleanupJob;
using Queue = ZomatoImageKitCleanupQueue;

// A deleter that answers from a script and records what it was asked.
struct ScriptedDeleter {
    QList<ScreenshotDeletion> answers; // the last one repeats
    QList<Job> asked;

    // The returned function points back to this object, which therefore has to outlive each task
    // started with it.
    ScreenshotDeleter function() {
        return [this](Job job) -> QCoro::Task<ScreenshotDeletion> {
            asked.append(job);
            // Two or more answers are used up from the front and a single one stays for good. An
            // empty script answers done, because value() then default-constructs the enum to 0,
            // its first enumerator.
            const ScreenshotDeletion answer =
                answers.size() > 1 ? answers.takeFirst() : answers.value(0);
            co_return answer;
        };
    }
};

// The file id is made from the id, "file-a" for "a", so the job has a target and enqueue accepts
// it.
Job job(const QString& id, int attempts = 0) {
    Job j;
    j.id = id;
    j.fileId = "file-" + id;
    j.createdAtMs = 1000;
    j.attempts = attempts;
    return j;
}

// Gives the stored queue in order as short texts such as "a:2", the id and its failed attempts.
QList<QString> idsAndAttempts() {
    QList<QString> out;
    for (const Job& j : Queue::listAll()) {
        out.append(QStringLiteral("%1:%2").arg(j.id).arg(j.attempts));
    }
    return out;
}

class ZomatoServeTest : public testing::TablesTestFixture {
protected:
    QList<Map> bills() {
        QList<Map> out;
        const auto all = runTask(m_env.db().collection("restaurants/default/transactions").get());
        for (const auto& doc : all.docs()) {
            out.append(doc.data());
        }
        return out;
    }
    // No bill store is passed, so the service takes the one from the registry.
    ZomatoOrderServeService service() { return ZomatoOrderServeService({}, m_deleter.function()); }

    ScriptedDeleter m_deleter{{ScreenshotDeletion::done}, {}};
};

TEST_F(ZomatoServeTest, ServingStoresTheZeroBillWithTheDeleteAndCleansUpTheScreenshot) {
    putOrder("z1", {{"name", "Zomato 4"},
                    {"source", "ZOMATO"},
                    {"isPaid", true},
                    {"imagekitFileId", "f1"},
                    {"screenshotUrl", "https://media/z.png"}});
    runTask(service().serveOrder(QStringLiteral("Asha"), "z1"));

    EXPECT_FALSE(m_env.exists(tablePath("z1")));
    const QList<Map> stored = bills();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("table"), Value("Zomato 4"));
    EXPECT_EQ(stored[0].value("completedBy"), Value("Asha"));
    EXPECT_EQ(stored[0].value("total"), Value(0));
    EXPECT_EQ(
        stored[0].value("items").toArray(),
        (docstore::Array{Map{{"name", "Zomato Order"}, {"qty", 1}, {"price", 0}, {"total", 0}}}));
    // The first served order with a screenshot is queued and its deletion tried at once.
    ASSERT_TRUE(testing::waitUntil([&] { return !m_deleter.asked.isEmpty(); }));
    EXPECT_EQ(m_deleter.asked[0].id, "z1");
    EXPECT_EQ(m_deleter.asked[0].fileId, std::optional<QString>("f1"));
    // The job leaves the queue only after the deleter's answer is back in processJob, hence a
    // second wait after the one for the call.
    EXPECT_TRUE(testing::waitUntil([] { return Queue::listAll().isEmpty(); }));
}

TEST_F(ZomatoServeTest, AGoneOrderWritesNoBillAndOneWithoutScreenshotQueuesNothing) {
    // The read finds no order, so serveOrder returns before it asks for a bill.
    runTask(service().serveOrder(std::nullopt, "gone"));
    EXPECT_TRUE(bills().isEmpty());

    // A URL of one space is blank after trimming: the order is billed and deleted, but no job is
    // made.
    putOrder("z2", {{"name", "Zomato 5"}, {"source", "ZOMATO"}, {"screenshotUrl", " "}});
    runTask(service().serveOrder(std::nullopt, "z2"));
    EXPECT_FALSE(m_env.exists(tablePath("z2")));
    ASSERT_EQ(bills().size(), 1);
    EXPECT_FALSE(bills()[0].contains("completedBy"));
    testing::spinFor(20);
    EXPECT_TRUE(m_deleter.asked.isEmpty());
    EXPECT_TRUE(Queue::listAll().isEmpty());
}

TEST_F(ZomatoServeTest, AFailingBillIsReportedAndTheOrderStays) {
    putOrder("z3", {{"name", "Zomato 6"}, {"source", "ZOMATO"}, {"imagekitFileId", "f3"}});
    // The function throws when the bill store asks for a collection, which happens in the settle,
    // after the order was read. The exception leaves serveOrder before a job is built, so the
    // queue stays empty.
    const TransactionsRepository broken(
        [](const QString&) -> docstore::CollectionReference { throw AppError("offline"); });
    const ZomatoOrderServeService failing({}, m_deleter.function(), broken);
    EXPECT_THROW(runTask(failing.serveOrder(std::nullopt, "z3")), AppError);
    EXPECT_TRUE(m_env.exists(tablePath("z3")));
    EXPECT_TRUE(Queue::listAll().isEmpty());
}

// A second device writes the order after the serve read it and before the bill is stored: the
// bill and the order's end are one settle, so what the other device did is never lost.
TEST_F(ZomatoServeTest, ASecondDeviceWritingTheOrderMeanwhile) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        int bills;
        bool orderStays;
        std::optional<QString> cleanedFile; // none: no clean-up asked
        const char* failure;                // empty: serving succeeds
    };
    const QList<Case> cases{
        {"attaches the screenshot",
         [this] {
             // The first read saw no screenshot, so the expected file id "late" can only come from
             // the order as the settle returned it.
             m_env.setDoc(tablePath("z9"), {{"name", "Zomato 9"},
                                            {"source", "ZOMATO"},
                                            {"isPaid", true},
                                            {"imagekitFileId", "late"},
                                            {"screenshotUrl", "https://media/late.png"}});
         },
         1, false, QStringLiteral("late"), ""},
        {"sends a round onto it",
         [this] {
             // The new line makes the settle keep the order: the bill is stored, the order stays
             // with its Tea line, and serveOrder throws instead of queueing a clean-up.
             m_env.setDoc(tablePath("z9"), {{"name", "Zomato 9"},
                                            {"source", "ZOMATO"},
                                            {"isPaid", true},
                                            {"items", items({line("Tea", 1)})}});
         },
         1, true, std::nullopt,
         "Zomato 9 got new items on another screen after the bill; they stay on the order."},
        {"serves it first",
         [this] {
             // A complete second serve runs inside the first one's settle. Its bill is the one
             // expected; the outer serve finds the order gone and adds none. The order has no
             // screenshot, so neither asks for a deletion.
             runTask(ZomatoOrderServeService({}, m_deleter.function())
                         .serveOrder(QStringLiteral("Ravi"), "z9"));
         },
         1, false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bills of the previous case are removed, so the expected count covers this case alone.
        const docstore::QuerySnapshot earlier =
            runTask(m_env.db().collection("restaurants/default/transactions").get());
        for (const auto& doc : earlier.docs()) {
            runTask(doc.reference().remove());
        }
        m_deleter.asked.clear();
        putOrder("z9", {{"name", "Zomato 9"}, {"source", "ZOMATO"}, {"isPaid", true}});
        // The bill store resolves its collections when the settle starts, after the read.
        bool written = false;
        const TransactionsRepository store([&](const QString& name) {
            if (!written) {
                // Set before the callback runs, so the other device writes once even if the store
                // asks for more than one collection.
                written = true;
                c.meanwhile();
            }
            return m_env.db().collection("restaurants/default/" + name);
        });
        const ZomatoOrderServeService serving({}, m_deleter.function(), store);
        // Stays empty when serving succeeds, which matches the empty failure text of those cases.
        QString failure;
        try {
            runTask(serving.serveOrder(QStringLiteral("Asha"), "z9"));
        } catch (const AppError& error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, QString::fromUtf8(c.failure));
        EXPECT_EQ(bills().size(), c.bills);
        EXPECT_EQ(m_env.exists(tablePath("z9")), c.orderStays);
        if (c.orderStays) {
            EXPECT_EQ(lines("z9").size(), 1);
            EXPECT_EQ(lines("z9").value(0).value("name"), Value("Tea"));
        }
        if (c.cleanedFile) {
            ASSERT_TRUE(testing::waitUntil([&] { return !m_deleter.asked.isEmpty(); }));
            EXPECT_EQ(m_deleter.asked.last().fileId, c.cleanedFile);
        } else {
            testing::spinFor(20);
            EXPECT_TRUE(m_deleter.asked.isEmpty());
        }
        EXPECT_TRUE(testing::waitUntil([] { return Queue::listAll().isEmpty(); }));
        // The case that keeps its order would otherwise hand the document on to the next one.
        if (m_env.exists(tablePath("z9"))) {
            runTask(tables().doc("z9").remove());
        }
    }
}

class ZomatoCleanupQueueTest : public ::testing::Test {
protected:
    testing::CoreTestEnvironment m_env;
};

TEST_F(ZomatoCleanupQueueTest, OneJobPerOrderAndUnreadableQueuesReadEmpty) {
    Queue::enqueue(job("a"));
    Queue::enqueue(job("b"));
    Job again = job("a", 2);
    again.fileId.reset();
    again.screenshotUrl = "https://media/a.png";
    // Replacing keeps the place in the queue, so "a:2" still stands before "b:0", and the whole
    // job is swapped: the file id is gone and the URL is the target now.
    Queue::enqueue(again);
    Job noTarget = job("c");
    noTarget.fileId = "  ";
    Queue::enqueue(noTarget);
    EXPECT_EQ(idsAndAttempts(), (QList<QString>{"a:2", "b:0"}));
    EXPECT_EQ(Queue::listAll().first(), again);

    auto& store = settings::SettingsStore::instance();
    const QString key = QString::fromLatin1(Queue::kStorageKey);
    // Three ways to be unreadable: text that is not JSON, an object where an array is expected,
    // and an attempt count stored as a string, on which integerOf throws.
    for (const char* stored :
         {"not json", "{\"id\":\"a\"}", "[{\"id\":\"a\",\"fileId\":\"f\",\"attempts\":\"2\"}]"}) {
        store.setString(key, QString::fromLatin1(stored));
        EXPECT_TRUE(Queue::listAll().isEmpty()) << stored;
    }
    // Entries without an id or a target are skipped; missing numbers get their defaults.
    store.setString(key,
                    QStringLiteral("[1,{\"fileId\":\"f\"},{\"id\":\"x\"},"
                                   "{\"id\":\"y\",\"screenshotUrl\":\"u\",\"attempts\":1.9}]"));
    const QList<Job> read = Queue::listAll();
    ASSERT_EQ(read.size(), 1);
    // Only "y" has both an id and a target; its 1.9 attempts are cut to 1.
    EXPECT_EQ(read[0].attempts, 1);
    // The entry has no creation time, so it gets the clock reading taken by listAll.
    EXPECT_GT(read[0].createdAtMs, 0);
    Queue::enqueue(job("z"));
    // enqueue writes back only what listAll kept, so the skipped entries are gone from the store
    // and "z" follows "y".
    EXPECT_EQ(idsAndAttempts(), (QList<QString>{"y:1", "z:0"}));
}

TEST_F(ZomatoCleanupQueueTest, RetriesUntilTheFifthFailureAndWaitsWhileNotConfigured) {
    ScriptedDeleter deleter{{ScreenshotDeletion::retryLater}, {}};
    Queue::enqueue(job("a"));
    Queue::enqueue(job("b", 5)); // read back at the limit: removed without a try
    // The failure takes "a" from 0 to 1, while "b" goes without reaching the deleter, which leaves
    // one recorded call.
    runTask(Queue::processAll(deleter.function()));
    EXPECT_EQ(idsAndAttempts(), QList<QString>{"a:1"});
    EXPECT_EQ(deleter.asked.size(), 1);

    ScriptedDeleter waiting{{ScreenshotDeletion::notConfigured}, {}};
    // A service that is not configured leaves the count at 1, however often the queue is worked
    // through.
    runTask(Queue::processAll(waiting.function()));
    EXPECT_EQ(idsAndAttempts(), QList<QString>{"a:1"});

    // Three more failures take the count from 1 to 4, the highest that is ever stored by
    // recordFailedAttempt.
    for (int i = 0; i < 3; ++i) {
        runTask(Queue::processAll(deleter.function()));
    }
    EXPECT_EQ(idsAndAttempts(), QList<QString>{"a:4"});
    // The fifth failure reaches the limit, so the job is removed rather than stored as "a:5"; the
    // deleter was called once per failure.
    runTask(Queue::processAll(deleter.function()));
    EXPECT_TRUE(Queue::listAll().isEmpty());
    EXPECT_EQ(deleter.asked.size(), 5);
}

TEST_F(ZomatoCleanupQueueTest, ASecondRunWhileOneWorksReturnsAtOnce) {
    Queue::enqueue(job("a"));
    int calls = 0;
    bool release = false;
    const ScreenshotDeleter slow = [&](Job) -> QCoro::Task<ScreenshotDeletion> {
        ++calls;
        while (!release) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        co_return ScreenshotDeletion::done;
    };
    // A QCoro task starts running when it is called, so this pass has set its flag and reached the
    // deleter's first sleep before the next line.
    QCoro::Task<void> first = Queue::processAll(slow);
    // This call finds the flag set and ends without calling the deleter; otherwise it would not
    // return, as release is still false.
    runTask(Queue::processAll(slow));
    EXPECT_EQ(calls, 1);
    release = true;
    // The first pass is run to its end here because the deleter refers to calls and release,
    // locals of this test.
    runTask(std::move(first));
    EXPECT_TRUE(Queue::listAll().isEmpty());
}

} // namespace
} // namespace velmora
