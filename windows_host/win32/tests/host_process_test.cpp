// Starts bin\velmora.exe as a user or a link would, and follows it through the stand-in
// engine's log and the registry.
#include "windows_host/win32/src/url_protocol.h"
#include "windows_host/win32/tests/win32_test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

using testing::readFile;
using testing::TempDir;

// Runs the built program as a separate process, so a test judges it by its exit code, its window
// and the traces it leaves. The log path and the scheme key are set up anew for each test.
class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_program = testing::programFolder() + L"\\velmora.exe";
        // A fatal failure here keeps the test body from running when the program does not lie
        // beside the test executable.
        ASSERT_NE(GetFileAttributesW(m_program.c_str()), INVALID_FILE_ATTRIBUTES);
        m_log = m_dir.file(L"engine.log");
        // The child inherits this through the null environment passed to CreateProcessW, so it
        // must be set before start.
        SetEnvironmentVariableW(L"VELMORA_STANDIN_ENGINE_LOG", m_log.c_str());
        // Cleared before the test as well as after it, because a run that was cut short may have
        // left the key, and registration leaves an existing key alone.
        RegDeleteTreeW(HKEY_CURRENT_USER, kUrlSchemeKey);
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"VELMORA_STANDIN_ENGINE_LOG", nullptr);
        RegDeleteTreeW(HKEY_CURRENT_USER, kUrlSchemeKey);
    }

    // Starts the program with a command line of quoted arguments.
    PROCESS_INFORMATION start(const std::wstring& program, const std::vector<std::wstring>& args,
                              const std::wstring& workingDirectory = {}) {
        // Arguments are wrapped in quotes but not escaped: "two words" stays one argument, while
        // one that holds a quote or ends in a backslash would be split wrongly.
        std::wstring commandLine = L"\"" + program + L"\"";
        for (const std::wstring& argument : args) {
            commandLine += L" \"" + argument + L"\"";
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        // CreateProcessW may write to the command line, so it gets the string's own mutable
        // buffer.
        const BOOL started = CreateProcessW(
            program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
            workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &process);
        // Not an ASSERT, which needs a function returning void. After a failed start the handles
        // are null and finish returns -1.
        EXPECT_TRUE(started);
        return process;
    }

    // Exit code of a run that ends by itself; -1 when it did not end in time.
    int finish(PROCESS_INFORMATION& process, DWORD timeoutMs = 30000) {
        DWORD code = static_cast<DWORD>(-1);
        if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &code);
        } else {
            // The 99 is never returned: code is read only when the process ended by itself, so a
            // timeout still yields -1.
            TerminateProcess(process.hProcess, 99);
            // Termination is asynchronous. Waiting for it lets go of the log file before the
            // fixture removes its folder.
            WaitForSingleObject(process.hProcess, 5000);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return static_cast<int>(code);
    }

    int run(const std::vector<std::wstring>& args) {
        PROCESS_INFORMATION process = start(m_program, args);
        return finish(process);
    }

    static bool schemeKeyExists() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUrlSchemeKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

    TempDir m_dir;
    std::wstring m_program;
    std::wstring m_log;
};

TEST_F(HostProcessTest, LinkModeExitsWithZeroWithoutWindowEngineOrRegistration) {
    // The link may be in any letter case, name another action or stand between other arguments.
    const std::vector<std::wstring> cases[] = {
        {L"VELMORA://REVEAL-PDF?name=missing.pdf"},
        {L"velmora://open?x=1"},
        {L"first", L"Velmora://x", L"last"},
    };
    for (const std::vector<std::wstring>& args : cases) {
        EXPECT_EQ(run(args), 0) << testing::readFile(m_log);
    }
    // One check covers all the runs, as they share the log. readFile returns an empty string for a
    // missing file too, so a log that was never created passes.
    EXPECT_EQ(readFile(m_log), "") << "link mode started the engine";
    EXPECT_FALSE(schemeKeyExists());
}

TEST_F(HostProcessTest, NormalStartShowsTheWindowAfterTheFirstFrameAndExitsZeroOnClose) {
    PROCESS_INFORMATION process = start(m_program, {L"one", L"two words", L"\u00fc"});
    HWND window = nullptr;
    std::string logAtShow;
    // The window belongs to another process, so pumpUntil serves only as a polling loop with a
    // time limit.
    const bool shown = testing::pumpUntil(
        [&] {
            window = FindWindowW(L"ENGINE_HOST_WINDOW", L"Velmora");
            if (window != nullptr && IsWindowVisible(window)) {
                // Copied the moment the window is first seen visible. A log read later would hold
                // a frame line even if the window had been shown too early.
                logAtShow = readFile(m_log);
                return true;
            }
            return false;
        },
        30000);
    ASSERT_TRUE(shown) << readFile(m_log);
    EXPECT_NE(logAtShow.find("\nframe\n"), std::string::npos) << logAtShow;

    // Posted, not sent, so that the test does not block while the other process shuts down.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(process), 0);

    const std::string log = readFile(m_log);
    // Numbering starts at 1. U+00FC appears in the log as the UTF-8 bytes C3 BC, and the missing
    // fourth argument shows that "two words" was not split.
    EXPECT_NE(log.find("argument 1 one\nargument 2 two words\nargument 3 \xC3\xBC\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("argument 4"), std::string::npos) << log;
    EXPECT_NE(log.find("plugin velmora.audio_playback\n"), std::string::npos) << log;
    EXPECT_NE(log.find("view-destroyed\n"), std::string::npos) << log;

    // The first normal start registered the scheme for this executable.
    EXPECT_TRUE(schemeKeyExists());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kUrlSchemeCommandKey, 0, KEY_READ, &key),
              ERROR_SUCCESS);
    wchar_t command[1024] = {};
    DWORD size = sizeof(command);
    RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(command), &size);
    RegCloseKey(key);
    EXPECT_EQ(std::wstring(command), L"\"" + m_program + L"\" \"%1\"");
}

TEST_F(HostProcessTest, WithoutItsOwnDataFolderTheProgramExitsWithOne) {
    // A copy without data\ beside it, started from the folder that has one.
    const std::wstring copy = m_dir.file(L"velmora.exe");
    ASSERT_TRUE(CopyFileW(m_program.c_str(), copy.c_str(), FALSE));
    // The working directory does have a data folder, so a lookup relative to it would succeed.
    // Exit code 1 shows that the folder beside the executable is what counts.
    PROCESS_INFORMATION process = start(copy, {}, testing::programFolder());
    EXPECT_EQ(finish(process), 1);
    EXPECT_NE(readFile(m_log).find("no-module "), std::string::npos) << readFile(m_log);
    EXPECT_EQ(FindWindowW(L"ENGINE_HOST_WINDOW", nullptr), nullptr);
}

} // namespace
} // namespace velmora::host
