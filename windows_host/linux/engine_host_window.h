#pragma once

#include "platform/engine/velmora_engine.h"
#include "windows_host/runner/engine_project.h"
#include "windows_host/runner/engine_view_controller.h"
#include "windows_host/runner/window_geometry.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace velmora::host {

// The program's one top-level window. Creating it starts the engine with the project, embeds
// the engine's view as the window's content (always filling it and holding the focus),
// registers the native plugins, and shows the window only once the engine has drawn its first
// frame. Every event of the window is offered to the engine first. Closing it ends the engine
// and, with quit-on-close, the event loop.
class EngineHostWindow : public QWidget {
    Q_OBJECT

public:
    EngineHostWindow(const VelmoraEngineApi& api, EngineProject project);
    ~EngineHostWindow() override;

    // Creates the window hidden at origin and size (logical pixels) and starts the engine in
    // it. False when the engine or its view could not be made.
    bool Create(const QString& title, WindowPoint origin, WindowSize size);

    // Ends the engine and hides the window.
    void Destroy();

    void SetQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

    // Shows the window; true when it was visible already.
    bool Show();

    // The embedded view; null before Create and after the window closed.
    QWidget* childContent() const { return m_childContent; }

    EngineViewController* viewController() const { return m_viewController.get(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool OnCreate();
    void OnDestroy();
    void SetChildContent(QWidget* content);

    const VelmoraEngineApi& m_api;
    EngineProject m_project;
    std::unique_ptr<EngineViewController> m_viewController;
    QPointer<QWidget> m_childContent;
    bool m_quitOnClose = false;
};

} // namespace velmora::host
