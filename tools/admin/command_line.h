#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace velmora::admin {

// Exit codes of velmora-admin.
enum class ExitCode : int { ok = 0, failure = 1, usage = 2 };

// Where a command reads the password it needs. It is given the prompt to show and fails (an
// AppError with the reason) when no password can be had.
using PasswordReader = std::function<QString(const QString& prompt)>;

struct CommandContext {
    QTextStream& out;
    QTextStream& err;
    PasswordReader readPassword;
    // The database used without --db.
    QString defaultDatabasePath;
};

// Runs one command line (the arguments after the program name) and returns its exit code.
// Messages for the operator go to out, failures and usage to err.
ExitCode runAdminCommand(const QStringList& arguments, CommandContext& context);

QString usageText(const QString& defaultDatabasePath);

} // namespace velmora::admin
