#pragma once

#include "platform/engine/velmora_engine.h"
#include "windows_host/runner/engine_project.h"
#include "windows_host/runner/engine_view_controller.h"
#include "windows_host/win32/src/win32_window.h"

#include <memory>

namespace velmora::host {

// The main window with the engine's view: creating the window starts the engine with the
// project, registers the native plugins, embeds the view as the content and shows the window
// once the engine has drawn its first frame. Every message is offered to the engine first.
class EngineHostWindow : public Win32Window {
public:
    EngineHostWindow(const VelmoraEngineApi& api, const EngineProject& project);
    ~EngineHostWindow() override;

    EngineViewController* viewController() const { return m_viewController.get(); }

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    LRESULT MessageHandler(HWND window, UINT message, WPARAM wparam,
                           LPARAM lparam) noexcept override;

private:
    const VelmoraEngineApi& m_api;
    EngineProject m_project;
    std::unique_ptr<EngineViewController> m_viewController;
};

} // namespace velmora::host
