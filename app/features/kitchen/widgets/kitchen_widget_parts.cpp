/*
 * Supplies a row that reacts to taps and a frameless, vertically scrolling area with a white
 * content widget.
 */
#include "app/features/kitchen/widgets/kitchen_widget_parts.h"

#include "app/styles/app_style.h"

#include <QMouseEvent>
#include <QScrollArea>

namespace velmora {

void KitchenTappableRow::mouseReleaseEvent(QMouseEvent* event) {
    // The position is relative to the row, so releasing after dragging off it cancels the tap.
    if (onTap && rect().contains(event->position().toPoint())) {
        onTap();
    }
}

QScrollArea* kitchenWhiteScrollArea(QWidget* content, const QString& objectName, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach only the viewport's direct child, the content, so widgets deeper
    // inside keep their own backgrounds.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                         "QScrollArea > QWidget > QWidget { background: white; }") +
                          AppStyle::scrollBars());
    content->adjustSize();
    return scroll;
}

} // namespace velmora
