/*
 * Makes this program the user's handler for the URL scheme by writing two files.
 * RegisterUrlProtocol collects the user's paths and the executable's, and registerUrlProtocol
 * checks them, writes the desktop entry and then merges one line into mimeapps.list. The desktop
 * entry doubles as the mark that this was done: while it exists, neither file is touched. It is
 * written first, so the default handler is not set to an entry that could not be written.
 */
#include "windows_host/linux/url_protocol.h"

#include "windows_host/linux/executable_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace velmora::host {

namespace {

constexpr const char* kDefaultApplicationsGroup = "[Default Applications]";

bool writeFile(const QString& path, const QByteArray& contents) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
    // leaves the old contents. A failed write also makes commit() return false, which is why
    // write() is not checked on its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(contents);
    return file.commit();
}

// mimeapps.list with this program as the default handler of the scheme; every other line kept.
QByteArray withDefaultHandler(const QByteArray& current) {
    const QByteArray entry =
        QByteArray(kUrlSchemeMimeType) + '=' + kUrlHandlerDesktopFileName + ';';
    QList<QByteArray> lines = current.split('\n');
    // A final newline yields an empty last element: "a\n" splits into "a" and "". It is dropped
    // because the join at the end adds the newline again. Empty contents end up as no lines at
    // all.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    // The group's lines run from groupStart + 1 up to, not including, groupEnd, which is the next
    // header or the end of the list. -1 means no such group.
    qsizetype groupStart = -1;
    qsizetype groupEnd = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        if (trimmed.startsWith('[')) {
            if (groupStart >= 0) {
                groupEnd = i;
                break;
            }
            if (trimmed == kDefaultApplicationsGroup) {
                groupStart = i;
            }
        }
    }
    if (groupStart < 0) {
        // A blank line sets the new group apart, except in an empty file.
        if (!lines.isEmpty()) {
            lines.append(QByteArray());
        }
        lines.append(kDefaultApplicationsGroup);
        lines.append(entry);
    } else {
        const QByteArray key = QByteArray(kUrlSchemeMimeType) + '=';
        bool replaced = false;
        for (qsizetype i = groupStart + 1; i < groupEnd; ++i) {
            // There is no break, so repeated lines for the scheme are all replaced. The '=' in the
            // key keeps longer type names with the same beginning from matching.
            if (lines[i].trimmed().startsWith(key)) {
                lines[i] = entry;
                replaced = true;
            }
        }
        if (!replaced) {
            // After the group's last non-empty line.
            qsizetype at = groupEnd;
            // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3,
            // this steps from 3 to 2, so the new line goes before the blank one.
            while (at > groupStart + 1 && lines[at - 1].trimmed().isEmpty()) {
                --at;
            }
            lines.insert(at, entry);
        }
    }
    return lines.join('\n') + '\n';
}

} // namespace

UrlProtocolFiles userUrlProtocolFiles() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString configHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    UrlProtocolFiles files;
    // An unknown base folder leaves its path empty, which registerUrlProtocol refuses.
    if (!dataHome.isEmpty()) {
        files.desktopEntryPath =
            dataHome + QStringLiteral("/applications/") + kUrlHandlerDesktopFileName;
    }
    if (!configHome.isEmpty()) {
        files.mimeAppsListPath = configHome + QStringLiteral("/mimeapps.list");
    }
    return files;
}

QString desktopEntryExecValue(const QString& executablePath) {
    // An argument with one of the format's reserved characters must be quoted; inside the
    // quotes '"', '`', '$' and '\' are escaped with a backslash. A literal '%' is written "%%".
    // The whole value then gets the format's string escaping, which doubles every backslash
    // once more. A path without reserved characters stays bare, which simple launchers (the
    // generic xdg-open) also understand.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = executablePath.isEmpty();
    for (const QChar c : executablePath) {
        needsQuotes = needsQuotes || reserved.contains(c);
    }
    QString argument;
    for (const QChar c : executablePath) {
        if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) {
            argument += u'\\';
        }
        if (c == u'%') {
            argument += u'%';
        }
        argument += c;
    }
    if (needsQuotes) {
        argument = u'"' + argument + u'"';
    }
    // Added after the loop and outside the quotes, so its '%' is not doubled and it remains a
    // field code.
    QString value = argument + QStringLiteral(" %u");
    // Must come last, as it also doubles the backslashes added above: one backslash in the path
    // becomes two in the loop and four here.
    value.replace(u'\\', QStringLiteral("\\\\"));
    return value;
}

bool registerUrlProtocol(const UrlProtocolFiles& files, const QString& executablePath) {
    if (files.desktopEntryPath.isEmpty() || files.mimeAppsListPath.isEmpty()) {
        return false;
    }
    if (QFileInfo::exists(files.desktopEntryPath)) {
        return false;
    }
    // A line break would end the Exec line, and the rest of the path would be read as further
    // keys.
    if (executablePath.isEmpty() || executablePath.contains(u'\n') ||
        executablePath.contains(u'\r')) {
        return false;
    }
    const QByteArray entry = QByteArrayLiteral("[Desktop Entry]\n"
                                               "Type=Application\n"
                                               "Name=Velmora\n"
                                               "Comment=Opens Velmora links\n") +
                             "Exec=" + desktopEntryExecValue(executablePath).toUtf8() + '\n' +
                             "MimeType=" + kUrlSchemeMimeType + ";\n" +
                             QByteArrayLiteral("NoDisplay=true\n"
                                               "Terminal=false\n");
    if (!writeFile(files.desktopEntryPath, entry)) {
        return false;
    }
    QByteArray mimeApps;
    QFile current(files.mimeAppsListPath);
    if (current.exists()) {
        // Without the old contents, writing would replace the user's other associations with this
        // one line.
        if (!current.open(QIODevice::ReadOnly)) {
            return true; // the entry exists; the default handler stays as it was
        }
        mimeApps = current.readAll();
        current.close();
    }
    writeFile(files.mimeAppsListPath, withDefaultHandler(mimeApps));
    return true;
}

void RegisterUrlProtocol() {
    registerUrlProtocol(userUrlProtocolFiles(), QString::fromStdString(executablePath()));
}

} // namespace velmora::host
