/*
 * Tests the registration by running it on files below a temporary home and comparing what it
 * wrote. Further tests cover the Exec quoting, the XDG paths and a full run in which xdg-open
 * starts the registered program. An existing desktop entry stops registration, so a test that
 * registers twice with effect has to remove that entry in between.
 */
#include "windows_host/linux/url_protocol.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

// A missing or unreadable file reads as empty, so tests that need to know a file is absent ask
// QFile::exists instead.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Does not create parent folders; callers make them first or let an earlier registration do it.
void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

class UrlProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        // Neither parent folder is created here, so a test that registers straight away also
        // checks that registration makes them.
        m_files.desktopEntryPath =
            m_home.filePath(QStringLiteral("data/applications/velmora-url-handler.desktop"));
        m_files.mimeAppsListPath = m_home.filePath(QStringLiteral("config/mimeapps.list"));
    }

    QTemporaryDir m_home;
    UrlProtocolFiles m_files;
};

TEST_F(UrlProtocolTest, WritesHandlerAndDefaultWhenMissing) {
    ASSERT_TRUE(registerUrlProtocol(m_files, QStringLiteral("/opt/velmora/bin/velmora")));

    const QByteArray entry = readFile(m_files.desktopEntryPath);
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    // The newlines on both sides make these checks match whole lines, not parts of longer ones.
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nExec=/opt/velmora/bin/velmora %u\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/velmora;\n"));
    EXPECT_TRUE(entry.contains("\nNoDisplay=true\n"));
    EXPECT_EQ(readFile(m_files.mimeAppsListPath),
              "[Default Applications]\n"
              "x-scheme-handler/velmora=velmora-url-handler.desktop;\n");
}

TEST_F(UrlProtocolTest, ExistingHandlerIsNeverChanged) {
    ASSERT_TRUE(registerUrlProtocol(m_files, QStringLiteral("/old/velmora")));
    // The list now names another handler than the first call wrote, so a second call that rewrote
    // it would be noticed.
    writeFile(m_files.mimeAppsListPath, "[Default Applications]\nx-scheme-handler/velmora=x;\n");
    const QByteArray before = readFile(m_files.desktopEntryPath);

    EXPECT_FALSE(registerUrlProtocol(m_files, QStringLiteral("/new/velmora")));

    EXPECT_EQ(readFile(m_files.desktopEntryPath), before);
    EXPECT_EQ(readFile(m_files.mimeAppsListPath),
              "[Default Applications]\nx-scheme-handler/velmora=x;\n");
}

TEST_F(UrlProtocolTest, KeepsTheUsersOtherAssociations) {
    QDir().mkpath(m_home.filePath(QStringLiteral("config")));
    // The scheme's line sits in the middle of the file, with a comment, other groups and blank
    // lines around it. The expected text differs in that one line only, which shows that it is
    // replaced in place.
    writeFile(m_files.mimeAppsListPath, "# mine\n"
                                        "[Added Associations]\n"
                                        "text/plain=editor.desktop;\n"
                                        "\n"
                                        "[Default Applications]\n"
                                        "text/html=browser.desktop;\n"
                                        "x-scheme-handler/velmora=stale.desktop;\n"
                                        "\n"
                                        "[Removed Associations]\n"
                                        "image/png=viewer.desktop;\n");

    ASSERT_TRUE(registerUrlProtocol(m_files, QStringLiteral("/usr/bin/velmora")));

    EXPECT_EQ(readFile(m_files.mimeAppsListPath),
              "# mine\n"
              "[Added Associations]\n"
              "text/plain=editor.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "text/html=browser.desktop;\n"
              "x-scheme-handler/velmora=velmora-url-handler.desktop;\n"
              "\n"
              "[Removed Associations]\n"
              "image/png=viewer.desktop;\n");
}

TEST_F(UrlProtocolTest, AddsTheDefaultToAnExistingGroupOrANewOne) {
    QDir().mkpath(m_home.filePath(QStringLiteral("config")));
    // The group exists but has no line for the scheme, and a blank line separates it from the next
    // group. The new line must land before that blank line, not after it.
    writeFile(m_files.mimeAppsListPath, "[Default Applications]\ntext/html=b.desktop;\n\n"
                                        "[Added Associations]\ntext/plain=e.desktop;\n");
    ASSERT_TRUE(registerUrlProtocol(m_files, QStringLiteral("/usr/bin/velmora")));
    EXPECT_EQ(readFile(m_files.mimeAppsListPath),
              "[Default Applications]\ntext/html=b.desktop;\n"
              "x-scheme-handler/velmora=velmora-url-handler.desktop;\n\n"
              "[Added Associations]\ntext/plain=e.desktop;\n");

    // With the entry still there, the second registration would return false and leave the list
    // alone.
    QFile::remove(m_files.desktopEntryPath);
    // The missing final newline checks that the new group still starts on a line of its own, after
    // a blank one.
    writeFile(m_files.mimeAppsListPath, "[Added Associations]\ntext/plain=e.desktop;");
    ASSERT_TRUE(registerUrlProtocol(m_files, QStringLiteral("/usr/bin/velmora")));
    EXPECT_EQ(readFile(m_files.mimeAppsListPath),
              "[Added Associations]\ntext/plain=e.desktop;\n\n"
              "[Default Applications]\nx-scheme-handler/velmora=velmora-url-handler.desktop;\n");
}

TEST_F(UrlProtocolTest, UnusablePathWritesNothing) {
    EXPECT_FALSE(registerUrlProtocol(m_files, QString()));
    // Written as it is, this path would add a second Exec line to the entry.
    EXPECT_FALSE(registerUrlProtocol(m_files, QStringLiteral("/tmp/a\nExec=/bin/evil")));
    EXPECT_FALSE(QFile::exists(m_files.desktopEntryPath));
    EXPECT_FALSE(QFile::exists(m_files.mimeAppsListPath));
}

TEST(UrlProtocolExecTest, PathIsQuotedAndEscapedAsTheFormatRequires) {
    struct Case {
        const char* path;
        const char* exec;
    };
    // The expected values carry C++ escaping on top of the format's own. In the "back\slash" case
    // the single backslash of the path becomes four in the file, and a quote or '$' gets two in
    // front. A '%' is doubled but does not by itself call for quotes, while ';', '&' and '|' need
    // quotes but no backslash.
    const Case cases[] = {
        {"/usr/bin/velmora", "/usr/bin/velmora %u"},
        {"/home/a b/velmora", "\"/home/a b/velmora\" %u"},
        {"/x/\"q\"/velmora", "\"/x/\\\\\"q\\\\\"/velmora\" %u"},
        {"/x/$HOME/`id`/velmora", "\"/x/\\\\$HOME/\\\\`id\\\\`/velmora\" %u"},
        {"/x/back\\slash/velmora", "\"/x/back\\\\\\\\slash/velmora\" %u"},
        {"/x/100%/velmora", "/x/100%%/velmora %u"},
        {"/x/a;b&c|d/velmora", "\"/x/a;b&c|d/velmora\" %u"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktopEntryExecValue(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec))
            << c.path;
    }
}

TEST(UrlProtocolFilesTest, FollowTheXdgBaseDirectories) {
    QTemporaryDir home;
    // QStandardPaths takes both folders from these variables, and the names differ from the
    // default ones, so a match shows that the variables were used.
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("conf")).toUtf8());
    const UrlProtocolFiles files = userUrlProtocolFiles();
    EXPECT_EQ(files.desktopEntryPath,
              home.filePath(QStringLiteral("share/applications/velmora-url-handler.desktop")));
    EXPECT_EQ(files.mimeAppsListPath, home.filePath(QStringLiteral("conf/mimeapps.list")));
}

// The registered handler is what the desktop's opener starts for a link.
TEST_F(UrlProtocolTest, XdgOpenStartsTheRegisteredProgramWithTheLink) {
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        GTEST_SKIP() << "xdg-open is not installed";
    }
    const QString received = m_home.filePath(QStringLiteral("received"));
    const QString program = m_home.filePath(QStringLiteral("velmora"));
    // The script plays the registered program and writes each argument it gets on a line of its
    // own.
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + received.toUtf8() + "'\n");
    // The opener can start the script only with its execute permission set.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(registerUrlProtocol(m_files, program));

    // Starts out empty instead of copying the test's environment, so the user's desktop settings
    // don't decide which opener xdg-open picks. PATH is passed on because xdg-open is a shell
    // script that needs other tools.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    // The same "data" and "config" folders that SetUp uses, so the opener finds the files just
    // registered.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("config")));
    // The generic opener hands links to scheme handlers only on a graphical session.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    QProcess opener;
    opener.setProcessEnvironment(environment);
    opener.start(xdgOpen, {QStringLiteral("velmora://reveal-pdf?name=Table%201.pdf")});
    ASSERT_TRUE(opener.waitForFinished(20000));
    EXPECT_EQ(opener.exitCode(), 0) << opener.readAllStandardError().toStdString();
    // One line means the link arrived as a single argument, with its "%20" still encoded.
    EXPECT_EQ(readFile(received), "velmora://reveal-pdf?name=Table%201.pdf\n");
}

} // namespace
} // namespace velmora::host
