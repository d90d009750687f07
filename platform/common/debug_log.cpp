/*
 * Sends debug lines to Qt's log unquoted, a tag going first in brackets.
 */
#include "platform/common/debug_log.h"

#include <QDebug>

namespace velmora {

void debugLog(const QString& line) {
    qDebug().noquote() << line;
}

void debugLog(const QString& tag, const QString& message) {
    debugLog(QStringLiteral("[%1] %2").arg(tag, message));
}

} // namespace velmora
