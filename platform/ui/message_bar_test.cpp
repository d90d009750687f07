/*
 * Checks the message bar through its public interface: replacement and expiry, the debug log
 * without a window, cancelling, taps that pass through it, and its place above a tab bar. The
 * fixture runs timers on a manual clock, so bars expire when a test advances it, without real
 * waiting. The bar's state and the root navigator are global, so both are reset before and after
 * each test. The tests that click do so on the native window, once it is exposed.
 */
#include "platform/ui/message_bar.h"

#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/testing/manual_timers.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

QStringList g_logLines;

// Qt takes a plain function pointer as its message handler, so the lines go to a global instead of
// a captured variable.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_logLines.append(message);
}

class MessageBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Navigator::root().clear();
        MessageBar::cancelAll();
        g_logLines.clear();
    }
    void TearDown() override {
        // Hosts are locals of the test bodies and are gone by now; this still cancels the timer
        // and resets the inset while the timer backend exists.
        MessageBar::cancelAll();
        Navigator::root().clear();
    }

    // Declared before the backend, which is built on it and is destroyed ahead of it.
    velmora::testing::ManualClock m_clock;
    testing::ManualTimerBackend m_timers{m_clock};
};

TEST_F(MessageBarTest, NewBarReplacesTheOneShowingAndExpiresAfterItsDuration) {
    NavigatorHost host;
    host.resize(600, 400);
    host.show();
    Navigator::root().push({QStringLiteral("home"), [] { return new QWidget; }});

    ASSERT_TRUE(MessageBar::show({QStringLiteral("First"), QStringLiteral("one"), 3000}));
    QPointer<QWidget> first = MessageBar::current();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());

    m_clock.advance(1000);
    ASSERT_TRUE(MessageBar::show({QStringLiteral("Second"), QStringLiteral("two"), 3000}));
    EXPECT_TRUE(first.isNull() || !first->isVisible()) << "the first bar is gone at once";
    EXPECT_EQ(MessageBar::currentTitle(), QStringLiteral("Second"));
    EXPECT_EQ(MessageBar::currentMessage(), QStringLiteral("two"));
    // The replaced bar is deleted by the event loop, which may not have run yet, so its title
    // label is subtracted while it still exists.
    EXPECT_EQ(
        host.findChildren<QLabel*>(QStringLiteral("messageBarTitle")).size() - (first ? 1 : 0), 1);

    // The first bar's timer must not hide the second one.
    m_clock.advance(2500);
    // The clock is at 3500: the first bar would have ended at 3000, the second ends at 4000. The
    // next step reaches 4100.
    EXPECT_EQ(MessageBar::currentMessage(), QStringLiteral("two"));
    m_clock.advance(600);
    EXPECT_EQ(MessageBar::current(), nullptr);
}

TEST_F(MessageBarTest, WithoutAWindowItWritesTheDebugLog) {
    ASSERT_FALSE(MessageBar::hasHost());
    // The handler is swapped just around the call and put back before the checks, so their own
    // output isn't captured.
    auto previous = qInstallMessageHandler(captureLog);
    const bool shown = MessageBar::show({QStringLiteral("Restaurant"), QStringLiteral("Switched")});
    qInstallMessageHandler(previous);
    EXPECT_FALSE(shown);
    EXPECT_EQ(g_logLines, QStringList{QStringLiteral("[MessageBar] Restaurant: Switched")});
}

TEST_F(MessageBarTest, CancelAllHidesTheBar) {
    NavigatorHost host;
    host.resize(600, 400);
    host.show();
    ASSERT_TRUE(MessageBar::showText(QStringLiteral("Saved")));
    MessageBar::cancelAll();
    EXPECT_EQ(MessageBar::current(), nullptr);
}

// A page with a tab bar of two buttons along its bottom edge.
struct TabPage {
    // Nothing here deletes the page; the route's builder hands it to the navigator. The order of
    // the members matters, since a parent must be created before the children that name it.
    QWidget* page = new QWidget;
    QWidget* tabBar = new QWidget(page);
    QPushButton* dashboard = new QPushButton(QStringLiteral("Dashboard"), tabBar);
    QPushButton* kitchen = new QPushButton(QStringLiteral("Kitchen"), tabBar);

    TabPage() {
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        column->addWidget(tabBar);
        tabBar->setFixedHeight(56);
        auto* row = new QHBoxLayout(tabBar);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(dashboard);
        row->addWidget(kitchen);
        dashboard->setFixedHeight(56);
        kitchen->setFixedHeight(56);
    }
};

TEST_F(MessageBarTest, TapOnTheBarOutsideItsButtonReachesTheControlUnderIt) {
    NavigatorHost host;
    host.resize(600, 400);
    TabPage tabs;
    Navigator::root().push({QStringLiteral("home"), [&tabs] { return tabs.page; }});
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    int actions = 0;
    MessageBarOptions options;
    options.message = QStringLiteral("Order not sent to kitchen");
    options.actionLabel = QStringLiteral("Retry");
    options.onAction = [&actions] { ++actions; };
    options.durationMs = 60'000;
    ASSERT_TRUE(MessageBar::show(options));
    QWidget* bar = MessageBar::current();
    ASSERT_TRUE(bar);
    const QPoint onDashboard = tabs.dashboard->mapTo(&host, tabs.dashboard->rect().center());
    ASSERT_TRUE(bar->geometry().contains(onDashboard)) << "the bar lies over the tab bar here";

    QSignalSpy dashboardClicks(tabs.dashboard, &QPushButton::clicked);
    // A click on the window makes Qt pick the widget under the point; one sent straight to the
    // button would bypass the bar and prove nothing.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, onDashboard);
    EXPECT_EQ(dashboardClicks.count(), 1) << "the tap passed through the bar";
    EXPECT_EQ(actions, 0);

    QPushButton* action = MessageBar::currentAction();
    ASSERT_TRUE(action);
    ASSERT_TRUE(bar->geometry().contains(action->geometry()));
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, action->geometry().center());
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(dashboardClicks.count(), 1);
    EXPECT_EQ(MessageBar::current(), nullptr) << "the action hides the bar";
}

TEST_F(MessageBarTest, BarStandsAboveAKeptClearTabBarWhileItShows) {
    NavigatorHost host;
    host.resize(600, 400);
    TabPage tabs;
    Navigator::root().push({QStringLiteral("home"), [&tabs] { return tabs.page; }});
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    MessageBar::keepClear(tabs.tabBar);
    int watchedInset = -1;
    QObject context;
    // Registering doesn't call back, so the value stays -1 until a bar changes the inset. Once
    // context is destroyed, the lambda, which refers to a local, is no longer called.
    MessageBar::watchBottomInset(&context, [&watchedInset](int inset) { watchedInset = inset; });

    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "full width");
        tabs.tabBar->show();
        MessageBarOptions options;
        options.message = QStringLiteral("Zomato order served.");
        options.floating = floating;
        ASSERT_TRUE(MessageBar::show(options));
        QWidget* bar = MessageBar::current();
        const int tabTop = tabs.tabBar->mapTo(&host, QPoint(0, 0)).y();
        // QRect::bottom() is the last row inside, so a full-width bar touching the tab bar ends at
        // tabTop - 1 and a floating one at tabTop - 17.
        EXPECT_LE(bar->geometry().bottom(), tabTop - 1);
        EXPECT_EQ(MessageBar::bottomInset(), host.height() - bar->y());
        EXPECT_EQ(watchedInset, MessageBar::bottomInset());

        QSignalSpy clicks(tabs.kitchen, &QPushButton::clicked);
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {},
                          tabs.kitchen->mapTo(&host, tabs.kitchen->rect().center()));
        EXPECT_EQ(clicks.count(), 1);

        // Without the tab bar (a page that has none) the bar goes down to the edge.
        tabs.tabBar->hide();
        const int margin = floating ? 16 : 0;
        // The hide event reaches the watcher synchronously, so the bar has already moved: in the
        // 400 px high host its bottom is 399 at full width and 383 when floating.
        EXPECT_EQ(bar->geometry().bottom(), host.height() - 1 - margin);
        MessageBar::hideCurrent();
    }
}

} // namespace
} // namespace velmora::ui
