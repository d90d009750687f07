#include "platform/ui/layout_items.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

// A shown window with a panel of one row: rows put in while paused are placed once the event
// loop lays out, and nothing above them is laid out at once.
TEST(LayoutPauseTest, PartsShownWhilePausedAreLaidOutFromTheEventLoop) {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* panel = new QWidget(&window);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* first = new QLabel(QStringLiteral("first"), panel);
    first->setFixedHeight(20);
    rows->addWidget(first);
    outer->addWidget(panel);
    outer->addStretch(1);
    window.resize(300, 400);
    window.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int panelHeight = panel->height();

    QLabel* second = nullptr;
    {
        LayoutPause pause(panel);
        EXPECT_FALSE(rows->isEnabled());
        EXPECT_FALSE(outer->isEnabled());
        second = new QLabel(QStringLiteral("second"), panel);
        second->setFixedHeight(20);
        rows->addWidget(second);
        second->show();
        // Not laid out yet: the panel keeps its height, the row is not placed.
        EXPECT_EQ(panel->height(), panelHeight);
        EXPECT_NE(second->geometry().top(), first->geometry().bottom() + 1);
    }
    EXPECT_TRUE(rows->isEnabled());
    EXPECT_TRUE(outer->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(second->geometry().top(), first->geometry().bottom() + 1);
    EXPECT_EQ(panel->height(), 40);
}

// A layout switched off by its owner stays off.
TEST(LayoutPauseTest, KeepsALayoutThatWasOffOff) {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* panel = new QWidget(&window);
    auto* rows = new QVBoxLayout(panel);
    outer->addWidget(panel);
    outer->setEnabled(false);
    { LayoutPause pause(panel); }
    EXPECT_TRUE(rows->isEnabled());
    EXPECT_FALSE(outer->isEnabled());
}

} // namespace
} // namespace velmora::ui
