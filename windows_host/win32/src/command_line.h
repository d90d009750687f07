#pragma once

#include <string>
#include <vector>

namespace velmora::host {

// Gives the process a console of its own and points the runtime's standard output and error
// at it (used under a debugger without a parent console).
void CreateAndAttachConsole();

// The process's command line split by the system's rules, without the program name, as UTF-8.
std::vector<std::string> GetCommandLineArguments();

// UTF-8 of a zero-terminated UTF-16 text; empty for a missing text or invalid UTF-16.
std::string Utf8FromUtf16(const wchar_t* text);

// UTF-16 of UTF-8 bytes, which end at the first zero byte; empty when nothing converts.
std::wstring Utf16FromUtf8(const std::string& text);

} // namespace velmora::host
