/*
 * Sets up a console and converts text between the system's UTF-16 and the UTF-8 that the host
 * uses. Each conversion calls the system twice, first to measure and then to fill a buffer of that
 * size, and gives an empty text when either call fails.
 */
#include "windows_host/win32/src/command_line.h"

#include "windows_host/win32/src/linked_engine_api.h"

#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

namespace velmora::host {

void CreateAndAttachConsole() {
    // Fails when the process already has a console; the streams are then left alone.
    if (!AllocConsole()) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio(true);
    linkedEngineApi().resync_output_streams();
}

std::vector<std::string> GetCommandLineArguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return {};
    }
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) {
        result.push_back(Utf8FromUtf16(arguments[i]));
    }
    // CommandLineToArgvW returns one block that holds the strings too, so it is freed once, after
    // the last conversion.
    LocalFree(arguments);
    return result;
}

std::string Utf8FromUtf16(const wchar_t* text) {
    if (text == nullptr) {
        return {};
    }
    const int measured =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    const int length = measured - 1; // without the terminator
    if (measured == 0 || length <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    // The length from wcslen leaves the terminator out, so the output fits the buffer of measured
    // - 1 bytes exactly.
    const int converted =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(wcslen(text)),
                            utf8.data(), length, nullptr, nullptr);
    if (converted == 0) {
        return {};
    }
    return utf8;
}

std::wstring Utf16FromUtf8(const std::string& text) {
    const int measured = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (measured <= 1) {
        return {};
    }
    std::wstring utf16(static_cast<std::size_t>(measured), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, utf16.data(), measured) == 0) {
        return {};
    }
    // The measured size counted the terminator: "ab" measures 3 and is cut to 2.
    utf16.resize(wcslen(utf16.c_str()));
    return utf16;
}

} // namespace velmora::host
