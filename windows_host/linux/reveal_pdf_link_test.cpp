/*
 * Tests the way from a reveal-pdf link to a selected file, in two halves. The link tests run
 * HandleRevealPdfLink on a temporary home with a recording lambda as the file manager, so they
 * check which path would be shown. The file manager tests use a private dbus-daemon and a shell
 * script as opener, which keeps the user's own session bus and desktop out of it. In the bus tests
 * the PrivateBus is declared first, so the daemon outlives the connections and the service thread.
 */
#include "windows_host/linux/reveal_pdf_link.h"

#include "platform/testing/test_support.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

// Creates the file together with its missing parent folders. A failed ASSERT returns from this
// helper only; the calling test records the failure and carries on.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("%PDF-1.4\n");
}

class RevealPdfLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        // The folders are set directly instead of through userReceiptLookupFolders, so these tests
        // don't depend on the user's XDG setup.
        m_folders.downloads = m_root.filePath(QStringLiteral("home/Downloads"));
        m_folders.documents = m_root.filePath(QStringLiteral("home/Documents"));
        QDir().mkpath(m_folders.downloads);
        QDir().mkpath(m_receipts());
    }

    // Built from m_folders.documents on each call, so the documents folder must be set before this
    // is used.
    QString m_receipts() const { return m_folders.documents + QStringLiteral("/Velmora Receipts"); }

    // Handles the arguments; the paths that would have been revealed.
    QStringList handle(const std::vector<std::string>& arguments, bool* result = nullptr) {
        QStringList revealed;
        // The lambda reports success each time, so the handled result depends only on whether a
        // file was found.
        const bool handled = HandleRevealPdfLink(arguments, m_folders, [&](const QString& path) {
            revealed.append(path);
            return true;
        });
        if (result) {
            *result = handled;
        }
        return revealed;
    }

    QTemporaryDir m_root;
    ReceiptLookupFolders m_folders;
};

TEST_F(RevealPdfLinkTest, LooksInDownloadsThenInTheReceiptsFolder) {
    touch(m_receipts() + QStringLiteral("/Table 1 - BILL-20240105-0001.pdf"));
    bool handled = false;
    EXPECT_EQ(
        handle({"velmora://reveal-pdf?name=Table%201%20-%20BILL-20240105-0001.pdf"}, &handled),
        QStringList{m_receipts() + QStringLiteral("/Table 1 - BILL-20240105-0001.pdf")});
    EXPECT_TRUE(handled);

    // Present in both: the one in Downloads.
    touch(m_folders.downloads + QStringLiteral("/Table 1 - BILL-20240105-0001.pdf"));
    // This link also checks that scheme and host match in any letter case, and that '+' stands for
    // a space just as "%20" does.
    EXPECT_EQ(
        handle({"VELMORA://REVEAL-PDF?name=Table+1+-+BILL-20240105-0001.pdf"}),
        QStringList{m_folders.downloads + QStringLiteral("/Table 1 - BILL-20240105-0001.pdf")});

    // A folder of that name in Downloads is passed over.
    QDir().mkpath(m_folders.downloads + QStringLiteral("/b.pdf"));
    // A bare existence check would stop at the folder in Downloads; only a check for a file goes
    // on to the receipts folder.
    touch(m_receipts() + QStringLiteral("/b.pdf"));
    EXPECT_EQ(handle({"velmora://reveal-pdf?name=b.pdf"}),
              QStringList{m_receipts() + QStringLiteral("/b.pdf")});
}

TEST_F(RevealPdfLinkTest, NothingIsRevealedWithoutAFoundFile) {
    // With a.pdf present, the cases with the wrong key, the wrong host or a second link can't pass
    // merely because the file is missing.
    touch(m_folders.downloads + QStringLiteral("/a.pdf"));
    // These two files lie where the "../" names lead: "../x.pdf" reaches home/x.pdf from Downloads
    // and home/Documents/x.pdf from the receipts folder, and "../../x.pdf" reaches home/x.pdf from
    // the receipts folder. A lookup that followed them would find a file and fail the test.
    touch(m_root.filePath(QStringLiteral("home/x.pdf")));
    touch(m_root.filePath(QStringLiteral("home/Documents/x.pdf")));
    const std::vector<std::string> cases[] = {
        {"velmora://reveal-pdf?name=missing.pdf"},
        {"velmora://reveal-pdf?Name=a.pdf"},
        {"velmora://reveal-pdf?name="},
        {"velmora://reveal-pdf"},
        {"velmora://open?name=a.pdf"}, // not a reveal-pdf link
        {"velmora://reveal-pdf?name=..%2Fx.pdf"},
        {"velmora://reveal-pdf?name=..%2F..%2Fx.pdf"},
        {"velmora://reveal-pdf?name=%2E%2E"},
        {"velmora://reveal-pdf?name=" +
         QUrl::toPercentEncoding(m_root.filePath("home/x.pdf")).toStdString()},
        // Only the first reveal-pdf link counts.
        {"velmora://reveal-pdf?name=missing.pdf", "velmora://reveal-pdf?name=a.pdf"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        // Starts as true so that the false expected below must come from the call.
        bool handled = true;
        EXPECT_TRUE(handle(arguments, &handled).isEmpty()) << arguments.front();
        EXPECT_FALSE(handled) << arguments.front();
    }
}

TEST_F(RevealPdfLinkTest, UnknownFolderIsSkippedNotTakenAsTheCurrentDirectory) {
    // The file is put in the current directory because QDir takes an empty path as just that;
    // without the skip for unknown folders it would be found.
    touch(m_root.filePath(QStringLiteral("cwd/a.pdf")));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_root.filePath(QStringLiteral("cwd")));
    m_folders.downloads.clear();
    m_folders.documents.clear();
    EXPECT_TRUE(handle({"velmora://reveal-pdf?name=a.pdf"}).isEmpty());
    // The current directory belongs to the whole process, so it is put back for later tests and
    // before m_root removes the folder.
    QDir::setCurrent(previous);
}

// The file is found here, so the false can only come from the reveal function's own result.
TEST_F(RevealPdfLinkTest, RevealFailureIsReported) {
    touch(m_folders.downloads + QStringLiteral("/a.pdf"));
    EXPECT_FALSE(HandleRevealPdfLink({"velmora://reveal-pdf?name=a.pdf"}, m_folders,
                                     [](const QString&) { return false; }));
}

TEST(ReceiptLookupFoldersTest, ComeFromTheXdgUserDirectories) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    QDir().mkpath(home.filePath(QStringLiteral(".config")));
    QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The folder names differ from the usual "Downloads" and "Documents", so a match shows that
    // this file was read and "$HOME" replaced by the temporary home.
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    dirs.close();

    const ReceiptLookupFolders folders = userReceiptLookupFolders();
    EXPECT_EQ(folders.downloads, home.filePath(QStringLiteral("Herunterladen")));
    EXPECT_EQ(folders.documents, home.filePath(QStringLiteral("Dokumente")));
}

// A file manager on a private session bus, in a thread of its own so that the blocking call
// made on the test's thread can be answered.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Called on the test's thread while the slot runs on the service thread, hence the lock around
    // m_shown.
    QStringList shownItems() {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

public slots:
    // Q_SCRIPTABLE is what makes the slot visible on the bus, since the object is registered with
    // ExportScriptableSlots.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        QMutexLocker lock(&m_mutex);
        // Appends instead of replacing, so a repeated call would show up as an extra item.
        m_shown += uris;
    }

private:
    QMutex m_mutex;
    QStringList m_shown;
};

// Runs a dbus-daemon for as long as the object lives. The address stays empty when the daemon is
// not installed, does not start or prints nothing in time; tests skip themselves then.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid()) {
            return;
        }
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        // The socket is made inside the temporary folder, and the policy lets a client own any
        // name, which the fake needs to become org.freedesktop.FileManager1.
        file.write("<busconfig><type>session</type><listen>unix:dir=" + m_dir.path().toUtf8() +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>");
        file.close();
        // With --nofork the daemon stays the child that QProcess can kill, and --print-address=1
        // sends its address to standard output, where the first line is read.
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config,
                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000)) {
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        }
    }
    ~PrivateBus() {
        // The daemon is ended and waited for before the members go, so it no longer uses m_dir
        // when that folder is removed.
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

TEST(FileManagerTest, ShowItemsSelectsTheFile) {
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        GTEST_SKIP() << "dbus-daemon is not available";
    }
    QThread serviceThread;
    serviceThread.start();
    FakeFileManager fileManager;
    fileManager.moveToThread(&serviceThread);
    {
        // The connection handles live in an inner block because disconnectFromBus closes a
        // connection only once no QDBusConnection refers to it any more.
        QDBusConnection service =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("file-manager"));
        ASSERT_TRUE(service.isConnected());
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                           &fileManager, QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        QDBusConnection client =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("velmora"));
        // The call blocks until the fake has answered, so the shown items can be read at once. The
        // space in the name checks that the path is sent as an encoded file URI.
        EXPECT_TRUE(showItemInFileManager(client, QStringLiteral("/home/u/Downloads/Table 1.pdf")));
        EXPECT_EQ(fileManager.shownItems(),
                  QStringList{QStringLiteral("file:///home/u/Downloads/Table%201.pdf")});
        service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora"));
    // The thread has to end before its QThread is destroyed; destroying one that still runs aborts
    // the program.
    serviceThread.quit();
    serviceThread.wait();
    fileManager.moveToThread(QThread::currentThread());
}

TEST(FileManagerTest, WithoutAFileManagerTheFoldersOpenerIsStarted) {
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        GTEST_SKIP() << "dbus-daemon is not available";
    }
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("lone"));
    // Nobody owns the file manager's name on this bus, and its configuration lists no services to
    // start on demand, so the call must fail.
    EXPECT_FALSE(showItemInFileManager(client, QStringLiteral("/tmp/a.pdf")));
    QDBusConnection::disconnectFromBus(QStringLiteral("lone"));

    QTemporaryDir dir;
    const QString received = dir.filePath(QStringLiteral("received"));
    const QString opener = dir.filePath(QStringLiteral("opener"));
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writes one line per argument to a ".part" file and then renames it, so once "received"
    // exists its contents are complete.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + received.toUtf8() + ".part' && mv '" +
                 received.toUtf8() + ".part' '" + received.toUtf8() + "'\n");
    // Closed before it is run, since Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(openContainingFolder(QStringLiteral("/home/u/Velmora Receipts/a.pdf"), opener));
    // openContainingFolder reports only that the opener was started, so the test has to wait for
    // its output.
    ASSERT_TRUE(velmora::testing::waitUntil([&] { return QFile::exists(received); }, 10000));
    QFile output(received);
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    // A single line means a single argument: the folder, not the file, as an encoded URL.
    EXPECT_EQ(output.readAll(), "file:///home/u/Velmora%20Receipts\n");
}

} // namespace
} // namespace velmora::host

#include "reveal_pdf_link_test.moc"
