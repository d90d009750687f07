#include "app/core/firebase/firebase_options.h"

#include "platform/auth/local_auth.h"
#include "platform/auth/session_store.h"
#include "platform/common/debug_log.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "platform/settings/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace velmora {

QString FirebaseOptions::defaultDatabasePath() {
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
    return QDir(dir).filePath(QStringLiteral("velmora.db"));
}

FirebaseOptions FirebaseOptions::currentPlatform() {
    FirebaseOptions options;
    options.databasePath = qEnvironmentVariable("VELMORA_DB");
    if (options.databasePath.isEmpty()) {
        options.databasePath = defaultDatabasePath();
    }
    options.settingsPath = qEnvironmentVariable("VELMORA_SETTINGS");
    options.sessionFilePath = qEnvironmentVariable("VELMORA_SESSION_FILE");
    return options;
}

QCoro::Task<void> initializeFirebaseApp(FirebaseOptions options) {
    if (!options.settingsPath.isEmpty()) {
        settings::SettingsStore::setLocationForTesting(options.settingsPath);
    }
    auto store = docstore::LocalStore::open(options.databasePath);
    docstore::Firestore::setInstance(store);

    auth::LocalAuthOptions authOptions = auth::LocalAuth::defaultOptions(options.databasePath);
    if (!options.sessionFilePath.isEmpty()) {
        authOptions.sessionStore =
            std::make_shared<auth::FileSessionStore>(options.sessionFilePath);
    }
    auth::Auth::setInstance(std::make_shared<auth::LocalAuth>(authOptions));
    debugLog(QStringLiteral("Firebase"),
             QStringLiteral("Using the store at %1.").arg(options.databasePath));
    co_return;
}

QCoro::Task<void> configureFirestoreForPlatform() {
    auto db = docstore::Firestore::instance();
    docstore::StoreSettings settings = db.settings();
    settings.persistenceEnabled = false;
    db.setSettings(settings);
    co_return;
}

} // namespace velmora
