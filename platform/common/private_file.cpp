#include "platform/common/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora {

bool ensurePrivateFile(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) {
        return true;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return QFileInfo::exists(path); // created by another process meanwhile
    }
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace velmora
