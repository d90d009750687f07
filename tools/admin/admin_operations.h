#pragma once

#include "platform/auth/local_auth.h"
#include "platform/common/database_lock.h"
#include "platform/docstore/docstore.h"
#include "platform/docstore/local_store.h"
#include "server/postgres_lock.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora::admin {

// One account made by seed-demo, with the password generated for it.
struct DemoAccount {
    QString role; // "Admin" or "Staff"
    QString name;
    QString email;
    QString password;
    QString uid;
};

struct DemoSeedResult {
    bool created = false; // false: the demo restaurant was already there and nothing changed
    QString restaurantId;
    QString restaurantName;
    QList<DemoAccount> accounts; // empty when nothing was created
    int categoryCount = 0;
    int itemCount = 0;
};

// Where the operator's actions go: a server's (or the application's) SQLite file, or the
// PostgreSQL database a server keeps its data in.
struct AdminDatabase {
    QString path;     // the SQLite file, unless postgres is set
    QString postgres; // a libpq connection string, as velmora-server --postgres takes it

    // For messages: the file's path, or "PostgreSQL database <name> on <host>" (never the
    // connection string itself, which may hold a password).
    QString description() const;
};

// The operator's actions on one database: its documents through the embedded store (or the
// server's PostgreSQL tables) and its accounts through LocalAuth. Nobody is signed in; nothing
// is persisted as a session. Failures raise AppError subclasses (AuthError, StoreError) with a
// readable message.
class AdminOperations {
public:
    // Opens (creating when missing) the file with its document and account tables.
    explicit AdminOperations(const QString& databasePath);
    // Opens the database (its tables are created when missing). Like velmora-server it holds
    // the database's one-writer lock while it works.
    explicit AdminOperations(const AdminDatabase& database);
    ~AdminOperations();

    // The application's embedded store: <AppDataLocation of organisation "Velmora",
    // application "Velmora">/velmora.db, e.g. ~/.local/share/Velmora/Velmora/velmora.db.
    static QString defaultDatabasePath();

    static constexpr auto kDemoRestaurantId = "demo-restaurant";

    const QString& databasePath() const { return m_database.path; }
    QString description() const { return m_database.description(); }
    docstore::Firestore& firestore() { return m_firestore; }
    auth::LocalAuth& auth() { return *m_auth; }

    // Creates the account and its `users` document with the role "SuperAdmin". Fails with
    // email-already-in-use when the address has an account.
    QCoro::Task<QString> createSuperAdmin(QString email, QString password, QString name);

    // Sets a new password; the account's sessions end and a sign-in lock is lifted.
    QCoro::Task<void> resetPassword(QString email, QString password);

    // A demo restaurant with an admin, a staff member and a small menu. Passwords are
    // random. When the demo restaurant exists already, nothing changes (created is false).
    QCoro::Task<DemoSeedResult> seedDemo();

private:
    QCoro::Task<DemoAccount> ensureDemoAccount(QString role, QString name, QString email);

    AdminDatabase m_database;
    // Held while the tool works: a running server refuses to share its database, and the
    // other way round.
    std::shared_ptr<DatabaseLock> m_lock;
    std::unique_ptr<server::PostgresLock> m_postgresLock;
    std::shared_ptr<docstore::Store> m_store;
    docstore::Firestore m_firestore;
    std::unique_ptr<auth::LocalAuth> m_auth;
};

} // namespace velmora::admin
