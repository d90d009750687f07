#pragma once

#include <functional>
#include <string>
#include <vector>

// The "velmora" URL scheme for the current Windows user, and link mode.
namespace velmora::host {

inline constexpr const wchar_t* kUrlSchemeKey = L"Software\\Classes\\velmora";
inline constexpr const wchar_t* kUrlSchemeCommandKey =
    L"Software\\Classes\\velmora\\shell\\open\\command";

// Writes the scheme's registry values under HKEY_CURRENT_USER when its key is missing; an
// existing key is never changed. Failures are silent.
void RegisterUrlProtocol();

// The scheme's command for an executable: the path in double quotes, a blank and "%1" in
// double quotes. Empty for a path that could not be quoted (one holding a double quote).
std::wstring UrlProtocolCommand(const std::wstring& executablePath);

// The full path of the running executable; empty when it cannot be read whole.
std::wstring ExecutablePath();

// An empty folder gives the name; a folder ending in "\" or "/" is followed by the name
// directly; otherwise folder, "\" and name.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

struct ReceiptLookupFolders {
    std::wstring downloads;
    std::wstring documents;
};

// The user's Downloads and Documents known folders (empty when unknown).
ReceiptLookupFolders UserReceiptLookupFolders();

// The first of <Downloads>\<name> and <Documents>\Velmora Receipts\<name> that exists and is
// not a folder, or empty. An unknown folder is skipped.
std::wstring ResolveReceiptPath(const std::wstring& fileName, const ReceiptLookupFolders& folders);
std::wstring ResolveReceiptPath(const std::wstring& fileName);

// Starts the file explorer with the file selected; true when it was started.
bool RevealInExplorer(const std::wstring& path);

using RevealFunction = std::function<bool(const std::wstring& path)>;

// Handles the first reveal-pdf link among the arguments; true only when the file explorer was
// started for a found file.
bool HandleRevealPdfLink(const std::vector<std::string>& arguments,
                         const ReceiptLookupFolders& folders, const RevealFunction& reveal);
bool HandleRevealPdfLink(const std::vector<std::string>& arguments);

} // namespace velmora::host
