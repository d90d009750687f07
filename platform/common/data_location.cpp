/*
 * Finds a file's path in the data folder by lending the application Velmora's names for one
 * lookup.
 */
#include "platform/common/data_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace velmora {

QString applicationDataFile(const QString& fileName) {
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    // The path is built from the names set at this moment, so the call must stand between setting
    // and restoring them.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
    return QDir(dir).filePath(fileName);
}

} // namespace velmora
