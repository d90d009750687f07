#pragma once

#include "platform/docstore/docstore.h"
#include "platform/remote/remote_auth.h"
#include "platform/remote/remote_connection.h"
#include "platform/remote/remote_store.h"
#include "server/server.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace velmora::server::testing {

// A velmora-server inside the test process, on a SQLite file in its own temporary folder and
// a free loopback port. It serves while the test's event loop runs (runTask, waitUntil).
class InProcessServer {
public:
    explicit InProcessServer(ServerOptions options = {});
    ~InProcessServer();

    Server& server() { return *m_server; }
    QUrl url() const { return m_server->url(); }
    QString databasePath() const { return m_options.databasePath; }
    QString folder() const { return m_dir.path(); }

    // An account made directly in the server's account tables (as velmora-admin would).
    QString createAccount(const QString& email, const QString& password);
    // Writes documents without access checks and without telling listeners (for seeding
    // before clients connect).
    void seed(const QString& path, const docstore::Map& fields);

private:
    QTemporaryDir m_dir;
    ServerOptions m_options;
    std::unique_ptr<Server> m_server;
};

// One signed-in device: its connection, accounts and store.
struct RemoteClient {
    std::shared_ptr<remote::RemoteConnection> connection;
    std::shared_ptr<remote::RemoteAuth> auth;
    std::shared_ptr<remote::RemoteStore> store;

    docstore::Firestore db() const { return docstore::Firestore(store); }
};

// Connects and signs in (waits for both).
RemoteClient connectClient(const QUrl& url, const QString& email, const QString& password);

} // namespace velmora::server::testing
