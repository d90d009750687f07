/*
 * Implements the engine's C functions with plain structs and one child window per view. The host
 * creates an engine, hands it to a view controller that owns it from then on, and places the
 * view's window inside its own. A forced redraw posts a message; handling it draws a frame, counts
 * it and fires the stored next-frame callback. What happened is kept in the engine, the view and a
 * few globals, which the velmora::standin functions read or set. None of this state is locked, so
 * the calls belong on the thread that runs the message loop.
 */
#include "windows_host/win32/standin_engine/standin_engine.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

// Owned by its engine, so the pointer back stays valid for the registrar's whole life.
struct VelmoraPluginRegistrar {
    VelmoraEngine* engine = nullptr;
    std::string name;
};

struct VelmoraEngine {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring modulePath;
    std::vector<std::string> arguments;
    // One registrar for each plugin name. They are held by pointer, so one handed to a plugin
    // keeps its address while others are added.
    std::map<std::string, std::unique_ptr<VelmoraPluginRegistrar>> registrars;
    // One entry for each registration, in call order; a plugin registered twice appears twice.
    std::vector<std::string> registeredPlugins;
    // Used for one frame only: drawFrame takes it out before calling it.
    VelmoraNextFrameCallback nextFrame = nullptr;
    void* nextFrameData = nullptr;
    VelmoraView* view = nullptr;
    int fontReloads = 0;
};

struct VelmoraView {
    HWND window = nullptr;
    VelmoraEngine* engine = nullptr;
    int framesDrawn = 0;
};

// Owns both parts. Members are destroyed in reverse order, so the view goes before the engine it
// points to. A controller without a view stands for a failed start.
struct VelmoraViewController {
    std::unique_ptr<VelmoraEngine> engine;
    std::unique_ptr<VelmoraView> view;
};

namespace {

constexpr UINT kDrawFrameMessage = WM_APP + 1;
constexpr const wchar_t* kViewClassName = L"VELMORA_STANDIN_VIEW";
// Set by failNextView and cleared by the next controller created for an engine, so it spoils
// exactly one.
bool g_failNextView = false;
int g_liveViews = 0;

// Opens and closes the file for each line, so that another process can read an event as soon as it
// is logged. Binary mode keeps the line end a single '\n'. A file that cannot be opened is
// ignored.
void log(const std::string& line) {
    const wchar_t* path = _wgetenv(L"VELMORA_STANDIN_ENGINE_LOG");
    if (path == nullptr || *path == L'\0') {
        return;
    }
    FILE* file = _wfopen(path, L"ab");
    if (file == nullptr) {
        return;
    }
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

void paintFrame(HDC dc, const RECT& area) {
    HBRUSH background = CreateSolidBrush(RGB(0x1e, 0x88, 0xe5));
    FillRect(dc, &area, background);
    DeleteObject(background);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xff, 0xff, 0xff));
    RECT text = area;
    DrawTextW(dc, L"Velmora", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Draws a frame into memory: the host's window may still be hidden, so nothing reaches the
// screen yet. Then the next-frame callback, once.
void drawFrame(VelmoraView* view) {
    RECT area{};
    GetClientRect(view->window, &area);
    HDC screen = GetDC(view->window);
    HDC memory = CreateCompatibleDC(screen);
    // At least 1 x 1, so that an empty client area still has a bitmap to draw into.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, area.right > 0 ? area.right : 1,
                                            area.bottom > 0 ? area.bottom : 1);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    paintFrame(memory, area);
    // A bitmap cannot be deleted while it is selected, so the old one goes back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(view->window, screen);
    ++view->framesDrawn;
    log("frame");

    VelmoraEngine* engine = view->engine;
    VelmoraNextFrameCallback callback = engine->nextFrame;
    void* data = engine->nextFrameData;
    // Cleared before the call, so that the callback may set a new one for the following frame
    // without losing it on return.
    engine->nextFrame = nullptr;
    engine->nextFrameData = nullptr;
    if (callback != nullptr) {
        callback(data);
    }
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* view = reinterpret_cast<VelmoraView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    // The only message that counts a frame and fires the callback; WM_PAINT just puts the same
    // picture on the screen.
    case kDrawFrameMessage:
        if (view != nullptr) {
            drawFrame(view);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint also marks the area as drawn; without it the system would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        RECT area{};
        GetClientRect(window, &area);
        paintFrame(dc, area);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the background as erased, since paintFrame fills the whole area anyway and
        // erasing first would flicker.
        return 1;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool registerViewClass() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW viewClass{};
        viewClass.lpfnWndProc = &viewProcedure;
        viewClass.hInstance = GetModuleHandleW(nullptr);
        viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        viewClass.lpszClassName = kViewClassName;
        // Only a success is remembered, so a failed registration is tried again for the next view.
        registered = RegisterClassW(&viewClass) != 0;
    }
    return registered;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    // The first call measures and the second writes. The length is passed explicitly, so no
    // closing zero is counted: the single character U+00E9 gives a size of 2.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(),
                        size, nullptr, nullptr);
    return result;
}

} // namespace

namespace velmora::standin {

// Refers to the engine's own list: it grows with later registrations and must not be used after
// the engine is destroyed. The engine must not be null.
const std::vector<std::string>& registeredPlugins(VelmoraEngineRef engine) {
    return engine->registeredPlugins;
}

const std::vector<std::string>& entrypointArguments(VelmoraEngineRef engine) {
    return engine->arguments;
}

int fontReloads(VelmoraEngineRef engine) {
    return engine->fontReloads;
}

int framesDrawn(VelmoraViewRef view) {
    return view->framesDrawn;
}

int liveViews() {
    return g_liveViews;
}

void failNextView() {
    g_failNextView = true;
}

} // namespace velmora::standin

extern "C" {

// Copies every string it keeps, so the properties need not outlive the call. Null is returned for
// a missing module path or one that names no file; otherwise the caller owns the engine until it
// gives it to a view controller.
VelmoraEngineRef velmora_engine_create(const VelmoraEngineProperties* properties) {
    if (properties == nullptr || properties->module_path == nullptr) {
        return nullptr;
    }
    auto engine = std::make_unique<VelmoraEngine>();
    engine->assetsPath = properties->assets_path ? properties->assets_path : L"";
    engine->icuDataPath = properties->icu_data_path ? properties->icu_data_path : L"";
    engine->modulePath = properties->module_path;
    for (std::size_t i = 0; i < properties->entrypoint_argc; ++i) {
        const char* argument = properties->entrypoint_argv[i];
        engine->arguments.emplace_back(argument ? argument : "");
    }
    const DWORD attributes = GetFileAttributesW(engine->modulePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        log("no-module " + utf8(engine->modulePath));
        return nullptr;
    }
    log("engine " + utf8(engine->modulePath));
    for (std::size_t i = 0; i < engine->arguments.size(); ++i) {
        // Numbered from 1 in the log: the argument at index 0 is written as "argument 1".
        log("argument " + std::to_string(i + 1) + " " + engine->arguments[i]);
    }
    return engine.release();
}

// Only for an engine that no controller has taken over; a controller deletes its engine itself,
// and a second delete would be an error.
bool velmora_engine_destroy(VelmoraEngineRef engine) {
    if (engine == nullptr) {
        return false;
    }
    delete engine;
    return true;
}

VelmoraViewControllerRef velmora_view_controller_create(int width, int height,
                                                        VelmoraEngineRef engine) {
    if (engine == nullptr) {
        return nullptr;
    }
    auto controller = std::make_unique<VelmoraViewController>();
    // Ownership passes before anything can fail, so the caller must not destroy the engine even
    // when it gets a controller without a view. Only a null engine gives a null controller.
    controller->engine.reset(engine);
    if (g_failNextView) {
        g_failNextView = false;
        return controller.release();
    }
    if (!registerViewClass()) {
        return controller.release();
    }
    auto view = std::make_unique<VelmoraView>();
    view->engine = engine;
    // Parked under the message-only window until the host makes it its content.
    view->window =
        CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                        HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), view.get());
    if (view->window == nullptr) {
        return controller.release();
    }
    // Counted only once the window exists, so failed attempts leave the number alone.
    ++g_liveViews;
    log("view " + std::to_string(width) + "x" + std::to_string(height));
    engine->view = view.get();
    controller->view = std::move(view);
    return controller.release();
}

void velmora_view_controller_destroy(VelmoraViewControllerRef controller) {
    if (controller == nullptr) {
        return;
    }
    if (controller->view) {
        // The window goes while the view still exists, because messages sent during its
        // destruction look the view up through the window's user data.
        DestroyWindow(controller->view->window);
        --g_liveViews;
        log("view-destroyed");
    }
    delete controller;
}

VelmoraEngineRef velmora_view_controller_get_engine(VelmoraViewControllerRef controller) {
    return controller != nullptr ? controller->engine.get() : nullptr;
}

// Null for a controller whose view could not be made, which is how a host learns of the failure.
VelmoraViewRef velmora_view_controller_get_view(VelmoraViewControllerRef controller) {
    return controller != nullptr ? controller->view.get() : nullptr;
}

void velmora_view_controller_force_redraw(VelmoraViewControllerRef controller) {
    if (controller != nullptr && controller->view) {
        InvalidateRect(controller->view->window, nullptr, FALSE);
        // Posted, because a hidden window gets no WM_PAINT. The frame is drawn when the message
        // loop runs, so a next-frame callback set after this call but before that is still fired.
        PostMessageW(controller->view->window, kDrawFrameMessage, 0, 0);
    }
}

bool velmora_view_controller_handle_top_level_message(VelmoraViewControllerRef controller,
                                                      VelmoraWindowHandle window, uint32_t message,
                                                      uintptr_t wparam, intptr_t lparam,
                                                      intptr_t* result) {
    (void)window;
    (void)wparam;
    (void)lparam;
    // With WM_APP at 0x8000 the one message claimed is 0x8123. The result is written for that
    // message only; for others the host goes on with its own handling.
    if (controller == nullptr || message != velmora::standin::kEngineHandledMessage) {
        return false;
    }
    *result = velmora::standin::kEngineHandledResult;
    return true;
}

VelmoraWindowHandle velmora_view_get_window(VelmoraViewRef view) {
    return view != nullptr ? view->window : nullptr;
}

// Replaces a callback still waiting, and null removes it. It requests no frame: the callback waits
// for the next one drawn.
void velmora_engine_set_next_frame_callback(VelmoraEngineRef engine,
                                            VelmoraNextFrameCallback callback, void* userData) {
    if (engine == nullptr) {
        return;
    }
    engine->nextFrame = callback;
    engine->nextFrameData = userData;
}

void velmora_engine_reload_system_fonts(VelmoraEngineRef engine) {
    if (engine != nullptr) {
        ++engine->fontReloads;
        log("fonts-reloaded");
    }
}

VelmoraPluginRegistrarRef velmora_engine_get_plugin_registrar(VelmoraEngineRef engine,
                                                              const char* pluginName) {
    if (engine == nullptr || pluginName == nullptr) {
        return nullptr;
    }
    // Indexing adds an empty entry for a new name, which is filled below; a known name gives the
    // same registrar again. The engine keeps the ownership.
    std::unique_ptr<VelmoraPluginRegistrar>& registrar = engine->registrars[pluginName];
    if (!registrar) {
        registrar = std::make_unique<VelmoraPluginRegistrar>();
        registrar->engine = engine;
        registrar->name = pluginName;
    }
    return registrar.get();
}

void velmora_plugin_registrar_register_plugin(VelmoraPluginRegistrarRef registrar) {
    if (registrar != nullptr) {
        registrar->engine->registeredPlugins.push_back(registrar->name);
        log("plugin " + registrar->name);
    }
}

uint32_t velmora_get_dpi_for_monitor(VelmoraMonitorHandle monitor) {
    // Per-monitor DPI where the system has it (Windows 8.1 and later), else the system DPI.
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (shcore != nullptr) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0;
        UINT y = 0;
        const bool found = getDpi != nullptr &&
                           SUCCEEDED(getDpi(static_cast<HMONITOR>(monitor), 0, &x, &y)) && x > 0;
        // The function pointer is dead once the library is released, so it is called before this
        // point and only its results are used afterwards.
        FreeLibrary(shcore);
        if (found) {
            return x;
        }
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // 96 is the DPI of an unscaled screen and stands in when the system reports nothing usable;
    // 150% scaling would be 144.
    return dpi > 0 ? static_cast<uint32_t>(dpi) : 96;
}

void velmora_resync_output_streams(void) {
    std::fflush(stdout);
    std::fflush(stderr);
}

} // extern "C"
