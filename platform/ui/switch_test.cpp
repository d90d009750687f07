/*
 * Drives a shown Switch with real mouse and key events and checks its state and its toggled
 * signals after them.
 */
#include "platform/ui/switch.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(SwitchTest, ClickAndSpaceToggleItAndItsTextIsPartOfTheTarget) {
    Switch toggle(QStringLiteral("Future Order"));
    toggle.resize(toggle.sizeHint());
    toggle.show();
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_GT(toggle.sizeHint().width(), 44 + toggle.fontMetrics().horizontalAdvance("Future"));

    // Four pixels from the right edge lies far beyond the 44 pixel track, so only a target that
    // includes the text passes.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 4, toggle.height() / 2));
    EXPECT_TRUE(toggle.isChecked()) << "a tap on the text toggles too";
    toggle.setFocus();
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(toggled.count(), 2);
}

} // namespace
} // namespace velmora::ui
