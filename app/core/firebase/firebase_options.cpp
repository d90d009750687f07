/*
 * Decides where documents and accounts come from and installs the matching pair as the
 * process-wide Firestore and Auth instances. currentPlatform gathers paths and the server address
 * from arguments and environment. initializeFirebaseApp then tries the stored server_url setting
 * as a last resort and takes one of two ways: with an address it sets up the server connection,
 * without one it opens the embedded store. Code that relies on either instance has to wait until
 * that task has finished.
 */
#include "app/core/firebase/firebase_options.h"

#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/common/data_location.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/remote/remote_auth.h"
#include "platform/remote/remote_connection.h"
#include "platform/remote/remote_store.h"
#include "platform/settings/settings_store.h"

#include "platform/common/app_error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace velmora {

QString FirebaseOptions::defaultDatabasePath() {
    return applicationDataFile(QStringLiteral("velmora.db"));
}

FirebaseOptions FirebaseOptions::currentPlatform(const QStringList& arguments) {
    FirebaseOptions options;
    options.databasePath = qEnvironmentVariable("VELMORA_DB");
    if (options.databasePath.isEmpty()) {
        options.databasePath = defaultDatabasePath();
    }
    options.settingsPath = qEnvironmentVariable("VELMORA_SETTINGS");
    options.sessionFilePath = qEnvironmentVariable("VELMORA_SESSION_FILE");
    // A later address replaces an earlier one, and "--server" as the last argument is ignored
    // because no value follows. The prefix "--server=" is 9 characters long, so mid(9) leaves just
    // the address.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--server") && i + 1 < arguments.size()) {
            options.serverUrl = arguments[i + 1];
        } else if (arguments[i].startsWith(QLatin1String("--server="))) {
            options.serverUrl = arguments[i].mid(9);
        }
    }
    if (options.serverUrl.isEmpty()) {
        options.serverUrl = qEnvironmentVariable("VELMORA_SERVER");
    }
    options.serverCaPath = qEnvironmentVariable("VELMORA_SERVER_CA");
    return options;
}

namespace {

// The documents and accounts of a velmora-server, over one connection.
[[nodiscard]] QCoro::Task<void> connectToServer(FirebaseOptions options) {
    const QUrl url(options.serverUrl);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("wss") && url.scheme() != QLatin1String("ws"))) {
        throw AppError(QStringLiteral("The server address \"%1\" is not a ws:// or wss:// address.")
                           .arg(options.serverUrl));
    }
    remote::RemoteConnectionOptions connectionOptions;
    connectionOptions.url = url;
    connectionOptions.caCertificatesPath = options.serverCaPath;
    auto connection = std::make_shared<remote::RemoteConnection>(connectionOptions);
    QString sessionFile = options.sessionFilePath;
    // Without a chosen file the name is derived from the server address, so sessions of different
    // servers are kept apart. It takes the first 32 of the hash's 64 hex digits, which also keeps
    // characters such as "/" and ":" out of the file name.
    if (sessionFile.isEmpty()) {
        const QByteArray digest =
            QCryptographicHash::hash(url.toString().toUtf8(), QCryptographicHash::Sha256).toHex();
        sessionFile = QFileInfo(FirebaseOptions::defaultDatabasePath())
                          .dir()
                          .filePath(QStringLiteral("sessions/server-%1.session")
                                        .arg(QString::fromLatin1(digest.left(32))));
    }
    auto auth = std::make_shared<remote::RemoteAuth>(
        connection, std::make_shared<auth::FileSessionStore>(sessionFile));
    auto store = std::make_shared<remote::RemoteStore>(connection);
    // Both instances are installed before the session is restored, so they stay in place if
    // restoring throws.
    docstore::Firestore::setInstance(store);
    auth::Auth::setInstance(auth);
    co_await auth->restoreSession();
    debugLog(QStringLiteral("Firebase"),
             QStringLiteral("Using the server at %1.").arg(url.toString()));
}

} // namespace

// Taking the options by value lets the coroutine own them while it is suspended, whatever happens
// to the caller's copy.
[[nodiscard]] QCoro::Task<void> initializeFirebaseApp(FirebaseOptions options) {
    // The location has to be set before the settings are read for server_url below.
    if (!options.settingsPath.isEmpty()) {
        settings::SettingsStore::setLocationForTesting(options.settingsPath);
    }
    if (options.serverUrl.isEmpty()) {
        options.serverUrl =
            settings::SettingsStore::instance().getString(QStringLiteral("server_url"));
    }
    if (!options.serverUrl.isEmpty()) {
        co_await connectToServer(std::move(options));
        co_return;
    }
    auto store = docstore::LocalStore::open(options.databasePath);
    docstore::Firestore::setInstance(store);

    auth::LocalAuthOptions authOptions = auth::LocalAuth::defaultOptions(options.databasePath);
    // Only the session store is replaced; the other account options stay as derived from the
    // database path.
    if (!options.sessionFilePath.isEmpty()) {
        authOptions.sessionStore =
            std::make_shared<auth::FileSessionStore>(options.sessionFilePath);
    }
    auth::Auth::setInstance(std::make_shared<auth::LocalAuth>(authOptions));
    debugLog(QStringLiteral("Firebase"),
             QStringLiteral("Using the store at %1.").arg(options.databasePath));
    co_return;
}

// Reads the current settings and writes them back with one flag changed, so the other values are
// kept.
[[nodiscard]] QCoro::Task<void> configureFirestoreForPlatform() {
    auto db = docstore::Firestore::instance();
    docstore::StoreSettings settings = db.settings();
    settings.persistenceEnabled = false;
    db.setSettings(settings);
    co_return;
}

} // namespace velmora
