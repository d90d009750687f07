/*
 * Checks the message bar, the editable text field and the update gate. The time limits are tested
 * to the millisecond by moving a manual clock by hand instead of waiting, while the gate's check
 * is awaited in real time. The root navigator and the message bar are shared by the whole process,
 * so the fixture empties both before and after each test. A test that needs a window creates its
 * own NavigatorHost.
 */
#include "app/core/widgets/app_messenger.h"
#include "app/core/widgets/app_update_gate.h"
#include "app/core/widgets/editable_text_field.h"
#include "app/core/widgets/pwa_install_host.h"

#include "platform/common/testing/manual_clock.h"
#include "platform/testing/test_support.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/testing/manual_timers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Filled by captureLog. It is global because a Qt message handler is a plain function pointer and
// cannot carry state of its own.
QStringList g_logLines;

void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_logLines.append(message);
}

class SharedScreenPartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Navigator::root().clear();
        ui::MessageBar::cancelAll();
        g_logLines.clear();
    }
    void TearDown() override {
        ui::MessageBar::cancelAll();
        ui::Navigator::root().clear();
    }

    // The timers are built from this clock, so it has to stay declared first: members are
    // constructed in this order and destroyed in reverse.
    velmora::testing::ManualClock m_clock;
    ui::testing::ManualTimerBackend m_timers{m_clock};
};

TEST_F(SharedScreenPartsTest, AppMessengerReplacesTheBarShowingAndLastsThreeSeconds) {
    ui::NavigatorHost host;
    host.resize(800, 600);
    host.show();
    ui::Navigator::root().push({QStringLiteral("home"), [] { return new QWidget; }});

    AppMessenger::show(QStringLiteral("Saved"), QStringLiteral("Menu item updated"));
    // A QPointer turns null when its widget is deleted, so the check after the second message can
    // accept a bar that is already gone as well as one that is merely hidden.
    QPointer<QWidget> first = ui::MessageBar::current();
    ASSERT_TRUE(first);
    AppMessenger::show(QStringLiteral("Restaurant"), QStringLiteral("Switched to Spice Hub"));
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_EQ(ui::MessageBar::currentTitle(), QStringLiteral("Restaurant"));
    EXPECT_EQ(ui::MessageBar::currentMessage(), QStringLiteral("Switched to Spice Hub"));
    auto* title = ui::MessageBar::current()->findChild<QLabel*>(QStringLiteral("messageBarTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font().weight(), QFont::Bold);

    // The clock has not moved since the second message, so 2999 + 1 makes exactly the 3000 ms of
    // that bar.
    m_clock.advance(2999);
    EXPECT_NE(ui::MessageBar::current(), nullptr);
    m_clock.advance(1);
    EXPECT_EQ(ui::MessageBar::current(), nullptr);
}

TEST_F(SharedScreenPartsTest, AppMessengerWithNoWindowWritesOneDebugLine) {
    // The message can only fall back to the log while no host exists, which is why this test
    // creates none.
    ASSERT_FALSE(ui::MessageBar::hasHost());
    auto previous = qInstallMessageHandler(captureLog);
    AppMessenger::show(QStringLiteral("Printer"), QStringLiteral("Printer not connected"));
    // The earlier handler goes back before the expectations run, so nothing they print lands in
    // the captured lines.
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_logLines,
              QStringList{QStringLiteral("[AppMessenger] Printer: Printer not connected")});
    EXPECT_EQ(ui::MessageBar::current(), nullptr);
}

TEST_F(SharedScreenPartsTest, EditableTextFieldSelectsAllAfter50msAndKeepsTheEditedText) {
    TextHolder holder(QStringLiteral("Take Away 4"));
    QList<bool> toggles;
    EditableTextField field(&holder, [&](bool editing) { toggles << editing; });
    field.show();
    EXPECT_FALSE(field.isEditing());
    EXPECT_TRUE(field.label()->isVisible());
    EXPECT_EQ(field.label()->text(), QStringLiteral("Take Away 4"));
    EXPECT_FALSE(field.field()->isVisible());

    QTest::mouseClick(field.editButton(), Qt::LeftButton);
    EXPECT_TRUE(field.isEditing());
    EXPECT_TRUE(field.field()->isVisible());
    EXPECT_EQ(field.field()->width(), 165);
    EXPECT_EQ(toggles, QList<bool>{true});
    // 49 ms is still too early for the selection; one more millisecond completes the 50.
    m_clock.advance(49);
    EXPECT_FALSE(field.field()->hasSelectedText());
    m_clock.advance(1);
    EXPECT_EQ(field.field()->selectionStart(), 0);
    // "Take Away 4" has 11 characters, so this size together with a start of 0 means that the
    // whole text is selected.
    EXPECT_EQ(field.field()->selectedText().size(), 11);

    // Typing replaces the whole text; Enter leaves edit mode with the text in the holder.
    QTest::keyClicks(field.field(), QStringLiteral("Table 9"));
    // The holder has the new text before Enter is pressed, so typing alone already reaches it.
    EXPECT_EQ(holder.text(), QStringLiteral("Table 9"));
    QTest::keyClick(field.field(), Qt::Key_Return);
    EXPECT_FALSE(field.isEditing());
    EXPECT_EQ(toggles, (QList<bool>{true, false}));
    EXPECT_EQ(holder.text(), QStringLiteral("Table 9"));
    EXPECT_EQ(field.label()->text(), QStringLiteral("Table 9"));
}

TEST_F(SharedScreenPartsTest, UpdateGateLetsTheContentTakeInputOnceTheCheckAnswered) {
    auto* content = new QLineEdit;
    AppUpdateGate gate(new PwaInstallHost(content));
    EXPECT_TRUE(velmora::testing::waitUntil([&] { return !gate.isChecking(); }, 1000));
    EXPECT_TRUE(content->isEnabled());

    AppUpdateGate empty(nullptr);
    EXPECT_NE(empty.content(), nullptr) << "an empty box stands in for missing content";
}

} // namespace
} // namespace velmora
