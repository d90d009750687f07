/*
 * Extends Qt's default SSL configuration with the bundled root certificates. The install copies
 * the current default, adds what it can read and sets the result as the new default, so it has to
 * run before the requests that rely on those roots. Two lazily created slots remember the
 * installed configuration and the one that preceded it, which the reset puts back.
 */
#include "app/core/network/app_http_overrides.h"

#include "app/styles/app_fonts.h"
#include "platform/common/debug_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSslCertificate>

#include <optional>

namespace velmora {

namespace {

constexpr auto kTag = "AppHttpOverrides";

std::optional<QSslConfiguration>& installed() {
    static std::optional<QSslConfiguration> configuration;
    return configuration;
}

// Filled by the first install and not cleared by the reset, so repeated installs in one process
// keep the same starting point.
std::optional<QSslConfiguration>& original() {
    static std::optional<QSslConfiguration> configuration;
    return configuration;
}

// For a bundled folder "/opt/app/assets" this gives "/opt/app", under which "assets/certs/x.pem"
// resolves correctly.
QString assetsBase(const QString& given) {
    if (!given.isEmpty()) {
        return given;
    }
    // bundledAssetsDir() is the "assets" folder itself; the asset names start with it.
    return QFileInfo(bundledAssetsDir()).absolutePath();
}

} // namespace

const QStringList AppHttpOverrides::kCertificateAssets = {
    QStringLiteral("assets/certs/isrg-root-x1.pem"),
    QStringLiteral("assets/certs/amazon-root-ca-1.pem"),
    QStringLiteral("assets/certs/digicert-global-root-g2.pem"),
};

QCoro::Task<void> AppHttpOverrides::installIfNeeded(QString assetsBaseDir) {
    if (installed()) {
        co_return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!original()) {
        original() = configuration;
    }
    const QDir base(assetsBase(assetsBaseDir));
    for (const QString& asset : kCertificateAssets) {
        QFile file(base.filePath(asset));
        QString error;
        if (!file.open(QIODevice::ReadOnly)) {
            error = file.errorString();
        } else {
            const QList<QSslCertificate> certificates =
                QSslCertificate::fromData(file.readAll(), QSsl::Pem);
            // `fromData` reports unparsable input as an empty list, not as an error, hence the
            // explicit check.
            if (certificates.isEmpty() || certificates.first().isNull()) {
                error = QStringLiteral("no PEM certificate in the file");
            } else {
                configuration.addCaCertificates(certificates);
            }
        }
        if (!error.isEmpty()) {
            debugLog(QStringLiteral("[%1] Could not load %2: %3")
                         .arg(QLatin1String(kTag), asset, error));
        }
    }
    QSslConfiguration::setDefaultConfiguration(configuration);
    // Recorded even when some files were skipped, so a later call does not try them again.
    installed() = configuration;
    debugLog(QStringLiteral("[%1] Installed bundled root certificates.").arg(QLatin1String(kTag)));
}

bool AppHttpOverrides::isInstalled() {
    return installed().has_value();
}

QSslConfiguration AppHttpOverrides::sharedConfiguration() {
    return installed().value_or(QSslConfiguration::defaultConfiguration());
}

QNetworkAccessManager* AppHttpOverrides::createHttpClient(QObject* parent) {
    // Requests take Qt's default SSL configuration, which installIfNeeded replaced.
    return new QNetworkAccessManager(parent);
}

void AppHttpOverrides::resetForTesting() {
    if (original()) {
        QSslConfiguration::setDefaultConfiguration(*original());
    }
    installed().reset();
}

} // namespace velmora
