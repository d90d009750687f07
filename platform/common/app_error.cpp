/*
 * Turns an exception into the text that users read; one still in flight is rethrown to learn its
 * type, then treated like a caught one.
 */
#include "platform/common/app_error.h"

namespace velmora {

AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8()) {}

QString errorMessage(const std::exception& error, ExceptionPrefix prefix) {
    QString text;
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) {
        text = appError->message();
    } else {
        text = QString::fromUtf8(error.what());
    }
    static const QString kPrefix = QStringLiteral("Exception: ");
    // Yields 0 or -1 for the leading rule, so "Wrapped Exception: kept" stays whole.
    const qsizetype at = prefix == ExceptionPrefix::leading ? (text.startsWith(kPrefix) ? 0 : -1)
                                                            : text.indexOf(kPrefix);
    if (at >= 0) {
        text.remove(at, kPrefix.size());
    }
    return text;
}

QString currentErrorMessage(ExceptionPrefix prefix) {
    try {
        // Needs an exception in flight: outside a catch block this rethrow ends the program.
        throw;
    } catch (const std::exception& error) {
        return errorMessage(error, prefix);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace velmora
