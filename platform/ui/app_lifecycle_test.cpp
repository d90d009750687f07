/*
 * Checks that observers get each change once and in order, and that a deferred call runs later or
 * is dropped with its context. The lifecycle object is shared by the process, so its test resets
 * it at both ends.
 */
#include "platform/ui/app_lifecycle.h"

#include "platform/testing/test_support.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(AppLifecycleTest, ObserversSeeEachNewStateOnce) {
    auto& lifecycle = AppLifecycle::instance();
    lifecycle.resetForTesting();
    EXPECT_FALSE(lifecycle.state().has_value());
    EXPECT_TRUE(lifecycle.isInForeground());
    QList<AppLifecycleState> seen;
    auto sub = lifecycle.addObserver([&](AppLifecycleState s) { seen << s; });
    lifecycle.setState(AppLifecycleState::resumed);
    // The repeated state must not reach the observer, so three entries are expected from four
    // calls.
    lifecycle.setState(AppLifecycleState::resumed);
    lifecycle.setState(AppLifecycleState::inactive);
    EXPECT_FALSE(lifecycle.isInForeground()) << "a window that only lost the focus";
    lifecycle.setState(AppLifecycleState::hidden);
    EXPECT_EQ(seen,
              (QList<AppLifecycleState>{AppLifecycleState::resumed, AppLifecycleState::inactive,
                                        AppLifecycleState::hidden}));
    lifecycle.resetForTesting();
}

TEST(AfterFrameTest, RunsLaterAndIsSkippedWhenTheContextIsGone) {
    bool ran = false;
    bool ranForDeleted = false;
    auto* context = new QWidget;
    runAfterFrame([&] { ran = true; });
    runAfterFrame(context, [&] { ranForDeleted = true; });
    EXPECT_FALSE(ran) << "not synchronously";
    // Deleted before the event loop has run, while its call is still queued.
    delete context;
    EXPECT_TRUE(velmora::testing::waitUntil([&] { return ran; }, 1000));
    // Extra event-loop time, so that a call wrongly kept for the deleted widget would show up.
    velmora::testing::spinFor(10);
    EXPECT_FALSE(ranForDeleted);
}

} // namespace
} // namespace velmora::ui
