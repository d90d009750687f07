#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

// Where the application's documents and accounts live. By default the embedded store file in
// the application's data folder (the same file velmora-admin works on); environment
// variables override it for tests, demos and several devices on one machine:
//   VELMORA_DB            the store file
//   VELMORA_SETTINGS      the device's local settings file
//   VELMORA_SESSION_FILE  where the signed-in session is kept between runs
struct FirebaseOptions {
    QString databasePath;
    QString settingsPath;    // empty: the settings store's default
    QString sessionFilePath; // empty: next to the accounts, per database

    static FirebaseOptions currentPlatform();
    // <AppDataLocation of organisation "Velmora", application "Velmora">/velmora.db
    static QString defaultDatabasePath();
};

// Opens the configured store and accounts and installs them as the process defaults
// (docstore::Firestore::instance(), auth::Auth::instance()). Failures reach the caller.
QCoro::Task<void> initializeFirebaseApp(FirebaseOptions options);

// The database client settings: local persistence off, nothing else changed.
QCoro::Task<void> configureFirestoreForPlatform();

} // namespace velmora
