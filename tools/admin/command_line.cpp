/*
 * Turns an argument list into one admin operation and an exit code. runAdminCommand answers an
 * empty line and the help requests itself and hands the rest to run, which finds the command in a
 * table, parses its options against that entry and only then opens the database. Errors travel as
 * exceptions: nothing below runAdminCommand catches them, and there a UsageError becomes exit code
 * 2 and other standard exceptions become 1. Results go to the context's out stream, errors to err.
 */
#include "tools/admin/command_line.h"

#include "platform/auth/auth_error.h"
#include "platform/common/app_error.h"
#include "platform/common/wait_for_task.h"
#include "tools/admin/admin_operations.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <map>
#include <optional>

namespace velmora::admin {

namespace {

// Blocks until the coroutine has finished and hands back its result, so the commands can be
// written as plain sequential code.
template <typename T> T runSync(QCoro::Task<T>&& task) {
    return waitForTask(std::move(task));
}

// For tasks without a result. Overload resolution prefers this plain function to the template when
// both match.
void runSync(QCoro::Task<void>&& task) {
    waitForTask(std::move(task));
}

// The options one command accepts, named without the leading "--". A name in neither list is
// rejected by parseOptions.
struct CommandSpec {
    QStringList required; // options that must be given
    QStringList optional;
};

// The table that decides which commands exist; it is built on the first call and then shared. A
// new entry also needs a branch in run, since without one the command would open the database,
// print nothing and return ok. It needs a line in usageText too.
const std::map<QString, CommandSpec>& commands() {
    static const std::map<QString, CommandSpec> kCommands = {
        {QStringLiteral("init"), {{}, {QStringLiteral("db"), QStringLiteral("postgres")}}},
        {QStringLiteral("create-superadmin"),
         {{QStringLiteral("email")},
          {QStringLiteral("db"), QStringLiteral("postgres"), QStringLiteral("name")}}},
        {QStringLiteral("reset-password"),
         {{QStringLiteral("email")}, {QStringLiteral("db"), QStringLiteral("postgres")}}},
        {QStringLiteral("disable-account"),
         {{QStringLiteral("email")}, {QStringLiteral("db"), QStringLiteral("postgres")}}},
        {QStringLiteral("enable-account"),
         {{QStringLiteral("email")}, {QStringLiteral("db"), QStringLiteral("postgres")}}},
        {QStringLiteral("seed-demo"), {{}, {QStringLiteral("db"), QStringLiteral("postgres")}}},
    };
    return kCommands;
}

// Marks a mistake in the command line itself, as opposed to a failed operation. Being a type of
// its own lets runAdminCommand add the usage text and choose exit code 2. The text for the
// operator is in message(); what() is only a fixed word.
class UsageError : public std::exception {
public:
    explicit UsageError(QString message)
        : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return "usage"; }

private:
    QString m_message;
};

// "--name value" and "--name=value" pairs after the command.
QMap<QString, QString> parseOptions(const QStringList& arguments, const CommandSpec& spec) {
    QMap<QString, QString> options;
    // Starts at 1 because arguments[0] is the command.
    for (int i = 1; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        if (!argument.startsWith(QStringLiteral("--"))) {
            throw UsageError(QStringLiteral("Unexpected argument \"%1\".").arg(argument));
        }
        argument.remove(0, 2);
        QString value;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Splits at the first "=" only, so values may contain more of them.
        // "--postgres=dbname=velmora" has its first "=" at index 8 once the dashes are gone, which
        // gives the name "postgres" and the value "dbname=velmora".
        if (equals >= 0) {
            value = argument.mid(equals + 1);
            argument.truncate(equals);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument as it stands, even if it begins with "--", and moves i past
            // it. "--email --db x" therefore reads "--db" as the address and then stops at x as an
            // unexpected argument.
            value = arguments[++i];
        } else {
            throw UsageError(QStringLiteral("The option --%1 needs a value.").arg(argument));
        }
        // Runs after the value has been taken, so an unknown option at the very end of the line is
        // reported as lacking a value, not as unknown.
        if (!spec.required.contains(argument) && !spec.optional.contains(argument)) {
            throw UsageError(QStringLiteral("Unknown option --%1.").arg(argument));
        }
        if (options.contains(argument)) {
            throw UsageError(QStringLiteral("The option --%1 is given twice.").arg(argument));
        }
        // Catches "--db=" and values made of blanks. The value is stored untrimmed; run trims the
        // address itself.
        if (value.trimmed().isEmpty()) {
            throw UsageError(QStringLiteral("The option --%1 needs a value.").arg(argument));
        }
        options.insert(argument, value);
    }
    // Checked last, when all the options have been collected, because they may come in any order.
    for (const QString& name : spec.required) {
        if (!options.contains(name)) {
            throw UsageError(QStringLiteral("The option --%1 is required.").arg(name));
        }
    }
    return options;
}

void printDemo(const DemoSeedResult& result, const QString& database, QTextStream& out) {
    // Nothing was created, so there are no passwords to show: the accounts list is empty.
    if (!result.created) {
        out << QStringLiteral("The demo restaurant \"%1\" already exists in %2; nothing changed.\n")
                   .arg(result.restaurantName, database);
        return;
    }
    out << QStringLiteral("Created the demo restaurant \"%1\" (%2 categories, %3 items) in %4.\n")
               .arg(result.restaurantName)
               .arg(result.categoryCount)
               .arg(result.itemCount)
               .arg(database);
    out << QStringLiteral("Sign in with (the passwords are shown only now):\n");
    for (const DemoAccount& account : result.accounts) {
        // The width of -6 pads on the right. "Admin:" and "Staff:" both have six characters, so
        // the columns line up. The address and the password go in with one arg call, which
        // replaces both markers in a single pass, so a "%3" inside the address could not be
        // mistaken for the password's marker.
        out << QStringLiteral("  %1  email: %2  password: %3\n")
                   .arg(account.role + QLatin1Char(':'), -6)
                   .arg(account.email, account.password);
    }
}

// Carries out one command. The list must not be empty, which runAdminCommand ensures. Failures
// leave as exceptions, so a return means success.
ExitCode run(const QStringList& arguments, CommandContext& context) {
    const QString command = arguments.front();
    const auto spec = commands().find(command);
    if (spec == commands().end()) {
        throw UsageError(QStringLiteral("Unknown command \"%1\".").arg(command));
    }
    const QMap<QString, QString> options = parseOptions(arguments, spec->second);
    // The table allows either option for every command, so the parser accepts both together; the
    // conflict has to be caught here.
    if (options.contains(QStringLiteral("db")) && options.contains(QStringLiteral("postgres"))) {
        throw UsageError(QStringLiteral("Give --db or --postgres, not both."));
    }
    AdminDatabase database;
    database.path = options.value(QStringLiteral("db"), context.defaultDatabasePath);
    // Stays empty without --postgres. The path is filled in either way, but AdminDatabase uses it
    // only when postgres is not set.
    database.postgres = options.value(QStringLiteral("postgres"));
    const QString email = options.value(QStringLiteral("email")).trimmed();
    QTextStream& out = context.out;

    // Opens the database and creates its tables when missing, which is all that init needs. It
    // comes after the option checks so that a mistyped command line creates no file.
    AdminOperations operations(database);
    if (command == QLatin1String("init")) {
        out << QStringLiteral("The database is ready: %1\n").arg(operations.description());
    } else if (command == QLatin1String("create-superadmin")) {
        // Looks for the account before asking for a password, so the operator doesn't type one for
        // an address that is already taken.
        if (operations.auth().findAccount(email)) {
            throw auth::AuthError::fromCode(auth::AuthErrorCode::kEmailAlreadyInUse);
        }
        const QString password =
            context.readPassword(QStringLiteral("Password for %1: ").arg(email));
        // The name used when --name is not given.
        const QString name = options.value(QStringLiteral("name"), QStringLiteral("Super Admin"));
        const QString uid = runSync(operations.createSuperAdmin(email, password, name));
        out << QStringLiteral("Created the super admin %1 (user id %2).\n").arg(email, uid);
    } else if (command == QLatin1String("reset-password")) {
        // The same order as above: an unknown address fails before the prompt.
        if (!operations.auth().findAccount(email)) {
            throw auth::AuthError::fromCode(auth::AuthErrorCode::kUserNotFound);
        }
        const QString password =
            context.readPassword(QStringLiteral("New password for %1: ").arg(email));
        runSync(operations.resetPassword(email, password));
        out << QStringLiteral("Changed the password of %1; its sessions have ended.\n").arg(email);
    } else if (command == QLatin1String("disable-account")) {
        // A direct call on the accounts, with no task to wait for and no password to read. If it
        // throws, the success message is not printed.
        operations.auth().disableAccount(email);
        out << QStringLiteral("Disabled the account %1; it can no longer sign in.\n").arg(email);
    } else if (command == QLatin1String("enable-account")) {
        operations.auth().enableAccount(email);
        out << QStringLiteral("Enabled the account %1.\n").arg(email);
    } else if (command == QLatin1String("seed-demo")) {
        // The one branch whose output contains passwords.
        printDemo(runSync(operations.seedDemo()), operations.description(), out);
    }
    return ExitCode::ok;
}

} // namespace

// The default path fills the single %1, so text added here must not contain another such marker.
// Keep the commands in step with the table in commands().
QString usageText(const QString& defaultDatabasePath) {
    return QStringLiteral(
               "Usage: velmora-admin <command> [--db PATH | --postgres CONNINFO] [options]\n"
               "\n"
               "Commands:\n"
               "  init                          create the database (documents and accounts)\n"
               "  create-superadmin --email E [--name N]\n"
               "                                create a super admin account\n"
               "  reset-password --email E      set a new password; ends the account's sessions\n"
               "  disable-account --email E     stop an account from signing in\n"
               "  enable-account --email E      let a disabled account sign in again\n"
               "  seed-demo                     add a demo restaurant with an admin, a staff\n"
               "                                member and a small menu; prints the passwords\n"
               "\n"
               "--db PATH  the database file; default: $VELMORA_DB when set, else the "
               "application's\n"
               "           own store: %1\n"
               "--postgres CONNINFO  the PostgreSQL database of a server started with the same\n"
               "           --postgres (libpq connection string, e.g. \"dbname=velmora "
               "user=velmora\");\n"
               "           its tables are created when missing\n"
               "Passwords come from the environment variable VELMORA_ADMIN_PASSWORD, or are typed\n"
               "at a prompt that does not show them, and are never printed; only seed-demo prints\n"
               "the passwords it makes for the demo accounts.\n"
               "Exit codes: 0 done, 1 failed, 2 wrong usage.\n")
        .arg(defaultDatabasePath);
}

ExitCode runAdminCommand(const QStringList& arguments, CommandContext& context) {
    // No command counts as wrong usage: the help goes to err with code 2, while the same text on
    // request goes to out with code 0.
    if (arguments.isEmpty()) {
        context.err << usageText(context.defaultDatabasePath);
        context.err.flush();
        return ExitCode::usage;
    }
    // Help is recognised only as the first argument. "init --help" reaches the option parser,
    // which answers that --help needs a value.
    if (arguments.front() == QLatin1String("--help") || arguments.front() == QLatin1String("-h") ||
        arguments.front() == QLatin1String("help")) {
        context.out << usageText(context.defaultDatabasePath);
        context.out.flush();
        return ExitCode::ok;
    }
    ExitCode code = ExitCode::failure;
    try {
        // Leaves code at failure when run throws; the handlers then set the final value.
        code = run(arguments, context);
    } catch (const UsageError& error) {
        // This handler must stay ahead of the next one. UsageError derives from std::exception, so
        // in the other order a usage mistake would end with code 1 and no usage text.
        context.err << QStringLiteral("velmora-admin: %1\n\n").arg(error.message())
                    << usageText(context.defaultDatabasePath);
        code = ExitCode::usage;
    } catch (const std::exception& error) {
        context.err << QStringLiteral("velmora-admin: %1\n").arg(errorMessage(error));
        code = ExitCode::failure;
    }
    // The streams may hold text in their buffers, so both are flushed before the code is returned,
    // after a failure as well.
    context.out.flush();
    context.err.flush();
    return code;
}

} // namespace velmora::admin
