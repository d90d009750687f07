#include "platform/ui/masonry_layout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

namespace velmora::ui {
namespace {

QWidget* box(QWidget* parent, int height) {
    auto* w = new QWidget(parent);
    w->setFixedHeight(height);
    return w;
}

// Two columns 10 apart, without margins, with boxes of these heights.
MasonryLayout* twoColumns(QWidget& host, QList<int> heights) {
    auto* layout = new MasonryLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->setColumnCount(2);
    for (int height : heights) {
        layout->addWidget(box(&host, height));
    }
    return layout;
}

QWidget* boxAt(MasonryLayout* layout, int index) {
    return layout->itemAt(index)->widget();
}

TEST(MasonryLayoutTest, EachItemGoesBelowTheShortestColumn) {
    QWidget host;
    MasonryLayout* layout = twoColumns(host, {100, 50, 30, 500, 20});
    QWidget* a = boxAt(layout, 0);
    QWidget* b = boxAt(layout, 1);
    QWidget* c = boxAt(layout, 2);
    QWidget* d = boxAt(layout, 4);
    boxAt(layout, 3)->hide();
    layout->setGeometry(QRect(0, 0, 210, 400));
    EXPECT_EQ(layout->placedColumns(), (QList<int>{0, 1, 1, -1, 1}));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 100));
    EXPECT_EQ(b->geometry(), QRect(110, 0, 100, 50));
    EXPECT_EQ(c->geometry(), QRect(110, 60, 100, 30));
    EXPECT_EQ(d->geometry(), QRect(110, 100, 100, 20));
    EXPECT_EQ(layout->heightForWidth(210), 120);
}

TEST(MasonryLayoutTest, ColumnCountFollowsTheWidth) {
    QWidget host;
    auto* layout = new MasonryLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setColumnCountForWidth([](int width) { return width > 600 ? 3 : 2; });
    for (int i = 0; i < 6; ++i) {
        layout->addWidget(box(&host, 40));
    }
    EXPECT_EQ(layout->heightForWidth(600), 120);
    EXPECT_EQ(layout->heightForWidth(601), 80);
    layout->setGeometry(QRect(0, 0, 601, 80));
    EXPECT_EQ(layout->placedColumns(), (QList<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(layout->itemAt(4)->geometry().topLeft(), QPoint(200, 40));
}

// Heights and places are kept between passes; an item that changes its height, or one shown or
// hidden, places the board again.
TEST(MasonryLayoutTest, AChangedItemPlacesTheBoardAgain) {
    QWidget host;
    MasonryLayout* layout = twoColumns(host, {100, 50, 30});
    QWidget* a = boxAt(layout, 0);
    QWidget* b = boxAt(layout, 1);
    QWidget* c = boxAt(layout, 2);
    host.resize(210, 400);
    host.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(c->geometry(), QRect(110, 60, 100, 30));
    EXPECT_EQ(layout->heightForWidth(210), 100);
    EXPECT_EQ(layout->heightForWidth(310), 100); // a width the board is not placed at

    b->setFixedHeight(120); // now taller than a: c goes below a
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(b->geometry(), QRect(110, 0, 100, 120));
    EXPECT_EQ(c->geometry(), QRect(0, 110, 100, 30));
    EXPECT_EQ(layout->heightForWidth(210), 140);
    EXPECT_EQ(layout->heightForWidth(310), 140);
    EXPECT_EQ(layout->placedColumns(), (QList<int>{0, 1, 0}));

    a->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(b->geometry(), QRect(0, 0, 100, 120));
    EXPECT_EQ(c->geometry(), QRect(110, 0, 100, 30));
    EXPECT_EQ(layout->heightForWidth(210), 120);
}

// Setting the widgets keeps the items of those that stay (so what they remember stays), adds the
// new ones as children and drops the items of those left out, in the order given.
TEST(MasonryLayoutTest, SetWidgetsKeepsTheItemsOfWidgetsThatStay) {
    QWidget host;
    MasonryLayout* layout = twoColumns(host, {100, 50, 30});
    QWidget* a = boxAt(layout, 0);
    QWidget* b = boxAt(layout, 1);
    QWidget* c = boxAt(layout, 2);
    QLayoutItem* itemOfC = layout->itemAt(2);
    QWidget* d = box(nullptr, 20);
    host.resize(210, 400);
    host.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    layout->setWidgets({c, d, a});
    ASSERT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->itemAt(0), itemOfC);
    EXPECT_EQ(boxAt(layout, 1), d);
    EXPECT_EQ(boxAt(layout, 2), a);
    EXPECT_EQ(d->parentWidget(), &host);
    EXPECT_EQ(b->parentWidget(), &host); // left out of the layout, not deleted
    d->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(c->geometry(), QRect(0, 0, 100, 30));
    EXPECT_EQ(d->geometry(), QRect(110, 0, 100, 20));
    EXPECT_EQ(a->geometry(), QRect(110, 30, 100, 100));
    EXPECT_EQ(layout->heightForWidth(210), 130);
}

} // namespace
} // namespace velmora::ui
