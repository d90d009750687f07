#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace velmora {

// The one base of every error the system raises. what() is the user-readable message.
class AppError : public std::exception {
public:
    explicit AppError(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text of an error as it converts to text; the leading "Exception: " is removed.
QString errorMessage(const std::exception& error);

// Renders any exception in flight (inside a catch block) as errorMessage() would.
QString currentErrorMessage();

} // namespace velmora
