// The document store's and the accounts' contract suites, run against velmora-server through
// RemoteStore and RemoteAuth.

#include "platform/auth/local_auth.h"
#include "platform/auth/testing/auth_contract.h"
#include "platform/docstore/testing/store_contract.h"
#include "platform/testing/test_support.h"
#include "server/postgres_accounts.h"
#include "server/testing/postgres_database.h"
#include "server/testing/server_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace velmora::server {
namespace {

using auth::testing::AuthContractTest;
using docstore::testing::StoreContractTest;
using testing::InProcessServer;
using testing::RemoteClient;
using velmora::testing::runTask;

// Both clients of a store case sign in with this one account, which createStore registers on the
// server.
const QString kEmail = QStringLiteral("device@example.com");
const QString kPassword = QStringLiteral("Device-Pass-1");

// A store over a fresh server; the returned pointer keeps the server alive.
struct StoreHolder {
    // Members are destroyed in reverse order: first the client, then the server it talks to, then
    // the database the server uses. Reordering them would pull the database away from a running
    // server.
    std::unique_ptr<testing::TemporaryPostgresDatabase> database; // dropped last
    std::unique_ptr<InProcessServer> server;
    RemoteClient client;
    std::shared_ptr<StoreHolder> first; // a second client keeps the first (and its server) alive
};

// Builds the chain from the bottom up: the database if asked for, the server on it, the account,
// then a client signed in to that account. Without postgres the server keeps its default storage.
std::shared_ptr<docstore::Store> createStore(bool postgres) {
    auto holder = std::make_shared<StoreHolder>();
    ServerOptions options;
    options.enforceAccessRules = false; // the suite uses paths of no restaurant
    if (postgres) {
        holder->database = std::make_unique<testing::TemporaryPostgresDatabase>();
        options.postgres = holder->database->connectionString();
    }
    holder->server = std::make_unique<InProcessServer>(options);
    holder->server->createAccount(kEmail, kPassword);
    holder->client = testing::connectClient(holder->server->url(), kEmail, kPassword);
    // This shared_ptr points at the client's store but shares ownership of the holder. The suite
    // sees a plain Store, and releasing the last copy takes down client, server and database
    // together.
    return std::shared_ptr<docstore::Store>(holder, holder->client.store.get());
}

// Opens a second, separate connection to the server behind the first store. The URL is taken from
// that store's connection, so the argument has to be a RemoteStore, as createStore returns.
std::shared_ptr<docstore::Store> connectSecond(const std::shared_ptr<docstore::Store>& first) {
    auto* remote = dynamic_cast<remote::RemoteStore*>(first.get());
    auto holder = std::make_shared<StoreHolder>();
    holder->first = std::shared_ptr<StoreHolder>(); // kept through the aliasing pointer below
    holder->client = testing::connectClient(remote->connection()->options().url, kEmail, kPassword);
    // The returned pointer owns this pair, so the first store and its server live at least as long
    // as the second client. A pair destroys its second member first, so the new client goes before
    // the server can.
    auto keep =
        std::make_shared<std::pair<std::shared_ptr<docstore::Store>, std::shared_ptr<StoreHolder>>>(
            first, holder);
    return std::shared_ptr<docstore::Store>(keep, holder->client.store.get());
}

INSTANTIATE_TEST_SUITE_P(ServerOnSqlite, StoreContractTest,
                         ::testing::Values(docstore::testing::StoreContractHost{
                             "server_sqlite", [] { return createStore(false); }, connectSecond}),
                         docstore::testing::storeContractHostName);

// With VELMORA_TEST_POSTGRES set (scripts/test sets it when it starts a throwaway cluster).
std::vector<docstore::testing::StoreContractHost> postgresStoreHosts() {
    if (!testing::TemporaryPostgresDatabase::configured()) {
        // An empty list makes ValuesIn generate no cases, so the suite is simply absent for
        // PostgreSQL on machines without a configured server.
        return {};
    }
    return {docstore::testing::StoreContractHost{"server_postgres",
                                                 [] { return createStore(true); }, connectSecond}};
}

INSTANTIATE_TEST_SUITE_P(ServerOnPostgres, StoreContractTest,
                         ::testing::ValuesIn(postgresStoreHosts()),
                         docstore::testing::storeContractHostName);

// Puts a visible skip into the test report, because a suite instantiated with no cases leaves no
// trace there. With a server configured it checks that a temporary database can be created.
TEST(ServerOnPostgres, ContractSuitesNeedAPostgresServer) {
    if (!testing::TemporaryPostgresDatabase::configured()) {
        GTEST_SKIP() << "VELMORA_TEST_POSTGRES is not set; the PostgreSQL contract cases are "
                        "skipped";
    }
    testing::TemporaryPostgresDatabase database;
    EXPECT_FALSE(database.name().isEmpty());
}

// Gives the account suite a running server, clients connected to it, and a direct way into the
// same account data for steps that are not made through a client.
class RemoteAuthEnvironment final : public auth::testing::AuthContractEnvironment {
public:
    explicit RemoteAuthEnvironment(bool postgres) {
        ServerOptions options;
        options.openSignup = true;
        if (postgres) {
            m_database = std::make_unique<testing::TemporaryPostgresDatabase>();
            options.postgres = m_database->connectionString();
        }
        m_server = std::make_unique<InProcessServer>(options);
    }

    QString sessionPath() const { return QDir(m_server->folder()).filePath("user/session"); }

    // Every instance has its own connection but uses the same session file, so a later instance
    // can take up the session an earlier one saved. Restoring is run to its end before the service
    // is handed out, so the caller never sees a half-restored state.
    std::unique_ptr<auth::AuthService> openInstance() override {
        remote::RemoteConnectionOptions options;
        options.url = m_server->url();
        auto connection = std::make_shared<remote::RemoteConnection>(options);
        auto service = std::make_unique<remote::RemoteAuth>(
            connection, std::make_shared<auth::FileSessionStore>(sessionPath()));
        runTask(service->restoreSession());
        return service;
    }

    // Opens the server's account database directly, past the network, on first use and then keeps
    // it. The choice has to follow the server's storage: the PostgreSQL connection if a database
    // was made, otherwise the server's own file.
    auth::LocalAuth& operatorAuth() {
        if (!m_operator) {
            auth::LocalAuthOptions options;
            if (m_database) {
                options = postgresAuthOptions(m_database->connectionString());
            } else {
                options.databasePath = m_server->databasePath();
            }
            m_operator = std::make_unique<auth::LocalAuth>(options);
        }
        return *m_operator;
    }

    void disableAccount(const QString& email) override { operatorAuth().disableAccount(email); }

    // Reads the outbox through the operator's instance, not a client's, and keeps just the
    // password-reset messages, one entry per message, so repeated requests show up as repeated
    // recipients.
    QStringList passwordResetRecipients() override {
        QStringList recipients;
        for (const auto& message : operatorAuth().outbox()) {
            if (message.kind == QLatin1String("password-reset")) {
                recipients.append(message.recipient);
            }
        }
        return recipients;
    }

    // The constructor leaves throttling at its defaults, so a default-constructed policy gives the
    // limit the server works with.
    int maxFailedSignIns() const override { return auth::ThrottlePolicy{}.maxFailures; }

    QStringList storageFiles() override {
        if (m_database) {
            return {}; // the accounts are in PostgreSQL
        }
        QStringList files;
        // Lists the folder instead of naming the database, so companion files that SQLite may keep
        // beside it are included. The listing does not descend into subfolders, which is why the
        // session file under user/ is added separately.
        for (const QFileInfo& info :
             QDir(m_server->folder())
                 .entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)) {
            files.append(info.absoluteFilePath());
        }
        files.append(sessionPath());
        return files;
    }

private:
    // The order matters at destruction: the operator's connection closes first, then the server
    // stops, and the database goes when nothing here uses it any more.
    std::unique_ptr<testing::TemporaryPostgresDatabase> m_database; // dropped last
    std::unique_ptr<InProcessServer> m_server;
    std::unique_ptr<auth::LocalAuth> m_operator;
};

INSTANTIATE_TEST_SUITE_P(ServerOnSqlite, AuthContractTest,
                         ::testing::Values(auth::testing::AuthContractSetup{
                             "RemoteAuth",
                             [] { return std::make_unique<RemoteAuthEnvironment>(false); }}),
                         auth::testing::authContractName);

// The setup name is the same as in the SQLite run; the instantiation prefix tells the two apart.
std::vector<auth::testing::AuthContractSetup> postgresAuthSetups() {
    if (!testing::TemporaryPostgresDatabase::configured()) {
        return {};
    }
    return {auth::testing::AuthContractSetup{
        "RemoteAuth", [] { return std::make_unique<RemoteAuthEnvironment>(true); }}};
}

INSTANTIATE_TEST_SUITE_P(ServerOnPostgres, AuthContractTest,
                         ::testing::ValuesIn(postgresAuthSetups()),
                         auth::testing::authContractName);

} // namespace
} // namespace velmora::server
