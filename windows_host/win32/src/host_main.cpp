/*
 * Runs the program from start to exit code. A command line whose first link is not a password
 * reset is dealt with at once and ends the process without a window. Otherwise the URL scheme is
 * registered, the arguments go to the engine through the project, and window messages are
 * dispatched until the loop is told to quit.
 */
#include "windows_host/win32/src/host_main.h"

#include "windows_host/runner/engine_project.h"
#include "windows_host/runner/link_mode.h"
#include "windows_host/runner/window_geometry.h"
#include "windows_host/win32/src/command_line.h"
#include "windows_host/win32/src/engine_host_window.h"
#include "windows_host/win32/src/linked_engine_api.h"
#include "windows_host/win32/src/url_protocol.h"

#include <windows.h>

#include <objbase.h>

namespace velmora::host {

namespace {

std::wstring executableFolder() {
    const std::wstring path = ExecutablePath();
    const std::size_t separator = path.find_last_of(L"\\/");
    // Cut before the last separator; a path without one gives an empty folder, with which RunHost
    // creates no window and returns 1.
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

} // namespace

int RunHost() {
    // A console for developers: the parent's, or a new one under a debugger.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        CreateAndAttachConsole();
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // The data folder beside the executable, never one in the current directory.
    const std::wstring folder = executableFolder();
    EngineProject project = engineProjectForExecutableFolder(folder);
    std::vector<std::string> arguments = GetCommandLineArguments();

    if (HasProtocolLink(arguments) && !HasPasswordResetLink(arguments)) {
        HandleRevealPdfLink(arguments);
        CoUninitialize();
        return 0;
    }

    RegisterUrlProtocol();
    // Must come before the window is made, because the window keeps its own copy of the project.
    project.entrypointArguments = std::move(arguments);

    auto window = std::make_unique<EngineHostWindow>(linkedEngineApi(), project);
    if (folder.empty() || !window->Create(L"Velmora", kMainWindowOrigin, kMainWindowSize)) {
        return 1;
    }
    window->SetQuitOnClose(true);

    MSG message;
    // GetMessageW returns 0 on WM_QUIT, which ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return 0;
}

} // namespace velmora::host
