#include "platform/ui/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>

namespace velmora::ui {

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, std::function<void()> onPull)
    : QObject(area)
    , m_area(area)
    , m_viewport(area->viewport())
    , m_onPull(std::move(onPull)) {
    m_viewport->installEventFilter(this);
}

// The viewport still sends events while the scroll area is being destroyed (it is the area's
// child), when the area is a QAbstractScrollArea no more: only the viewport's own pointer is
// compared then, and the area is asked only on a mouse press.
bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_startY = m_area->verticalScrollBar()->value() == 0
                           ? static_cast<QMouseEvent*>(event)->position().toPoint().y()
                           : -1;
        } else if (event->type() == QEvent::MouseButtonRelease && m_startY >= 0) {
            const int pulled =
                static_cast<QMouseEvent*>(event)->position().toPoint().y() - m_startY;
            m_startY = -1;
            if (pulled >= kDistancePx && m_onPull) {
                m_onPull();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velmora::ui
