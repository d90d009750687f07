#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <string>
#include <vector>

// Link mode: a "velmora://reveal-pdf?name=…" link shows a saved bill in the file manager.
namespace velmora::host {

// The folders a linked file name is looked up in, in this order: the user's Downloads folder,
// then "Velmora Receipts" in the user's Documents folder.
struct ReceiptLookupFolders {
    QString downloads;
    QString documents;
};

// The current user's XDG Downloads and Documents folders.
ReceiptLookupFolders userReceiptLookupFolders();

// The first of <downloads>/<name> and <documents>/Velmora Receipts/<name> that is a file (not
// a folder), or empty. A folder that is not known is skipped, so nothing is ever looked up
// relative to the current directory; `fileName` must be a plain file name.
QString ResolveReceiptPath(const QString& fileName, const ReceiptLookupFolders& folders);

// Asks the file manager to show the file selected (org.freedesktop.FileManager1.ShowItems).
// True when the file manager accepted the call.
bool showItemInFileManager(const QDBusConnection& bus, const QString& path);

// Opens the file's folder with the desktop's opener (xdg-open). True when it was started.
bool openContainingFolder(const QString& path, const QString& opener = QStringLiteral("xdg-open"));

// showItemInFileManager on the session bus, else openContainingFolder.
bool RevealInFileManager(const QString& path);

using RevealFunction = std::function<bool(const QString& path)>;

// Handles the first reveal-pdf link among the arguments: looks its file up and reveals it.
// True only when a found file was revealed.
bool HandleRevealPdfLink(const std::vector<std::string>& arguments,
                         const ReceiptLookupFolders& folders, const RevealFunction& reveal);

// The same for the current user's folders and file manager.
bool HandleRevealPdfLink(const std::vector<std::string>& arguments);

} // namespace velmora::host
