/*
 * Gives the host tests temporary folders, simple file access, a message pump with a time limit and
 * UTF-8 conversion. File errors are not reported: writeFile does nothing more when it cannot open
 * its file, and readFile returns an empty string. Paths are expected to be absolute, start with a
 * drive and use backslashes.
 */
#include "windows_host/win32/tests/win32_test_support.h"

#include <shellapi.h>

#include <cstdio>

namespace velmora::host::testing {

namespace {

// Works depth first, because RemoveDirectoryW removes only empty folders. Failures are ignored, so
// a file still held open stays, together with the folders above it.
void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                // In a do-while loop, continue jumps to the condition, so FindNextFileW still
                // advances. Following these two entries would recurse without end or climb to the
                // parent.
                continue;
            }
            const std::wstring child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &entry));
        // An open search handle keeps the folder in use, so it is closed before the removal.
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

} // namespace

TempDir::TempDir() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static unsigned counter = 0;
    // CreateDirectoryW fails when the name is taken, for instance by a leftover of an earlier
    // process with the same id; the next number is then tried.
    for (;;) {
        m_path = std::wstring(base) + L"velmora-host-" + std::to_wstring(GetCurrentProcessId()) +
                 L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(m_path.c_str(), nullptr)) {
            break;
        }
    }
}

TempDir::~TempDir() {
    removeTree(m_path);
}

void makeFolders(const std::wstring& path) {
    // Starts at 3 to pass over "C:\". For C:\a\b it creates C:\a at i = 4 and the full path at i =
    // 6. Folders that already exist just make the call fail, which is ignored.
    for (std::size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == L'\\') {
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
        }
    }
}

void writeFile(const std::wstring& path, const std::string& contents) {
    makeFolders(path.substr(0, path.find_last_of(L'\\')));
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file != nullptr) {
        std::fwrite(contents.data(), 1, contents.size(), file);
        std::fclose(file);
    }
}

std::string readFile(const std::wstring& path) {
    std::string contents;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        return contents;
    }
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        contents.append(buffer, read);
    }
    std::fclose(file);
    return contents;
}

bool pumpUntil(const std::function<bool()>& predicate, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // The predicate comes before the deadline, so it is tested at least once even with a timeout
    // of 0.
    while (!predicate()) {
        if (GetTickCount64() > deadline) {
            return false;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
    return true;
}

std::wstring programFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring utf16(const std::string& utf8) {
    // MultiByteToWideChar fails for a length of 0, so empty input is answered here. Otherwise the
    // first call measures and the second converts; with an explicit length no terminator is
    // counted.
    if (utf8.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(),
                        size);
    return result;
}

} // namespace velmora::host::testing
