#include "platform/common/app_error.h"

namespace velmora {

AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8()) {}

QString errorMessage(const std::exception& error) {
    QString text;
    if (const auto* appError = dynamic_cast<const AppError*>(&error)) {
        text = appError->message();
    } else {
        text = QString::fromUtf8(error.what());
    }
    static const QString kPrefix = QStringLiteral("Exception: ");
    if (text.startsWith(kPrefix)) {
        text.remove(0, kPrefix.size());
    }
    return text;
}

QString currentErrorMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return errorMessage(error);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace velmora
