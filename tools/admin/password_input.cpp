/*
 * Gets a password for a command from one of three sources, tried in order: the environment, a
 * terminal, piped input. The terminal path reads twice through a helper that switches echo off and
 * restores it, and the terminal and piped paths share one conversion from raw bytes to QString.
 * Failures leave as AppError.
 */
#include "tools/admin/password_input.h"

#include "platform/common/app_error.h"

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace velmora::admin {

namespace {

// Reads one line from the terminal with echo off; the echo comes back on every path.
std::string readHiddenLine(const QString& prompt) {
    // The prompt goes to stderr, so redirecting standard output neither hides it nor mixes it into
    // the output.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    const bool haveTerminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerminal) {
        termios hidden = saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the newline while ECHO is off, so the next prompt starts on its own
        // line.
        hidden.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::string line;
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    // Restoring comes before the check of ok, because the throw below would otherwise leave the
    // shell without echo.
    if (haveTerminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    if (!ok) {
        throw AppError(QStringLiteral("No password was entered."));
    }
    return line;
}

QString fromLine(std::string line) {
    // Input with CRLF endings keeps its '\r' after getline, so "abc\r" becomes "abc".
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

} // namespace

QString readPasswordInteractively(const QString& prompt) {
    if (qEnvironmentVariableIsSet(kPasswordEnvironmentVariable)) {
        return qEnvironmentVariable(kPasswordEnvironmentVariable);
    }
    if (isatty(STDIN_FILENO)) {
        const QString first = fromLine(readHiddenLine(prompt));
        const QString second = fromLine(readHiddenLine(QStringLiteral("Repeat the password: ")));
        if (first != second) {
            throw AppError(QStringLiteral("The two passwords do not match."));
        }
        return first;
    }
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) {
        throw AppError(QStringLiteral("No password given: set %1 or run the command in a terminal.")
                           .arg(QString::fromLatin1(kPasswordEnvironmentVariable)));
    }
    return fromLine(line);
}

} // namespace velmora::admin
