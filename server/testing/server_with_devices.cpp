/*
 * Puts the seeded database, the server process and two signed-in clients together for a test.
 * start() has to succeed before restart() or the accessors are used, since it creates what they
 * work on. Seeding comes before the server's start because it writes the database file directly.
 */
#include "server/testing/server_with_devices.h"

#include "platform/auth/auth_service.h"
#include "platform/testing/test_support.h"

namespace velmora::server::testing {

ServerWithDevices::ServerWithDevices() = default;

ServerWithDevices::~ServerWithDevices() = default;

bool ServerWithDevices::start() {
    const QString database = m_dir.filePath(QStringLiteral("server.db"));
    SeededDeployment::seed(database);
    m_server = std::make_unique<ServerProcess>(database, m_dir.filePath("server.log"));
    if (!m_server->start()) {
        return false;
    }
    const QString email = QString::fromLatin1(SeededDeployment::kAdminA);
    const QString password = QString::fromLatin1(SeededDeployment::kPassword);
    m_device = connectClient(m_server->url(), email, password);
    m_other = connectClient(m_server->url(), email, password);
    // From here on, code that asks for the process-wide store or accounts acts as the first
    // device.
    docstore::Firestore::setInstance(m_device.store);
    auth::Auth::setInstance(m_device.auth);
    return true;
}

bool ServerWithDevices::restart(int awayMs) {
    // The devices keep the URL of the first start, so the server has to come back on this port and
    // not on a free one.
    const quint16 port = m_server->port();
    if (!m_server->terminate()) {
        return false;
    }
    // The event loop runs during the pause, so the clients in this process can notice that the
    // server is gone.
    velmora::testing::spinFor(awayMs);
    return m_server->start(port);
}

} // namespace velmora::server::testing
