#include "windows_host/win32/src/engine_host_window.h"

#include "windows_host/runner/plugins.h"
#include "windows_host/win32/src/linked_engine_api.h"
#include "windows_host/win32/standin_engine/standin_engine.h"
#include "windows_host/win32/tests/win32_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace velmora::host {
namespace {

using testing::pumpUntil;
using testing::TempDir;

// Ignores the monitor, so the scaled rectangles come out the same on any screen.
uint32_t dpi120(VelmoraMonitorHandle) {
    return 120;
}
uint32_t dpi144(VelmoraMonitorHandle) {
    return 144;
}

class EngineHostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // writeFile also creates the data folder. The test of failing creation deletes this file
        // again to get a controller without an engine.
        testing::writeFile(m_dir.file(L"data\\app.so"), "module");
        m_project = engineProjectForExecutableFolder(m_dir.path());
    }

    // Outer rectangle in screen coordinates, frame included, which is what the origin and size
    // given to Create describe.
    static RECT windowRect(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect;
    }

    TempDir m_dir;
    EngineProject m_project;
};

TEST_F(EngineHostWindowTest, HiddenUntilTheFirstFrameThenShownWithTheViewAsContent) {
    EngineHostWindow window(linkedEngineApi(), m_project);
    ASSERT_TRUE(window.Create(L"Velmora", kMainWindowOrigin, kMainWindowSize));
    HWND handle = window.GetHandle();
    ASSERT_NE(handle, nullptr);
    // No message has been pumped at this point, so a window that Create showed by itself would be
    // caught here.
    EXPECT_FALSE(IsWindowVisible(handle));
    VelmoraViewRef view = window.viewController()->view();
    EXPECT_EQ(standin::framesDrawn(view), 0);

    wchar_t className[64] = {};
    GetClassNameW(handle, className, 64);
    EXPECT_STREQ(className, L"ENGINE_HOST_WINDOW");
    wchar_t title[64] = {};
    GetWindowTextW(handle, title, 64);
    EXPECT_STREQ(title, L"Velmora");

    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(handle) != FALSE; }));
    // At least one, not exactly one: pumpUntil empties the whole queue between two looks at the
    // predicate, so more frames may have been drawn by now.
    EXPECT_GE(standin::framesDrawn(view), 1) << "shown before the first frame";

    HWND content = static_cast<HWND>(window.viewController()->viewWindow());
    EXPECT_EQ(GetParent(content), handle);
    RECT client = window.GetClientArea();
    RECT contentRect{};
    GetClientRect(content, &contentRect);
    EXPECT_EQ(contentRect.right, client.right);
    EXPECT_EQ(contentRect.bottom, client.bottom);

    // Resized, the view still covers the whole client area.
    SetWindowPos(handle, nullptr, 0, 0, 800, 500, SWP_NOMOVE | SWP_NOZORDER);
    // 800 x 500 is the outer size, so the client area is read again. SetWindowPos delivers the
    // size change before it returns, hence no pumping.
    client = window.GetClientArea();
    GetClientRect(content, &contentRect);
    EXPECT_EQ(contentRect.right, client.right);
    EXPECT_EQ(contentRect.bottom, client.bottom);
}

TEST_F(EngineHostWindowTest, PlacedAtTheMonitorsDpi) {
    // The tables are locals because the cases hold pointers to them; they must outlive the loop.
    VelmoraEngineApi at96 = linkedEngineApi();
    VelmoraEngineApi at120 = linkedEngineApi();
    at120.get_dpi_for_monitor = &dpi120;
    VelmoraEngineApi at144 = linkedEngineApi();
    at144.get_dpi_for_monitor = &dpi144;
    struct ApiCase {
        const VelmoraEngineApi* api;
        RECT expected;
    };
    // The unchanged table reports the real monitor's DPI, so its expected rectangle holds only
    // where that is 96; elsewhere the case is skipped.
    const bool systemAt96 = linkedEngineApi().get_dpi_for_monitor(nullptr) == 96;
    // Origin and size are scaled separately by dpi / 96 and cut to whole pixels. At 120, 10
    // becomes 12.5 and then 12, 1366 becomes 1707.5 and then 1707, and 768 becomes 960. The right
    // edge is therefore 12 + 1707 = 1719, while scaling the edge 1376 itself would give 1720.
    const ApiCase cases[] = {
        {&at120, {12, 12, 12 + 1707, 12 + 960}},
        {&at144, {15, 15, 15 + 2049, 15 + 1152}},
        {&at96, {10, 10, 10 + 1366, 10 + 768}},
    };
    for (const ApiCase& c : cases) {
        if (c.api == &at96 && !systemAt96) {
            continue;
        }
        // The system limits a window to a little more than the screen.
        if (c.expected.right - c.expected.left > GetSystemMetrics(SM_CXMAXTRACK) ||
            c.expected.bottom - c.expected.top > GetSystemMetrics(SM_CYMAXTRACK)) {
            std::printf("screen too small for %ld x %ld, case skipped\n",
                        c.expected.right - c.expected.left, c.expected.bottom - c.expected.top);
            continue;
        }
        EngineHostWindow window(*c.api, m_project);
        ASSERT_TRUE(window.Create(L"Velmora", kMainWindowOrigin, kMainWindowSize));
        const RECT rect = windowRect(window.GetHandle());
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
    }
}

TEST_F(EngineHostWindowTest, PluginsFontsAndMessagesGoToTheEngine) {
    EngineHostWindow window(linkedEngineApi(), m_project);
    ASSERT_TRUE(window.Create(L"Velmora", kMainWindowOrigin, kMainWindowSize));
    VelmoraEngineRef engine = window.viewController()->engine();
    // Comparing whole vectors checks the order as well as the names, so a missing, doubled or
    // moved plugin fails.
    const std::vector<std::string> expected(kPluginRegistrarNames.begin(),
                                            kPluginRegistrarNames.end());
    EXPECT_EQ(standin::registeredPlugins(engine), expected);

    // SendMessageW returns only after the window procedure has run, so the count can be read at
    // once.
    SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0);
    EXPECT_EQ(standin::fontReloads(engine), 1);

    // A message the engine handles gets the engine's result.
    EXPECT_EQ(SendMessageW(window.GetHandle(), standin::kEngineHandledMessage, 0, 0),
              standin::kEngineHandledResult);
}

TEST_F(EngineHostWindowTest, ClosingReleasesTheEngineAndEndsTheMessageLoop) {
    // Taken before the window exists, so the test does not rely on the count starting at zero.
    const int viewsBefore = standin::liveViews();
    // On the heap so that the object outlives its native window: the checks after WM_CLOSE read
    // it, and the reset at the end runs the destructor on a window already closed.
    auto window = std::make_unique<EngineHostWindow>(linkedEngineApi(), m_project);
    ASSERT_TRUE(window->Create(L"Velmora", kMainWindowOrigin, kMainWindowSize));
    window->SetQuitOnClose(true);
    HWND handle = window->GetHandle();
    EXPECT_EQ(standin::liveViews(), viewsBefore + 1);

    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window->GetHandle(), nullptr);
    EXPECT_EQ(window->viewController(), nullptr);
    EXPECT_EQ(standin::liveViews(), viewsBefore);
    MSG message;
    bool quit = false;
    // Runs until the queue is empty instead of stopping at WM_QUIT. That also takes the quit
    // message off this thread, where later tests pump messages too.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        quit = quit || message.message == WM_QUIT;
    }
    EXPECT_TRUE(quit);
    window.reset();
}

TEST_F(EngineHostWindowTest, CreateFailsWithoutEngineOrView) {
    {
        // The module file is still in place here, so the failure comes from the view alone.
        standin::failNextView();
        EngineHostWindow window(linkedEngineApi(), m_project);
        EXPECT_FALSE(window.Create(L"Velmora", kMainWindowOrigin, kMainWindowSize));
    }
    {
        DeleteFileW(m_dir.file(L"data\\app.so").c_str());
        EngineHostWindow window(linkedEngineApi(), m_project);
        EXPECT_FALSE(window.Create(L"Velmora", kMainWindowOrigin, kMainWindowSize));
        // After this failure the controller exists but has no engine, so a non-null controller
        // does not prove that Create succeeded.
        ASSERT_NE(window.viewController(), nullptr);
        EXPECT_EQ(window.viewController()->engine(), nullptr);
    }
}

TEST_F(EngineHostWindowTest, TitleBarFollowsTheThemeSettingWithoutFailing) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                              0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // 0 selects dark apps. It is written before Create, so both the creation and the colour
    // message below run with the value present.
    const DWORD dark = 0;
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dark),
                   sizeof(dark));
    RegCloseKey(key);
    EngineHostWindow window(linkedEngineApi(), m_project);
    EXPECT_TRUE(window.Create(L"Velmora", kMainWindowOrigin, kMainWindowSize));
    SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    RegDeleteKeyValueW(HKEY_CURRENT_USER,
                       L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme");
}

} // namespace
} // namespace velmora::host
