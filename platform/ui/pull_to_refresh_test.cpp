/*
 * Sends mouse presses and releases to a scroll area's viewport and counts the refresh callbacks
 * around the distance limit and away from the top.
 */
#include "platform/ui/pull_to_refresh.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

TEST(PullToRefreshTest, RefreshesOnlyOnAFullPullFromTheTop) {
    QScrollArea area;
    area.resize(300, 200);
    auto* content = new QWidget;
    // Taller than the 200 pixel area, so the scroll bar has a range and setValue(40) below takes
    // effect.
    content->setMinimumSize(280, 1000);
    area.setWidget(content);
    area.show();
    int pulls = 0;
    new PullToRefresh(&area, [&] { ++pulls; });
    QWidget* viewport = area.viewport();
    const auto drag = [&](int fromY, int toY) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(50, fromY));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(50, toY));
    };

    // From y 10 to 89 is 79 pixels, one short of the limit of 80.
    drag(10, 10 + PullToRefresh::kDistancePx - 1);
    EXPECT_EQ(pulls, 0);
    drag(10, 10 + PullToRefresh::kDistancePx);
    EXPECT_EQ(pulls, 1);
    area.verticalScrollBar()->setValue(40);
    drag(10, 150);
    EXPECT_EQ(pulls, 1);
}

} // namespace
} // namespace velmora::ui
