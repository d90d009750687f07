#pragma once

#include <QString>

// The "velmora" URL scheme on a freedesktop desktop: a desktop entry that handles
// x-scheme-handler/velmora, made the user's default handler in mimeapps.list, so that opening
// "velmora://…" (xdg-open, a browser) starts this program with the link as its argument.
namespace velmora::host {

inline constexpr const char* kUrlHandlerDesktopFileName = "velmora-url-handler.desktop";
inline constexpr const char* kUrlSchemeMimeType = "x-scheme-handler/velmora";

struct UrlProtocolFiles {
    QString desktopEntryPath; // <data home>/applications/velmora-url-handler.desktop
    QString mimeAppsListPath; // <config home>/mimeapps.list
};

// The current user's files ($XDG_DATA_HOME, $XDG_CONFIG_HOME and their defaults).
UrlProtocolFiles userUrlProtocolFiles();

// The desktop entry's Exec value that starts the executable with the link: the path quoted
// and escaped as the Desktop Entry format requires, then the link's field code.
QString desktopEntryExecValue(const QString& executablePath);

// Writes the desktop entry and the default-handler entry when the desktop entry is missing;
// an existing entry is never changed, even when it names another executable. Nothing is
// written when the executable path is empty or holds a line break. True when written.
bool registerUrlProtocol(const UrlProtocolFiles& files, const QString& executablePath);

// registerUrlProtocol for the current user and this executable. Failures are silent.
void RegisterUrlProtocol();

} // namespace velmora::host
