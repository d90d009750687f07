/*
 * Runs a Server inside the test process and lets tests fill it and connect to it. The constructor
 * settles the options and starts the server; accounts and documents are then added on the server's
 * side, past the network. connectClient instead goes through the server's URL and signs in as a
 * device does.
 */
#include "server/testing/server_fixture.h"

#include "platform/auth/local_auth.h"
#include "platform/testing/test_support.h"
#include "server/account_backend.h"

#include <gtest/gtest.h>

namespace velmora::server::testing {

using velmora::testing::runTask;

InProcessServer::InProcessServer(ServerOptions options)
    : m_options(std::move(options)) {
    // A caller that names a database of either kind keeps it; the temporary SQLite file is the
    // fallback.
    if (m_options.databasePath.isEmpty() && m_options.postgres.isEmpty()) {
        m_options.databasePath = m_dir.filePath(QStringLiteral("server.db"));
    }
    m_options.address = QHostAddress(QHostAddress::LocalHost);
    // Port 0 lets the system pick a free port, whatever the caller's options said, so clients have
    // to ask url() for the real one.
    m_options.port = 0;
    m_server = std::make_unique<Server>(m_options);
    m_server->start();
}

InProcessServer::~InProcessServer() {
    m_server->stop();
}

QString InProcessServer::createAccount(const QString& email, const QString& password) {
    // The accounts have to land in the database the server reads, so the same choice between
    // PostgreSQL and SQLite is made here.
    if (!m_options.postgres.isEmpty()) {
        auto service = (postgresAccounts(m_options.postgres))(nullptr);
        return runTask(service->createAccount(email, password));
    }
    // A second LocalAuth on the server's SQLite file, which lives for this one call.
    auth::LocalAuthOptions options;
    options.databasePath = m_options.databasePath;
    auth::LocalAuth operatorAuth(options);
    return runTask(operatorAuth.createAccount(email, password));
}

void InProcessServer::seed(const QString& path, const docstore::Map& fields) {
    docstore::Write w;
    w.kind = docstore::Write::Kind::set;
    w.path = docstore::ResourcePath::parse(path);
    w.data = fields;
    m_server->host().commit({w});
}

RemoteClient connectClient(const QUrl& url, const QString& email, const QString& password) {
    RemoteClient client;
    remote::RemoteConnectionOptions options;
    options.url = url;
    client.connection = std::make_shared<remote::RemoteConnection>(options);
    // Accounts and store share one connection, so the sign-in below also counts for what the store
    // sends.
    client.auth = std::make_shared<remote::RemoteAuth>(client.connection, nullptr);
    client.store = std::make_shared<remote::RemoteStore>(client.connection);
    runTask(client.auth->signInWithEmailAndPassword(email, password));
    return client;
}

} // namespace velmora::server::testing
