// The system backend against the private CUPS scheduler that scripts/test starts (a queue whose
// backend copies every job into a folder). Skipped when no scheduler runs.
#include "platform/printing/printer_backend.h"

#include "platform/testing/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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
    // The content of a job that the predicate accepts (tests run in parallel on one queue).
    QByteArray jobMatching(const std::function<bool(const QByteArray&)>& accept) {
        QByteArray found;
        waitUntil(
            [&] {
                for (const QString& job : jobs()) {
                    QFile file(QDir(m_out).filePath(job));
                    if (file.open(QIODevice::ReadOnly)) {
                        const QByteArray content = file.readAll();
                        if (accept(content)) {
                            found = content;
                            return true;
                        }
                    }
                }
                return false;
            },
            15000);
        return found;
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

    PrintPage page{QSizeF(226.77, 400), 11.3, 17, 11.3, 11.3};
    bool painted = false;
    const QString title = QStringLiteral("Receipt test %1").arg(QCoreApplication::applicationPid());
    const bool printed = runTask(m_backend.printPage(m_queue, title, page, [&](QPainter& painter) {
        painter.drawText(10, 20, "TOTAL");
        painted = true;
    }));
    EXPECT_TRUE(printed);
    EXPECT_TRUE(painted);
    // The PDF's title (UTF-16 with its byte-order mark) names this job.
    QByteArray bigEndian("\xFE\xFF");
    for (const QChar c : title) {
        bigEndian.append(static_cast<char>(c.unicode() >> 8));
        bigEndian.append(static_cast<char>(c.unicode() & 0xFF));
    }
    const QByteArray job = jobMatching([&](const QByteArray& c) { return c.contains(bigEndian); });
    EXPECT_TRUE(job.startsWith("%PDF"));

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
    const QByteArray content = QByteArray("%PDF-1.4 receipt bytes ") +
                               QByteArray::number(QCoreApplication::applicationPid());
    file.write(content);
    file.close();

    EXPECT_TRUE(runTask(m_backend.printFile(m_queue, path)));
    EXPECT_TRUE(m_backend.lastRequestId().startsWith(m_queue + u'-'));
    EXPECT_EQ(jobMatching([&](const QByteArray& c) { return c == content; }), content);

    EXPECT_FALSE(runTask(m_backend.printFile(QStringLiteral("No_Such_Queue"), path)));
    EXPECT_FALSE(
        runTask(m_backend.printFile(m_queue, dir.filePath(QStringLiteral("missing.pdf")))));
}

} // namespace
} // namespace velmora::printing
