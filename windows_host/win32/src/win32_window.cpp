/*
 * Connects a Win32Window object with its system window in both directions. Create passes the
 * object along with the creation call, WndProc stores it in the window's user data, and later
 * messages reach the virtual MessageHandler through it. Teardown can start from Destroy or from
 * the system's WM_DESTROY; both clear m_windowHandle before going on, so the window is not
 * destroyed twice. A count of live objects decides when the shared window class is unregistered.
 */
#include "windows_host/win32/src/win32_window.h"

#include <dwmapi.h>

namespace velmora::host {

namespace {

// Attribute 20 switches the title bar to the immersive dark mode.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;
constexpr const wchar_t* kThemeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kLightThemeValue = L"AppsUseLightTheme";

// Raised in every constructor, lowered in every destructor: the class is unregistered only
// when no window object is left.
int g_activeWindowCount = 0;

// Remembers whether the window class is registered in this process.
class WindowClassRegistrar {
public:
    static WindowClassRegistrar& instance() {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    // The procedure counts only in the call that registers the class; while the class stays
    // registered, later calls ignore it and just return the name.
    const wchar_t* windowClass(WNDPROC procedure) {
        if (!m_registered) {
            WNDCLASSW windowClass{};
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = kWindowClassName;
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon =
                LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIconResource));
            windowClass.lpfnWndProc = procedure;
            RegisterClassW(&windowClass);
            // A failed registration shows when the window cannot be created.
            m_registered = true;
        }
        return kWindowClassName;
    }

    void unregisterWindowClass() {
        UnregisterClassW(kWindowClassName, nullptr);
        // Lets a window created later in the same process register the class again.
        m_registered = false;
    }

private:
    bool m_registered = false;
};

void enableNonClientDpiScaling(HWND window) {
    // Only where the system has it (Windows 10 1607 and later).
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (user32 == nullptr) {
        return;
    }
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
    // Looked up at run time, because a direct import would keep the program from starting on a
    // system without the function.
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr) {
        enable(window);
    }
    FreeLibrary(user32);
}

} // namespace

void UpdateTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    // Only a DWORD is accepted, so a value of another type counts as unreadable too.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue,
                                        RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status == ERROR_SUCCESS) {
        BOOL dark = lightTheme == 0 ? TRUE : FALSE;
        DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
    }
}

Win32Window::Win32Window(DpiForMonitorFunction dpiForMonitor)
    : m_dpiForMonitor(dpiForMonitor) {
    ++g_activeWindowCount;
}

Win32Window::~Win32Window() {
    // Lowered before Destroy, which then sees 0 for the last object and unregisters the class. The
    // derived part of the object is already gone here, so Destroy reaches only the OnDestroy of
    // this class; a derived class has to clean up in its own destructor.
    --g_activeWindowCount;
    Destroy();
}

bool Win32Window::Create(const std::wstring& title, WindowPoint origin, WindowSize size) {
    // A second Create replaces the window. The class stays registered meanwhile, since this object
    // is itself counted.
    Destroy();
    const wchar_t* windowClass =
        WindowClassRegistrar::instance().windowClass(&Win32Window::WndProc);

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    // The nearest monitor is taken, so an origin outside every screen still gives a DPI to scale
    // by.
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const WindowRect rect = scaleWindowRect(origin, size, m_dpiForMonitor(monitor));

    // The last argument carries this object to WM_NCCREATE, which sets m_windowHandle before the
    // call returns; messages handled during creation can already use it.
    HWND window =
        CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, rect.x, rect.y,
                        rect.width, rect.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window == nullptr) {
        return false;
    }
    UpdateTheme(window);
    return OnCreate();
}

bool Win32Window::Show() {
    return ShowWindow(m_windowHandle, SW_SHOWNORMAL) != 0;
}

void Win32Window::Destroy() {
    // Can run more than once for one window: DestroyWindow below sends WM_DESTROY, whose handler
    // calls Destroy again. An override has to bear the repeat.
    OnDestroy();
    if (m_windowHandle != nullptr) {
        HWND window = m_windowHandle;
        // Cleared before DestroyWindow, so that the nested Destroy skips this block.
        m_windowHandle = nullptr;
        DestroyWindow(window);
    }
    if (g_activeWindowCount == 0) {
        WindowClassRegistrar::instance().unregisterWindowClass();
    }
}

void Win32Window::SetChildContent(HWND content) {
    m_childContent = content;
    // The parent comes first, because MoveWindow places a child relative to the client area of its
    // current parent.
    SetParent(content, m_windowHandle);
    const RECT frame = GetClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
               TRUE);
    SetFocus(m_childContent);
}

RECT Win32Window::GetClientArea() const {
    RECT frame{};
    GetClientRect(m_windowHandle, &frame);
    return frame;
}

LRESULT CALLBACK Win32Window::WndProc(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        enableNonClientDpiScaling(window);
        static_cast<Win32Window*>(create->lpCreateParams)->m_windowHandle = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE find no object yet and get the default handling.
    if (self != nullptr) {
        return self->MessageHandler(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::MessageHandler(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
    switch (message) {
    case WM_DESTROY:
        // The system is already destroying the window here. Without a handle, Destroy does its
        // cleanup but does not call DestroyWindow.
        m_windowHandle = nullptr;
        Destroy();
        // A window destroyed by code passes here as well, so with the flag set Destroy ends the
        // message loop just as closing by the user does.
        if (m_quitOnClose) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_DPICHANGED: {
        // The system suggests the rectangle for the new DPI; take it as it is.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        const RECT frame = GetClientArea();
        // The window also gets its size during creation, before there is any content.
        if (m_childContent != nullptr) {
            MoveWindow(m_childContent, frame.left, frame.top, frame.right - frame.left,
                       frame.bottom - frame.top, TRUE);
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (m_childContent != nullptr) {
            SetFocus(m_childContent);
        }
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        UpdateTheme(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_windowHandle, message, wparam, lparam);
}

bool Win32Window::OnCreate() {
    return true;
}

void Win32Window::OnDestroy() {}

} // namespace velmora::host
