// Runs the built program, bin/velmora, as users start it.
#include "platform/testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

// The program is taken from the build folder, so it has to be built before these tests run.
const QString kProgram = QStringLiteral(VELMORA_BINARY_DIR "/bin/velmora");

// Each test gets a fresh temporary home, so what the program writes for the user lands there and
// the absence of a file can be checked.
class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(QFile::exists(kProgram));
    }

    // Lies under the XDG_DATA_HOME that bareEnvironment() sets; the two paths have to agree.
    QString desktopEntry() const {
        return m_home.filePath(QStringLiteral("data/applications/velmora-url-handler.desktop"));
    }

    // A session without display, D-Bus or Qt settings; a private HOME.
    QProcessEnvironment bareEnvironment() const {
        // Starts out empty, not as a copy of the test's own environment, so DISPLAY,
        // WAYLAND_DISPLAY and the session bus address are absent unless a test adds them.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), m_home.filePath(QStringLiteral("bin")) + u':' +
                                                       qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           m_home.filePath(QStringLiteral("data")));
        // An empty configuration folder also means no user setting moves the documents folder away
        // from HOME.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        return environment;
    }

    // Exit code of a run that must end by itself; -1 when it did not end or crashed. Its standard
    // error goes to *errors and its standard output to *output when given.
    int run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment, const QString& workingDirectory = {},
            QString* errors = nullptr, QString* output = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        if (!workingDirectory.isEmpty()) {
            process.setWorkingDirectory(workingDirectory);
        }
        process.start(program, arguments);
        if (!process.waitForFinished(30000)) {
            // The second wait lets the killed process end before the QProcess object is destroyed.
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (errors != nullptr) {
            *errors = QString::fromUtf8(process.readAllStandardError());
        }
        if (output != nullptr) {
            *output = QString::fromUtf8(process.readAllStandardOutput());
        }
        // The exit code means nothing after a crash, so a crash is reported as -1, which no test
        // expects.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir m_home;
};

TEST_F(HostProcessTest, LinkModeInAnyLetterCaseNeedsNoDisplayAndRegistersNothing) {
    const QStringList cases[] = {
        {QStringLiteral("VELMORA://REVEAL-PDF?name=missing.pdf")},
        {QStringLiteral("velmora://open?x=1")}, // a link without "reveal-pdf": nothing happens
        {QStringLiteral("first"), QStringLiteral("Velmora://x"), QStringLiteral("last")},
        {QStringLiteral("velmora://reveal-pdf?name=..%2F..%2Fetc%2Fpasswd")},
    };
    for (const QStringList& arguments : cases) {
        // RunHost() ignores whether a receipt was revealed, so 0 shows only that link mode was
        // taken; a normal start in this environment would end with 1.
        EXPECT_EQ(run(kProgram, arguments, bareEnvironment()), 0)
            << arguments.join(' ').toStdString();
    }
    // Link mode returns before the URL scheme is registered.
    EXPECT_FALSE(QFile::exists(desktopEntry()));
}

TEST_F(HostProcessTest, LinkModeOpensTheFolderOfAFoundBill) {
    // No file manager on D-Bus here: the program falls back to the desktop's opener.
    QDir().mkpath(m_home.filePath(QStringLiteral("bin")));
    const QString received = m_home.filePath(QStringLiteral("received"));
    QFile opener(m_home.filePath(QStringLiteral("bin/xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The script writes its arguments one per line to a ".part" file and then renames it, so once
    // the final name exists its content is complete.
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + received.toUtf8() + ".part' && mv '" +
                 received.toUtf8() + ".part' '" + received.toUtf8() + "'\n");
    // Closing writes out the buffered text, and Linux refuses to run a file that is still open for
    // writing.
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(m_home.filePath(QStringLiteral("Documents/Velmora Receipts")));
    // An empty file is enough, since the lookup asks only whether a regular file of that name
    // exists. The link spells the space in the name as %20.
    QFile bill(m_home.filePath(QStringLiteral("Documents/Velmora Receipts/Table 1.pdf")));
    ASSERT_TRUE(bill.open(QIODevice::WriteOnly));
    bill.close();

    EXPECT_EQ(run(kProgram, {QStringLiteral("velmora://reveal-pdf?name=Table%201.pdf")},
                  bareEnvironment()),
              0);
    // The opener is started detached, so the program may exit before the script has written
    // anything.
    ASSERT_TRUE(velmora::testing::waitUntil([&] { return QFile::exists(received); }, 10000));
    QFile output(received);
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    // The opener is given the folder, not the receipt, as an encoded URL in which "Velmora
    // Receipts" reads "Velmora%20Receipts". The final line break comes from the script's printf.
    EXPECT_EQ(QString::fromUtf8(output.readAll()),
              QUrl::fromLocalFile(m_home.filePath(QStringLiteral("Documents/Velmora Receipts")))
                      .toString(QUrl::FullyEncoded) +
                  u'\n');
}

TEST_F(HostProcessTest, WithoutDisplayTheNormalStartSaysWhyAndExitsWithOne) {
    QString errors;
    // The exit code also shows that the check came in time: creating a QApplication with no
    // display aborts the process, which run() would report as -1.
    EXPECT_EQ(run(kProgram, {}, bareEnvironment(), {}, &errors), 1);
    EXPECT_TRUE(errors.contains("no display to open the window on")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("DISPLAY")) << errors.toStdString();
}

TEST_F(HostProcessTest, HelpPrintsTheOptionsAndOpensNoWindow) {
    QProcessEnvironment withDisplay = bareEnvironment();
    withDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The last case shows that help wins wherever it stands; the server address is never used,
    // because the program exits before it loads the engine.
    const QStringList cases[] = {
        {QStringLiteral("--help")},
        {QStringLiteral("-h")},
        {QStringLiteral("--server"), QStringLiteral("ws://127.0.0.1:9"), QStringLiteral("--help")},
    };
    for (const QStringList& arguments : cases) {
        // Help has to work both without a display and with one, where a normal start would go on
        // to open the window.
        for (const QProcessEnvironment& environment : {bareEnvironment(), withDisplay}) {
            QString output;
            EXPECT_EQ(run(kProgram, arguments, environment, {}, nullptr, &output), 0)
                << arguments.join(' ').toStdString();
            EXPECT_TRUE(output.startsWith("Usage: velmora")) << output.toStdString();
            EXPECT_TRUE(output.contains("--server")) << output.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(desktopEntry()));
}

TEST_F(HostProcessTest, EngineIsLoadedOnlyFromTheExecutablesOwnFolder) {
    // A copy without a data folder, started from the folder that has one.
    const QString copy = m_home.filePath(QStringLiteral("elsewhere/velmora"));
    // QFile::copy() does not create missing folders.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    ASSERT_TRUE(QFile::copy(kProgram, copy));
    QProcessEnvironment environment = bareEnvironment();
    // Without this the run would already stop at the display check, also with 1, and prove nothing
    // about the engine.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The working directory does hold a data folder, so exit code 1 shows that it was not used in
    // place of the missing one beside the copy.
    EXPECT_EQ(run(copy, {}, environment, QStringLiteral(VELMORA_BINARY_DIR "/bin")), 1);
}

TEST_F(HostProcessTest, NormalStartRegistersTheUrlScheme) {
    QProcessEnvironment environment = bareEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // run() does not fit here, since a normal start keeps running until its window is closed.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(kProgram, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Registration comes before the engine is loaded, so the entry appears even if the engine then
    // fails.
    const bool registered =
        velmora::testing::waitUntil([&] { return QFile::exists(desktopEntry()); }, 20000);
    // The process is ended before the assertion, which would otherwise leave the test early with
    // it still running.
    process.kill();
    process.waitForFinished(10000);
    ASSERT_TRUE(registered);
    QFile entry(desktopEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The line breaks at both ends make this match a whole line, with the executable's path free
    // of symbolic links.
    const QString exec = QStringLiteral("\nExec=") + QFileInfo(kProgram).canonicalFilePath() +
                         QStringLiteral(" %u\n");
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(exec));
}

} // namespace
} // namespace velmora::host
