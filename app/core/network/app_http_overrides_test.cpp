/*
 * Checks that one absent certificate file neither stops the install nor hides the others, and that
 * a second install is silent. The fixture resets the process-wide SSL state around the test and
 * captures Qt's log messages, which the test then compares with the expected lines.
 */
#include "app/core/network/app_http_overrides.h"

#include "platform/testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

QStringList g_lines;
void captureLines(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_lines.append(message);
}

class AppHttpOverridesTest : public ::testing::Test {
protected:
    // The reset comes first: an install left by another test in this process would make
    // `installIfNeeded` return at once.
    void SetUp() override {
        AppHttpOverrides::resetForTesting();
        g_lines.clear();
        m_previous = qInstallMessageHandler(captureLines);
    }
    void TearDown() override {
        qInstallMessageHandler(m_previous);
        AppHttpOverrides::resetForTesting();
    }
    // A copy of the bundled certificates without the given one.
    QString assetsWithout(const QString& missing) {
        QDir(m_dir.path()).mkpath(QStringLiteral("assets/certs"));
        for (const QString& asset : AppHttpOverrides::kCertificateAssets) {
            if (asset != missing) {
                // `QFile::copy` does not overwrite, so a second call with the same argument leaves
                // the files from the first in place.
                QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/") + asset, m_dir.filePath(asset));
            }
        }
        return m_dir.path();
    }
    static int matching(const QList<QSslCertificate>& all, const QString& asset) {
        QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/") + asset);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << asset.toStdString();
        const auto wanted = QSslCertificate::fromData(file.readAll());
        // Compares only the first certificate of the file.
        return wanted.isEmpty() ? 0 : static_cast<int>(all.count(wanted.first()));
    }

    QTemporaryDir m_dir;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(AppHttpOverridesTest, MissingCertificateIsSkippedAndTheOthersInstalled) {
    const QString missing = QStringLiteral("assets/certs/amazon-root-ca-1.pem");
    testing::runTask(AppHttpOverrides::installIfNeeded(assetsWithout(missing)));
    ASSERT_TRUE(AppHttpOverrides::isInstalled());
    EXPECT_EQ(g_lines.filter("[AppHttpOverrides] Could not load " + missing + ": ").size(), 1);
    EXPECT_TRUE(g_lines.contains("[AppHttpOverrides] Installed bundled root certificates."));
    const auto cas = QSslConfiguration::defaultConfiguration().caCertificates();
    // At least one, not exactly one, since the system's own roots may already contain the same
    // certificate.
    EXPECT_GE(matching(cas, "assets/certs/isrg-root-x1.pem"), 1);
    EXPECT_GE(matching(cas, "assets/certs/digicert-global-root-g2.pem"), 1);

    // The second call meets the recorded install and returns before reading files, so even the
    // skipped certificate is not reported again.
    g_lines.clear();
    testing::runTask(AppHttpOverrides::installIfNeeded(assetsWithout(missing)));
    EXPECT_TRUE(g_lines.isEmpty());
}

} // namespace
} // namespace velmora
