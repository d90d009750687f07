#pragma once

#include "platform/engine/velmora_engine.h"
#include "windows_host/runner/window_geometry.h"

#include <windows.h>

#include <string>

namespace velmora::host {

// A top-level window over the Windows API: registers its window class once per process,
// creates the window hidden and scaled to the DPI of its monitor, keeps a child window (the
// content) filling its client area and focused, follows the user's light or dark theme in the
// title bar, and can end the message loop when it is destroyed.
class Win32Window {
public:
    using DpiForMonitorFunction = uint32_t (*)(VelmoraMonitorHandle monitor);

    // dpiForMonitor gives the DPI that the window is scaled to.
    explicit Win32Window(DpiForMonitorFunction dpiForMonitor);
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window, hidden, at origin and size in logical pixels (96 DPI). True when the
    // window exists and OnCreate succeeded.
    bool Create(const std::wstring& title, WindowPoint origin, WindowSize size);

    // Shows the window; true when it was visible before.
    bool Show();

    // OnDestroy, then the window is destroyed; with no window object left the class is
    // unregistered.
    void Destroy();

    // Makes the window the content: a child filling the client area, with the focus.
    void SetChildContent(HWND content);

    HWND GetHandle() const { return m_windowHandle; }
    void SetQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }
    RECT GetClientArea() const;

protected:
    virtual LRESULT MessageHandler(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept;
    // Called at the end of Create; false makes Create fail.
    virtual bool OnCreate();
    // Called by Destroy.
    virtual void OnDestroy();

private:
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept;

    DpiForMonitorFunction m_dpiForMonitor;
    bool m_quitOnClose = false;
    HWND m_windowHandle = nullptr;
    HWND m_childContent = nullptr;
};

// Dark title bar when the user's "AppsUseLightTheme" is 0, light for any other value; left
// alone when the value cannot be read.
void UpdateTheme(HWND window);

// The window class of the program's top-level windows.
inline constexpr const wchar_t* kWindowClassName = L"ENGINE_HOST_WINDOW";
inline constexpr int kAppIconResource = 101;

} // namespace velmora::host
