#pragma once

#include "platform/engine/velmora_engine.h"

#include <QWidget>

namespace velmora::engine {

// The engine's view: the widget the host embeds in its window, holding the application's root
// widget. It draws a frame when asked, also while the host's window is still hidden (then into
// an offscreen image), and tells the host once a frame has been drawn.
class EngineView : public QWidget {
    Q_OBJECT

public:
    explicit EngineView(QWidget* root);

    // Draws a frame at the next pass of the event loop (at most one is pending).
    void scheduleFrame();

    // callback(userData) once, after the next frame.
    void setNextFrameCallback(VelmoraNextFrameCallback callback, void* userData);

    int framesDrawn() const { return m_framesDrawn; }

private:
    void drawFrame();

    bool m_frameScheduled = false;
    int m_framesDrawn = 0;
    VelmoraNextFrameCallback m_nextFrame = nullptr;
    void* m_nextFrameData = nullptr;
};

} // namespace velmora::engine
