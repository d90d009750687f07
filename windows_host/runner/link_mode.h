#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Links of the program's own URL scheme, as they arrive on the command line (UTF-8). A link
// "velmora://reveal-pdf?name=<percent-encoded file name>" asks the program to show a saved bill
// in the file manager; the platform code looks the name up and reveals the file.
namespace velmora::host {

inline constexpr std::string_view kUrlScheme = "velmora";
inline constexpr std::string_view kUrlPrefix = "velmora://";
inline constexpr std::string_view kRevealPdfAction = "reveal-pdf";
inline constexpr std::string_view kNameQueryKey = "name";
// "velmora://reset-password?token=…" (a password-reset mail's link) opens the application
// with its "Set a new password" page instead of being handled without a window.
inline constexpr std::string_view kResetPasswordAction = "reset-password";
// Inside the user's Documents folder; the application saves bill PDFs there.
inline constexpr std::string_view kReceiptsFolderName = "Velmora Receipts";

// A copy in which only the ASCII capitals are turned into small letters.
std::string asciiLower(std::string_view text);

// True when any argument begins with "velmora://", in any letter case.
bool HasProtocolLink(const std::vector<std::string>& arguments);

// The raw value of `key` in the link's query (after the first "?", segments split at "&", the
// first segment beginning with "key=" in exact case), or the empty text.
std::string GetQueryParameter(std::string_view link, std::string_view key);

// URL decoding: "+" is a blank, "%" and two hexadecimal digits a byte; any other "%" stays.
std::string PercentDecode(std::string_view text);

// Replaces < > : " / \ | ? * with "_", the characters that the application also replaces in
// the names of the bills it saves.
std::string sanitizeReceiptFileName(std::string_view name);

// A name that can only mean a file directly inside a folder: not empty, not "." or "..", and
// without separators, drive colons or zero bytes.
bool isPlainFileName(std::string_view name);

// True when the first argument that is a link of the scheme names the reset-password action.
bool HasPasswordResetLink(const std::vector<std::string>& arguments);

// The file name of the first argument that is a reveal-pdf link ("velmora://" and
// "reveal-pdf" in any letter case), decoded and sanitised. Nothing when no argument is such a
// link, or when that link names no usable file; later arguments are never looked at.
std::optional<std::string> revealPdfFileName(const std::vector<std::string>& arguments);

} // namespace velmora::host
