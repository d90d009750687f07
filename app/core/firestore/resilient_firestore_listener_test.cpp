/*
 * Drives the reconnecting listener with hand-made streams and a manual clock, so back-off delays
 * of many seconds pass at once. FakeStreams records the callbacks and opening time of each stream,
 * and the tests then fail, end or feed the latest one and look at the recorded data, states and
 * gaps. The last two tests cover the sync status service, which holds back changes made during a
 * build phase; they wait on the real event loop instead.
 */
#include "app/core/firestore/resilient_firestore_listener.h"

#include "app/core/services/firestore_sync_status_service.h"
#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"
#include "platform/ui/testing/manual_timers.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using State = FirestoreSyncState;

// Streams opened by the listener; the test makes them deliver, fail or end.
struct FakeStreams {
    // Callbacks stay here after their stream is cancelled, so a test can still fire them late.
    std::vector<SnapshotStreamCallbacks<int>> opened;
    std::vector<qint64> openedAtMs;
    int cancelled = 0;
    bool autoFail = false; // every stream fails as soon as it is open

    SnapshotStreamFactory<int> factory() {
        return [this](SnapshotStreamCallbacks<int> callbacks) {
            opened.push_back(std::move(callbacks));
            openedAtMs.push_back(Clock::instance().nowMs());
            if (autoFail) {
                // Fails before the factory has returned its subscription, so the listener must
                // cope with an error that arrives in the middle of connect_().
                opened.back().onError(AppError("stream failed"));
            }
            return ui::Subscription([this] { ++cancelled; });
        };
    }
    // Like end() and deliver(), this acts on the newest stream and needs at least one to have been
    // opened.
    void fail() { opened.back().onError(AppError("stream failed")); }
    void end() { opened.back().onDone(); }
    void deliver(int value) { opened.back().onData(value); }
};

class ResilientListenerTest : public ::testing::Test {
protected:
    // The order of these members matters: the timers are built on the clock, and the listener
    // takes its factory from streams. Destruction runs the other way, so the listener stops while
    // the things it uses still exist.
    testing::ManualClock clock;
    ui::testing::ManualTimerBackend timers{clock};
    FakeStreams streams;
    std::vector<int> data;
    std::vector<State> states;
    ResilientFirestoreListener<int> listener{streams.factory(),
                                             [this](const int& v) { data.push_back(v); },
                                             [this](State s) { states.push_back(s); }};

    // Seconds between consecutive stream openings.
    std::vector<qint64> gapsSeconds() const {
        std::vector<qint64> gaps;
        // Starts at 1 because a gap needs two openings: openings at 0, 1000 and 3000 ms give the
        // gaps 1 and 2.
        for (size_t i = 1; i < streams.openedAtMs.size(); ++i) {
            gaps.push_back((streams.openedAtMs[i] - streams.openedAtMs[i - 1]) / 1000);
        }
        return gaps;
    }
};

TEST_F(ResilientListenerTest, BacksOffOneTwoFourEightSixteenThenStaysAtSixteen) {
    streams.autoFail = true;
    listener.start();
    // These delays add up to 63 s, with streams opened at 0, 1, 3, 7, 15, 31, 47 and 63 s, which
    // makes seven gaps.
    clock.advanceSeconds(1 + 2 + 4 + 8 + 16 + 16 + 16);
    EXPECT_EQ(gapsSeconds(), (std::vector<qint64>{1, 2, 4, 8, 16, 16, 16}));
    EXPECT_EQ(states.front(), State::connecting);
    // After the first opening the attempt count stays above zero, because no snapshot arrives to
    // reset it, so "connecting" is not reported again.
    for (size_t i = 1; i < states.size(); ++i) {
        EXPECT_EQ(states[i], State::reconnecting) << i;
    }
    EXPECT_TRUE(data.empty());
}

TEST_F(ResilientListenerTest, ErrorThenEndCountsTwoAttempts) {
    listener.start();
    streams.fail();
    // The generation changes only when a new stream opens, so both reports of the same stream are
    // accepted. The error plans a retry after 1 s, then the end cancels it and plans one after 2
    // s.
    streams.end();
    clock.advanceSeconds(1);
    EXPECT_EQ(streams.opened.size(), 1u); // the 1 s retry was replaced
    clock.advanceSeconds(1);
    ASSERT_EQ(streams.opened.size(), 2u);
    EXPECT_EQ(gapsSeconds(), (std::vector<qint64>{2}));
}

TEST_F(ResilientListenerTest, SnapshotResetsTheBackOffAndReportsLive) {
    listener.start();
    streams.fail();
    clock.advanceSeconds(1);
    streams.fail();
    clock.advanceSeconds(2);
    // Two failures have raised the attempt count to 2, so another would wait 4 s. The snapshot
    // sets the count to 0, and the next failure waits 1 s again.
    streams.deliver(7);
    EXPECT_EQ(states.back(), State::live);
    EXPECT_EQ(data, std::vector<int>{7});
    streams.fail();
    clock.advanceSeconds(1);
    EXPECT_EQ(streams.opened.size(), 4u);
    EXPECT_EQ(gapsSeconds().back(), 1);
}

TEST_F(ResilientListenerTest, StopCancelsPendingRetryAndSilencesEverything) {
    listener.start();
    streams.fail();
    // Counted after the failure has been reported, so the later comparison shows that stop() and
    // the cancelled retry add no state of their own.
    const auto reported = states.size();
    listener.stop();
    clock.advanceSeconds(60);
    EXPECT_EQ(streams.opened.size(), 1u);
    EXPECT_EQ(states.size(), reported);
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(ResilientListenerTest, RestartOnlyWhileRunningAndStartReportsConnecting) {
    // A listener that was never started counts as stopped, so restart() opens nothing.
    listener.restart();
    EXPECT_TRUE(streams.opened.empty());
    listener.start();
    streams.fail();
    clock.advanceSeconds(1);
    listener.stop();
    // Cleared so that front() is the first state of the second start. Without the reset in
    // start(), the attempt left over from the earlier failure would make it "reconnecting".
    states.clear();
    listener.start();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), State::connecting);

    streams.fail();
    listener.restart(); // opens at once and resets the counter
    // The four openings are the first start, its retry, the second start and this restart.
    EXPECT_EQ(streams.opened.size(), 4u);
    EXPECT_EQ(timers.pendingCount(), 0);
    EXPECT_EQ(states.back(), State::connecting);
}

TEST_F(ResilientListenerTest, CallbacksOfAReplacedStreamAreIgnored) {
    listener.start();
    // Copied, not referenced: restart() pushes another entry into the vector, which may move its
    // elements.
    auto first = streams.opened.front();
    listener.restart();
    first.onData(1);
    first.onError(AppError("late"));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(timers.pendingCount(), 0);
    EXPECT_GE(streams.cancelled, 1);
}

TEST_F(ResilientListenerTest, FactoryThatThrowsIsRetried) {
    int calls = 0;
    // The empty data and status callbacks are allowed, since the listener checks both before
    // calling them.
    ResilientFirestoreListener<int> throwing(
        [&](SnapshotStreamCallbacks<int>) -> ui::Subscription {
            ++calls;
            throw AppError("no path yet");
        },
        {}, {});
    throwing.start();
    clock.advanceSeconds(1);
    // One call comes from start() and one from the retry after 1 s; the exception does not escape
    // from either.
    EXPECT_EQ(calls, 2);
}

TEST(FirestoreSyncStatusServiceTest, ChangesDuringABuildAreAppliedOnceAfterTheFrame) {
    FirestoreSyncStatusService service;
    std::vector<State> seen;
    auto sub = service.dashboardState.listen([&](State s) { seen.push_back(s); });
    {
        FirestoreSyncStatusService::BuildPhaseScope build;
        service.setStatus(FirestoreSyncChannel::dashboard, State::reconnecting);
        // Replaces the held-back "reconnecting", so listeners hear only the last state of the
        // build phase.
        service.setStatus(FirestoreSyncChannel::dashboard, State::live);
    }
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(testing::waitUntil([&] { return !seen.empty(); }));
    // Keeps the event loop running a little longer so that a wrong second notification would show
    // up.
    testing::spinFor(30);
    EXPECT_EQ(seen, std::vector<State>{State::live});
}

TEST(FirestoreSyncStatusServiceTest, DirectChangeDropsHeldBackStateAndRepeatsDoNotNotify) {
    FirestoreSyncStatusService service;
    std::vector<State> seen;
    auto sub = service.kitchenState.listen([&](State s) { seen.push_back(s); });
    {
        FirestoreSyncStatusService::BuildPhaseScope build;
        service.setStatus(FirestoreSyncChannel::kitchen, State::reconnecting);
    }
    // Made outside the build phase, this takes effect directly and discards the pending
    // "reconnecting", which would otherwise overwrite the newer state later.
    service.setStatus(FirestoreSyncChannel::kitchen, State::live);
    service.setStatus(FirestoreSyncChannel::kitchen, State::live);
    testing::spinFor(50);
    EXPECT_EQ(seen, std::vector<State>{State::live});
    // The channels are separate: the kitchen changes leave the dashboard at its initial state.
    EXPECT_EQ(service.dashboardState.value(), State::connecting);
}

} // namespace
} // namespace velmora
