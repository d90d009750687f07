/*
 * Ties the engine's life to the window's: the engine starts during creation and ends with
 * OnDestroy or the destructor, whichever comes first. In between, the message handler offers
 * messages to the engine and passes those it leaves to the base class.
 */
#include "windows_host/win32/src/engine_host_window.h"

#include "windows_host/runner/plugins.h"

namespace velmora::host {

EngineHostWindow::EngineHostWindow(const VelmoraEngineApi& api, const EngineProject& project)
    : Win32Window(api.get_dpi_for_monitor)
    , m_api(api)
    , m_project(project) {}

EngineHostWindow::~EngineHostWindow() {
    m_viewController.reset();
}

bool EngineHostWindow::OnCreate() {
    if (!Win32Window::OnCreate()) {
        return false;
    }
    const RECT frame = GetClientArea();
    m_viewController.reset();
    m_viewController = std::make_unique<EngineViewController>(m_api, frame.right - frame.left,
                                                              frame.bottom - frame.top, m_project);
    // Either handle can be missing after construction, and the steps below need both.
    if (m_viewController->engine() == nullptr || m_viewController->view() == nullptr) {
        return false;
    }
    RegisterPlugins(m_api, m_viewController->engine());
    SetChildContent(static_cast<HWND>(m_viewController->viewWindow()));
    // Set before forceRedraw, so that the callback is in place when the requested frame arrives.
    m_viewController->setNextFrameCallback([this] { Show(); });
    m_viewController->forceRedraw();
    return true;
}

void EngineHostWindow::OnDestroy() {
    m_viewController.reset();
}

LRESULT EngineHostWindow::MessageHandler(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) noexcept {
    // Without a controller, before the engine is made or after it has ended, messages go straight
    // to the base class.
    if (m_viewController) {
        const std::optional<std::intptr_t> result = m_viewController->handleTopLevelWindowProc(
            window, message, static_cast<std::uintptr_t>(wparam),
            static_cast<std::intptr_t>(lparam));
        if (result) {
            return static_cast<LRESULT>(*result);
        }
    }
    if (message == WM_FONTCHANGE && m_viewController) {
        m_viewController->reloadSystemFonts();
    }
    return Win32Window::MessageHandler(window, message, wparam, lparam);
}

} // namespace velmora::host
