/*
 * Ties links of the velmora scheme to this executable and answers a link that asks to show a saved
 * receipt. Registration writes the command with which Windows starts the program, the link being
 * its argument. For a link, the arguments yield a file name, the name is looked up in two user
 * folders, and the path found goes to a reveal function. The path helpers report failure as an
 * empty string, which the next step tests, so a failed step ends the work quietly.
 */
#include "windows_host/win32/src/url_protocol.h"

#include "windows_host/runner/link_mode.h"
#include "windows_host/win32/src/command_line.h"

#include <windows.h>

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

namespace velmora::host {

namespace {

constexpr DWORD kModulePathCapacity = MAX_PATH; // 260

struct RegistryValue {
    const wchar_t* key;
    const wchar_t* name; // nullptr: the key's default value
    std::wstring data;
};

std::wstring knownFolderPath(REFKNOWNFOLDERID folder) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &path)) && path != nullptr) {
        result = path;
    }
    // The buffer has to be released whether or not the call succeeded; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    return result;
}

bool isExistingFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

std::wstring ExecutablePath() {
    wchar_t buffer[kModulePathCapacity];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, kModulePathCapacity);
    // A path that does not fit is cut and the returned length is then the capacity, 260, so 259
    // characters is the longest path accepted.
    if (length == 0 || length >= kModulePathCapacity) {
        return {}; // failed, or the path was cut off
    }
    return std::wstring(buffer, length);
}

std::wstring UrlProtocolCommand(const std::wstring& executablePath) {
    if (executablePath.empty() || executablePath.find(L'"') != std::wstring::npos) {
        return {};
    }
    // C:\Apps\v.exe gives "C:\Apps\v.exe" "%1"; the quotes keep a path or a link with blanks
    // together as one argument.
    return L"\"" + executablePath + L"\" \"%1\"";
}

void RegisterUrlProtocol() {
    HKEY existing = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUrlSchemeKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        RegCloseKey(existing);
        return;
    }
    const std::wstring command = UrlProtocolCommand(ExecutablePath());
    if (command.empty()) {
        return;
    }
    const RegistryValue values[] = {
        {kUrlSchemeKey, nullptr, L"URL:Velmora Protocol"},
        {kUrlSchemeKey, L"URL Protocol", L""},
        {kUrlSchemeCommandKey, nullptr, command},
    };
    for (const RegistryValue& value : values) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, value.key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
            continue;
        }
        // The size of REG_SZ data is in bytes and includes the closing zero: the 20 characters of
        // "URL:Velmora Protocol" give 21 * 2 = 42.
        const DWORD size = static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t));
        RegSetValueExW(key, value.name, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.data.c_str()), size);
        RegCloseKey(key);
    }
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == L'\\' || folder.back() == L'/') {
        return folder + name;
    }
    return folder + L"\\" + name;
}

ReceiptLookupFolders UserReceiptLookupFolders() {
    return ReceiptLookupFolders{knownFolderPath(FOLDERID_Downloads),
                                knownFolderPath(FOLDERID_Documents)};
}

std::wstring ResolveReceiptPath(const std::wstring& fileName, const ReceiptLookupFolders& folders) {
    // The name is checked before it is joined to a folder, so a rejected name never leads to a
    // file lookup.
    if (fileName.empty() || !isPlainFileName(Utf8FromUtf16(fileName.c_str()))) {
        return {};
    }
    std::vector<std::wstring> candidates;
    // The order of the candidates is the order of preference: with the same name in both folders,
    // the one in Downloads wins.
    if (!folders.downloads.empty()) {
        candidates.push_back(JoinPath(folders.downloads, fileName));
    }
    if (!folders.documents.empty()) {
        candidates.push_back(JoinPath(JoinPath(folders.documents, L"Velmora Receipts"), fileName));
    }
    for (const std::wstring& candidate : candidates) {
        if (isExistingFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

std::wstring ResolveReceiptPath(const std::wstring& fileName) {
    return ResolveReceiptPath(fileName, UserReceiptLookupFolders());
}

bool RevealInExplorer(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    // The explorer of the Windows folder, never one found in the current directory (link mode
    // often runs where a browser saved its downloads).
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, not a length, and the
    // buffer must not be used.
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    const std::wstring explorer = JoinPath(std::wstring(windows, length), L"explorer.exe");
    const std::wstring parameters = L"/select,\"" + path + L"\"";
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", explorer.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
    // The returned handle is really a number: ShellExecuteW reports success with a value above 32
    // and an error with a lower one.
    return result > 32;
}

bool HandleRevealPdfLink(const std::vector<std::string>& arguments,
                         const ReceiptLookupFolders& folders, const RevealFunction& reveal) {
    const std::optional<std::string> name = revealPdfFileName(arguments);
    if (!name) {
        return false;
    }
    const std::wstring fileName = Utf16FromUtf8(*name);
    if (fileName.empty()) {
        return false;
    }
    // The lookup checks the name again after its conversion to UTF-16, which is the form that
    // reaches the file system.
    const std::wstring path = ResolveReceiptPath(fileName, folders);
    if (path.empty()) {
        return false;
    }
    return reveal(path);
}

bool HandleRevealPdfLink(const std::vector<std::string>& arguments) {
    return HandleRevealPdfLink(arguments, UserReceiptLookupFolders(), &RevealInExplorer);
}

} // namespace velmora::host
