#pragma once

#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <QTemporaryDir>

#include <memory>

namespace velmora::server::testing {

// velmora-server as a child process on the seeded deployment (SeededDeployment), with two
// devices signed in as the admin of restaurant A: this process's document store and accounts
// are set to the first one's (and left set, for the test's own teardown to reset), the second
// writes what "another device" does. The server can be stopped and started again on its port.
class ServerWithDevices {
public:
    ServerWithDevices();
    ~ServerWithDevices();

    // Starts the server and signs both devices in; false when the server did not start.
    bool start();
    // Stops the server (SIGTERM), runs the event loop for awayMs and starts it again on the same
    // port; false when it did not stop cleanly or did not come back.
    bool restart(int awayMs);

    ServerProcess& server() { return *m_server; }
    RemoteClient& device() { return m_device; }
    RemoteClient& otherDevice() { return m_other; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
    RemoteClient m_device;
    RemoteClient m_other;
};

} // namespace velmora::server::testing
