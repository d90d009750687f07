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

// Which "Exception: " errorMessage() removes from an error's text: only one that starts it, or
// the first one wherever it stands (the rule of the messages that screens show).
enum class ExceptionPrefix { leading, firstOccurrence };

// The text of an error as it converts to text, with one "Exception: " removed as asked.
QString errorMessage(const std::exception& error,
                     ExceptionPrefix prefix = ExceptionPrefix::leading);

// Renders any exception in flight (inside a catch block) as errorMessage() would.
QString currentErrorMessage(ExceptionPrefix prefix = ExceptionPrefix::leading);

} // namespace velmora
