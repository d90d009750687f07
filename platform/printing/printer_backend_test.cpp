// The system backend against the private CUPS scheduler that scripts/test starts (a queue whose
// backend copies every job into a folder). Skipped when no scheduler runs.
#include "platform/printing/printer_backend.h"

#include "platform/testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::printing {
namespace {

using velmora::testing::runTask;
using velmora::testing::waitUntil;

class SystemPrinterBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_queue = qEnvironmentVariable("VELMORA_TEST_CUPS_QUEUE");
        m_out = qEnvironmentVariable("VELMORA_TEST_CUPS_OUT");
        if (m_queue.isEmpty() || m_out.isEmpty()) {
            GTEST_SKIP() << "No private CUPS scheduler (scripts/test starts one).";
        }
    }
    QStringList jobs() const {
        return QDir(m_out).entryList({QStringLiteral("job-*.prn")}, QDir::Files, QDir::Name);
    }
    // The content of the first job that was not there before.
    QByteArray newJob(const QStringList& before) {
        QByteArray content;
        waitUntil(
            [&] {
                for (const QString& job : jobs()) {
                    if (!before.contains(job)) {
                        QFile file(QDir(m_out).filePath(job));
                        if (file.open(QIODevice::ReadOnly)) {
                            content = file.readAll();
                        }
                        return !content.isEmpty();
                    }
                }
                return false;
            },
            15000);
        return content;
    }

    QString m_queue;
    QString m_out;
    SystemPrinterBackend m_backend;
};

TEST_F(SystemPrinterBackendTest, PaintsAPageOntoTheQueueAndRefusesUnknownPrinters) {
    bool listed = false;
    for (const PrinterEntry& entry : m_backend.installedPrinters()) {
        listed = listed || entry.name == m_queue;
    }
    ASSERT_TRUE(listed);

    const QStringList before = jobs();
    PrintPage page{QSizeF(226.77, 400), 11.3, 17, 11.3, 11.3};
    bool painted = false;
    const bool printed = runTask(
        m_backend.printPage(m_queue, QStringLiteral("Receipt test"), page, [&](QPainter& painter) {
            painter.drawText(10, 20, "TOTAL");
            painted = true;
        }));
    EXPECT_TRUE(printed);
    EXPECT_TRUE(painted);
    EXPECT_TRUE(newJob(before).startsWith("%PDF"));

    // Never the default printer in place of a missing one.
    EXPECT_FALSE(runTask(
        m_backend.printPage(QStringLiteral("No Such Printer"), QString(), page, [](QPainter&) {})));
}

TEST_F(SystemPrinterBackendTest, PrintsASavedFileByNameWithoutAShell) {
    QTemporaryDir dir;
    // A name a shell would act on is just a file name here.
    const QString path = dir.filePath(QStringLiteral("Table 1; echo x - $(id).pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 receipt bytes\n");
    file.close();

    const QStringList before = jobs();
    EXPECT_TRUE(runTask(m_backend.printFile(m_queue, path)));
    EXPECT_TRUE(m_backend.lastRequestId().startsWith(m_queue + u'-'));
    EXPECT_EQ(newJob(before), QByteArray("%PDF-1.4 receipt bytes\n"));

    EXPECT_FALSE(runTask(m_backend.printFile(QStringLiteral("No_Such_Queue"), path)));
    EXPECT_FALSE(
        runTask(m_backend.printFile(m_queue, dir.filePath(QStringLiteral("missing.pdf")))));
}

} // namespace
} // namespace velmora::printing
