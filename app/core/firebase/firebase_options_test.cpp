/*
 * Checks which source of the server address wins and that a wrong scheme is refused.
 */
#include "app/core/firebase/firebase_options.h"

#include "platform/testing/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FirebaseOptions, ServerAddressComesFromTheArgumentsThenTheEnvironment) {
    // A value inherited from the shell would break the first check, so the variable is cleared
    // here, and again at the end for later tests.
    qunsetenv("VELMORA_SERVER");
    EXPECT_TRUE(FirebaseOptions::currentPlatform({}).serverUrl.isEmpty());
    EXPECT_EQ(FirebaseOptions::currentPlatform({"--server", "wss://pos.example:8787"}).serverUrl,
              "wss://pos.example:8787");
    EXPECT_EQ(
        FirebaseOptions::currentPlatform({"--fullscreen", "--server=ws://127.0.0.1:9"}).serverUrl,
        "ws://127.0.0.1:9");
    qputenv("VELMORA_SERVER", "wss://from-env:1");
    EXPECT_EQ(FirebaseOptions::currentPlatform({}).serverUrl, "wss://from-env:1");
    EXPECT_EQ(FirebaseOptions::currentPlatform({"--server", "wss://arg:2"}).serverUrl,
              "wss://arg:2");
    qunsetenv("VELMORA_SERVER");
}

TEST(FirebaseOptions, RefusesAServerAddressThatIsNotAWebSocket) {
    QTemporaryDir dir;
    FirebaseOptions options;
    // The temporary settings file keeps the device's own settings out of the test; the http scheme
    // is refused before a connection object is made.
    options.settingsPath = dir.filePath("settings.json");
    options.serverUrl = "http://pos.example";
    EXPECT_ANY_THROW(velmora::testing::runTask(initializeFirebaseApp(options)));
}

} // namespace
} // namespace velmora
