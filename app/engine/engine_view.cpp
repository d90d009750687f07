/*
 * Draws frames on request, joining requests into one queued call. After a frame the waiting
 * callback is taken out and called once, so a later frame needs a new registration.
 */
#include "app/engine/engine_view.h"

#include <QImage>
#include <QVBoxLayout>

namespace velmora::engine {

EngineView::EngineView(QWidget* root) {
    setObjectName(QStringLiteral("EngineView"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(root);
    setFocusProxy(root);
}

void EngineView::scheduleFrame() {
    if (m_frameScheduled) {
        return;
    }
    m_frameScheduled = true;
    // Queued, so the caller returns before any painting starts, and Qt drops the call if the view
    // is deleted first.
    QMetaObject::invokeMethod(this, &EngineView::drawFrame, Qt::QueuedConnection);
}

void EngineView::setNextFrameCallback(VelmoraNextFrameCallback callback, void* userData) {
    m_nextFrame = callback;
    m_nextFrameData = userData;
    if (callback != nullptr) {
        scheduleFrame();
    }
}

void EngineView::drawFrame() {
    // Cleared before drawing, so a request made during the painting or the callback schedules
    // another frame.
    m_frameScheduled = false;
    if (isVisible()) {
        repaint();
    } else {
        // The host keeps its window hidden until the first frame exists: draw it offscreen,
        // with the application's widgets laid out at the view's size.
        const qreal ratio = devicePixelRatioF();
        // The image is sized in device pixels: 800 x 600 at a ratio of 2 gives 1600 x 1200.
        QImage frame(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        render(&frame);
    }
    ++m_framesDrawn;
    // Copied and cleared before the call, so the callback may register its successor without
    // having it wiped here.
    VelmoraNextFrameCallback callback = m_nextFrame;
    void* userData = m_nextFrameData;
    m_nextFrame = nullptr;
    m_nextFrameData = nullptr;
    if (callback != nullptr) {
        callback(userData);
    }
}

} // namespace velmora::engine
