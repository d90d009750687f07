#include "platform/ui/message_bar.h"

#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/testing/manual_timers.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

QStringList g_logLines;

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
        MessageBar::cancelAll();
        Navigator::root().clear();
    }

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
    EXPECT_EQ(
        host.findChildren<QLabel*>(QStringLiteral("messageBarTitle")).size() - (first ? 1 : 0), 1);

    // The first bar's timer must not hide the second one.
    m_clock.advance(2500);
    EXPECT_EQ(MessageBar::currentMessage(), QStringLiteral("two"));
    m_clock.advance(600);
    EXPECT_EQ(MessageBar::current(), nullptr);
}

TEST_F(MessageBarTest, WithoutAWindowItWritesTheDebugLog) {
    ASSERT_FALSE(MessageBar::hasHost());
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

} // namespace
} // namespace velmora::ui
