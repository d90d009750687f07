#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace velmora::host::testing {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& path() const { return m_path; }
    std::wstring file(const std::wstring& relative) const { return m_path + L"\\" + relative; }

private:
    std::wstring m_path;
};

// Creates the file (and its folders) with the given contents.
void writeFile(const std::wstring& path, const std::string& contents = {});
std::string readFile(const std::wstring& path);
void makeFolders(const std::wstring& path);

// Dispatches this thread's messages until the predicate holds or the time runs out.
bool pumpUntil(const std::function<bool()>& predicate, DWORD timeoutMs = 10000);

// The folder of the running test program.
std::wstring programFolder();

std::wstring utf16(const std::string& utf8);

} // namespace velmora::host::testing
