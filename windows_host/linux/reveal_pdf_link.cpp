/*
 * Turns a reveal link into a receipt on disk and shows it in the file manager. The file name from
 * the link is looked up in the user's downloads and receipts folders, and the path found goes to a
 * reveal function. The standard one asks the file manager over D-Bus and falls back to opening the
 * containing folder. The folders, the bus, the opener and the reveal function are all parameters,
 * so each step can be run without the user's real desktop.
 */
#include "windows_host/linux/reveal_pdf_link.h"

#include "windows_host/runner/link_mode.h"

#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace velmora::host {

namespace {

// The longest that link mode waits for a file manager before it falls back to the opener.
constexpr int kFileManagerTimeoutMs = 5000;

QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

ReceiptLookupFolders userReceiptLookupFolders() {
    return ReceiptLookupFolders{
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
}

QString ResolveReceiptPath(const QString& fileName, const ReceiptLookupFolders& folders) {
    // The name comes from a link, so one that isPlainFileName() refuses is dropped before it is
    // joined to a folder.
    if (fileName.isEmpty() || !isPlainFileName(fileName.toStdString())) {
        return {};
    }
    QStringList candidates;
    // An unknown folder is skipped; joining its empty path would give "/name", a file in the root
    // folder.
    if (!folders.downloads.isEmpty()) {
        candidates.append(joinPath(folders.downloads, fileName));
    }
    if (!folders.documents.isEmpty()) {
        candidates.append(
            joinPath(joinPath(folders.documents, QString::fromUtf8(kReceiptsFolderName.data(),
                                                                   kReceiptsFolderName.size())),
                     fileName));
    }
    // Downloads were added first, so a receipt present in both places is taken from there.
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return {};
}

bool showItemInFileManager(const QDBusConnection& bus, const QString& path) {
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs and a startup id, which is left empty.
    call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeoutMs);
    // A missing file manager, a refusal and a timeout all arrive as error messages, so only a real
    // reply counts as success.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool openContainingFolder(const QString& path, const QString& opener) {
    const QString folder = QFileInfo(path).absolutePath();
    // True means only that the opener was started; whether it opened the folder is not known.
    return QProcess::startDetached(opener,
                                   {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
}

bool RevealInFileManager(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    if (showItemInFileManager(QDBusConnection::sessionBus(), path)) {
        return true;
    }
    return openContainingFolder(path);
}

bool HandleRevealPdfLink(const std::vector<std::string>& arguments,
                         const ReceiptLookupFolders& folders, const RevealFunction& reveal) {
    const std::optional<std::string> name = revealPdfFileName(arguments);
    if (!name) {
        return false;
    }
    const QString path = ResolveReceiptPath(QString::fromStdString(*name), folders);
    if (path.isEmpty()) {
        return false;
    }
    return reveal(path);
}

// Uses the user's own folders and the real file manager.
bool HandleRevealPdfLink(const std::vector<std::string>& arguments) {
    return HandleRevealPdfLink(arguments, userReceiptLookupFolders(), &RevealInFileManager);
}

} // namespace velmora::host
