/*
 * Starts the built velmora-admin program as a child process and checks its exit code and what it
 * writes to each stream. The environment of every run is prepared so that the database lies in the
 * fixture's temporary directory. Within one test the runs share that database, so later runs see
 * what earlier ones stored and their order matters.
 */
#include "tools/admin/command_line.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::admin {
namespace {

// What one run left behind. An exitCode of -1 stands for a program that didn't end normally.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real velmora-admin program with the given arguments and standard input.
class CommandLineTest : public ::testing::Test {
protected:
    // A null password, the default, leaves the variable unset, while an empty but non-null one
    // would set it to an empty value. The input is what the program finds on its standard input.
    ProgramRun run(const QStringList& arguments, const QString& password = {},
                   const QByteArray& input = {}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child inherits the environment of the test run, so a password set there has to be
        // removed or the case without a password would not be tested.
        environment.remove(QStringLiteral("VELMORA_ADMIN_PASSWORD"));
        // Serves as the default database, so runs without --db use the same file as those that
        // pass dbPath().
        environment.insert(QStringLiteral("VELMORA_DB"), dbPath());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        if (!password.isNull()) {
            environment.insert(QStringLiteral("VELMORA_ADMIN_PASSWORD"), password);
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELMORA_BINARY_DIR "/bin/velmora-admin"), arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        // Signals the end of the input. Without it, a program waiting for a password on standard
        // input would hang until the timeout below.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        // A crash is turned into -1 so that it can't pass for one of the program's own exit codes.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The test doesn't create the "store" directory, so the program has to make it before it can
    // create the file.
    QString dbPath() const { return m_dir.filePath(QStringLiteral("store/velmora.db")); }

    QTemporaryDir m_dir;
};

TEST_F(CommandLineTest, ExitCodesAndMessages) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QString errorText;
    };
    // The cases with code 2 fail before a database is opened. Those with code 1 open it and find
    // no such account; reset-password gets that far without a password because the account is
    // looked up first.
    const QList<Case> cases = {
        {{}, 2, "Usage: velmora-admin"},
        {{"frobnicate"}, 2, "Unknown command \"frobnicate\"."},
        {{"create-superadmin"}, 2, "The option --email is required."},
        {{"init", "--db"}, 2, "The option --db needs a value."},
        {{"init", "--colour", "red"}, 2, "Unknown option --colour."},
        {{"init", "--db", "a.db", "--postgres", "dbname=velmora"},
         2,
         "Give --db or --postgres, not both."},
        {{"reset-password", "--email", "nobody@example.com"},
         1,
         "velmora-admin: There is no account with this email address."},
        {{"disable-account", "--email", "nobody@example.com"}, 1, "no account"},
    };
    for (const Case& c : cases) {
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        // A substring is enough, as usage errors are followed by the whole help text.
        EXPECT_TRUE(result.err.contains(c.errorText))
            << c.arguments.join(' ').toStdString() << ": " << result.err.toStdString();
    }
    const ProgramRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // seed-demo prints the passwords it made: the help must not promise otherwise.
    EXPECT_FALSE(help.out.contains("No password is ever printed")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("only seed-demo prints")) << help.out.toStdString();
}

TEST_F(CommandLineTest, SuperAdminPasswordComesFromTheEnvironmentOrStandardInput) {
    EXPECT_EQ(run({"init"}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(dbPath()));

    // No built-in password: without one the command fails and creates nothing.
    ProgramRun none = run({"create-superadmin", "--email", "boss@example.com"});
    // Neither the variable nor the input supplies a password; the message has to name the variable
    // so the operator knows what to set.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("VELMORA_ADMIN_PASSWORD")) << none.err.toStdString();

    const QString password = QStringLiteral("Boss-Pass-42");
    ProgramRun created = run({"create-superadmin", "--email", "boss@example.com"}, password);
    // Succeeding with the same address also proves that the failed run above left no account
    // behind.
    EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_FALSE(created.out.contains(password));
    EXPECT_FALSE(created.err.contains(password));

    // Differs only in the capital B and must still count as the same address.
    ProgramRun again = run({"create-superadmin", "--email", "Boss@example.com"}, password);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("already in use")) << again.err.toStdString();

    // From here the password comes through standard input instead of the variable. "short" has
    // five characters, one below the minimum of six.
    ProgramRun weak = run({"reset-password", "--email", "boss@example.com"}, {}, "short\n");
    EXPECT_EQ(weak.exitCode, 1);
    EXPECT_TRUE(weak.err.contains("at least 6 characters")) << weak.err.toStdString();
    ProgramRun reset =
        run({"reset-password", "--email", "boss@example.com"}, {}, "Newer-Pass-43\n");
    EXPECT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    EXPECT_FALSE(reset.out.contains("Newer-Pass-43"));
}

TEST_F(CommandLineTest, SeedDemoPrintsCredentialsOnceAndThenSaysItExists) {
    // Names the path with --db, while the second run relies on VELMORA_DB. Both lead to the same
    // file, so the second finds the restaurant of the first.
    const ProgramRun first = run({"seed-demo", "--db", dbPath()});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The two blanks before "password:" come from the format in printDemo and have to change with
    // it.
    EXPECT_TRUE(first.out.contains("admin@demo.velmora.example  password: "))
        << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("staff@demo.velmora.example  password: "));
    const ProgramRun second = run({"seed-demo"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains("already exists")) << second.out.toStdString();
    // The passwords are shown only by the run that made them.
    EXPECT_FALSE(second.out.contains("password:"));
}

} // namespace
} // namespace velmora::admin
