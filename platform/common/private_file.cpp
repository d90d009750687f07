/*
 * Creates missing folders from the top down and then the missing file, each limited to the owner,
 * and counts a path that already exists as success.
 */
#include "platform/common/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora {

bool ensurePrivateFolder(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir()) {
        return true;
    }
    const QString parent = QFileInfo(absolute).path();
    // The root is its own parent, which ends the recursion; for "/a/b" this call makes "/a" first.
    if (parent != absolute && !ensurePrivateFolder(parent)) {
        return false;
    }
    if (QDir().mkdir(absolute,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return true;
    }
    return QFileInfo(absolute).isDir(); // made by another process meanwhile
}

bool ensurePrivateFile(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) {
        return true;
    }
    if (!ensurePrivateFolder(info.absolutePath())) {
        return false;
    }
    QFile file(path);
    // NewOnly refuses a file that exists, so one made since the check keeps its contents.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return QFileInfo::exists(path); // created by another process meanwhile
    }
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace velmora
