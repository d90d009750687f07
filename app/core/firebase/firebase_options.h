#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace velmora {

// Where the application's documents and accounts live. By default the embedded store file in
// the application's data folder (the same file velmora-admin works on); environment
// variables override it for tests, demos and several devices on one machine:
//   VELMORA_DB            the store file
//   VELMORA_SETTINGS      the device's local settings file
//   VELMORA_SESSION_FILE  where the signed-in session is kept between runs
// With a server address (the program's "--server wss://host:port" argument, else
// VELMORA_SERVER, else the local setting "server_url") the documents and accounts are those of
// that velmora-server instead; VELMORA_SERVER_CA names extra certificate authorities (PEM) to
// trust for it.
struct FirebaseOptions {
    QString databasePath;
    QString settingsPath;    // empty: the settings store's default
    QString sessionFilePath; // empty: next to the accounts, per database (or server)
    QString serverUrl;       // empty: the embedded store
    QString serverCaPath;

    // arguments: the program's arguments (entry-point arguments), for "--server".
    static FirebaseOptions currentPlatform(const QStringList& arguments = {});
    // <AppDataLocation of organisation "Velmora", application "Velmora">/velmora.db
    static QString defaultDatabasePath();
};

// Opens the configured store and accounts and installs them as the process defaults
// (docstore::Firestore::instance(), auth::Auth::instance()). Failures reach the caller.
[[nodiscard]] QCoro::Task<void> initializeFirebaseApp(FirebaseOptions options);

// The database client settings: local persistence off, nothing else changed.
[[nodiscard]] QCoro::Task<void> configureFirestoreForPlatform();

} // namespace velmora
