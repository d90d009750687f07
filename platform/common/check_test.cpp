/*
 * Tests the check macro in two settings. CheckTest swaps in a failure handler and a log handler
 * that collect into globals, while CheckInTests leaves the test program's own handler in place and
 * expects a failed check to fail the test. Small functions give the macro a return and a break to
 * run.
 */
#include "platform/common/check.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QThread>

#include <stdexcept>

namespace velmora {
namespace {

// Global because both handlers are plain function pointers and can carry no state of their own.
QStringList g_log;
struct Report {
    QString condition;
    int line = 0;
};
QList<Report> g_reports;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_log.append(message);
}

void recordFailure(const char* condition, const char*, int line, const char*) {
    g_reports.append({QString::fromUtf8(condition), line});
}

// Replaces the test program's failure handler and log for one test.
class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_reports.clear();
        m_previousHandler = setCheckFailureHandler(&recordFailure);
        m_previousLog = qInstallMessageHandler(captureLog);
    }
    void TearDown() override {
        qInstallMessageHandler(m_previousLog);
        setCheckFailureHandler(m_previousHandler);
    }

private:
    CheckFailureHandler m_previousHandler = nullptr;
    QtMessageHandler m_previousLog = nullptr;
};

int clamp(int index, int size) {
    VELMORA_CHECK(index >= 0 && index < size, return -1);
    return index;
}

// Gives the index of the first negative value, or the list's size when there is none. The break
// leaves this loop because the macro expands to an if/else and not to a loop of its own.
int firstNegative(const QList<int>& values) {
    int at = 0;
    for (int value : values) {
        VELMORA_CHECK(value >= 0, break);
        ++at;
    }
    return at;
}

TEST_F(CheckTest, AHoldingConditionRunsNoActionAndLogsNothing) {
    // The counter runs for the whole program, so only its difference says something about this
    // test.
    const int before = failedCheckCount();
    EXPECT_EQ(clamp(2, 3), 2);
    EXPECT_TRUE(g_log.isEmpty());
    EXPECT_TRUE(g_reports.isEmpty());
    EXPECT_EQ(failedCheckCount(), before);
}

TEST_F(CheckTest, AFailedConditionIsLoggedWithItsPlaceThenItsActionRuns) {
    const int before = failedCheckCount();
    EXPECT_EQ(clamp(5, 3), -1);
    // 1 and 2 raise the index to 2, then -3 breaks out before 4 is looked at.
    EXPECT_EQ(firstNegative({1, 2, -3, 4}), 2);
    auto throwing = [] { VELMORA_CHECK(false, throw std::logic_error("refused")); };
    EXPECT_THROW(throwing(), std::logic_error);
    int after = 0;
    VELMORA_CHECK(1 + 1 == 3, );
    ++after; // an empty action goes on
    EXPECT_EQ(after, 1);

    EXPECT_EQ(failedCheckCount(), before + 4);
    // Asserted, because the indexing below would run past a shorter list.
    ASSERT_EQ(g_reports.size(), 4);
    EXPECT_EQ(g_reports[0].condition, QStringLiteral("index >= 0 && index < size"));
    EXPECT_EQ(g_reports[1].condition, QStringLiteral("value >= 0"));
    EXPECT_EQ(g_reports[3].condition, QStringLiteral("1 + 1 == 3"));
    ASSERT_EQ(g_log.size(), 4);
    EXPECT_TRUE(
        g_log[0].startsWith(QStringLiteral("[check] Failed: index >= 0 && index < size at ")))
        << g_log[0].toStdString();
    // The logged line number must be the one the handler received.
    EXPECT_TRUE(g_log[0].contains(QStringLiteral("check_test.cpp:%1").arg(g_reports[0].line)))
        << g_log[0].toStdString();
    EXPECT_TRUE(g_log[0].contains(QStringLiteral("clamp"))) << g_log[0].toStdString();
}

TEST_F(CheckTest, TheThreadAffinityHoldsOnlyOnTheOpeningThread) {
    const ThreadAffinity here;
    EXPECT_TRUE(here.isCurrent());
    // Starts as true, so a false below proves that the worker ran.
    bool onWorker = true;
    ThreadAffinity* madeOnWorker = nullptr;
    QThread* worker = QThread::create([&] {
        onWorker = here.isCurrent();
        madeOnWorker = new ThreadAffinity;
    });
    worker->start();
    // The worker writes to locals of this function, so it must end before they are read.
    worker->wait();
    delete worker;
    EXPECT_FALSE(onWorker);
    EXPECT_FALSE(madeOnWorker->isCurrent());
    delete madeOnWorker;
}

// The test program's own handler: a failed check fails the running test, also from a worker.
void failCheckHere() {
    VELMORA_CHECK(2 < 1, );
}

void failCheckOnAWorker() {
    QThread* worker = QThread::create([] {
        // This affinity belongs to the outer worker, so the check fails on the inner one, which
        // ends before the variable goes out of scope.
        const ThreadAffinity main;
        QThread* other = QThread::create([&main] { VELMORA_CHECK_THREAD(main); });
        other->start();
        other->wait();
        delete other;
    });
    worker->start();
    worker->wait();
    delete worker;
}

TEST(CheckInTests, AFailedCheckFailsTheRunningTest) {
    EXPECT_NONFATAL_FAILURE(failCheckHere(), "Check failed: 2 < 1");
    // The plain macro intercepts failures of its own thread only, and this one is raised on a
    // worker.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(failCheckOnAWorker(),
                                           "Check failed: (main).isCurrent()");
}

} // namespace
} // namespace velmora
