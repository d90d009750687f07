#pragma once

#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QObject;

namespace velmora {

// The process-wide HTTPS trust: the operating system's roots plus three bundled root
// certificates, installed once as Qt's default SSL configuration, which every HTTP client of
// the process uses.
class AppHttpOverrides {
public:
    // The bundled certificates, relative to the application's folder, in the order they are
    // added.
    static const QStringList kCertificateAssets;

    // Installs the trust once; later calls change nothing. A certificate that cannot be read or
    // added is skipped with a "[AppHttpOverrides] Could not load <asset>: <error>" line.
    // The assets are looked up under assetsBaseDir (the folder that holds "assets/"); empty
    // means the application's bundled assets.
    [[nodiscard]] static QCoro::Task<void> installIfNeeded(QString assetsBaseDir = {});
    static bool isInstalled();

    // Every HTTP client is made here; it uses the shared configuration.
    static QNetworkAccessManager* createHttpClient(QObject* parent = nullptr);
    static QSslConfiguration sharedConfiguration();

    // Forgets the installation and restores Qt's default configuration. For tests.
    static void resetForTesting();
};

} // namespace velmora
