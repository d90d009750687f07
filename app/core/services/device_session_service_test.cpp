/*
 * Runs the one-device rule end to end with a test store and test sign-in. The fixture signs one
 * user in, and the tests then claim a session id, write a different id into the same user document
 * as a second device would, and check what is left locally, remotely and in the sign-in state.
 * Snapshots reach the service through the event loop, so a test waits or spins before it judges
 * their effect. The last test needs no fixture and checks only the form of generated ids.
 */
#include "app/core/services/device_session_service.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/navigation/auth_navigation.h"
#include "app/core/services/device_session_settings.h"
#include "app/core/testing/core_test_environment.h"
#include "platform/ui/navigator.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;
using testing::waitUntil;

// Each test gets a new fixture object, and with it its own environment, user and service state.
class DeviceSessionTest : public ::testing::Test {
protected:
    testing::CoreTestEnvironment env;
    QString uid;

    void SetUp() override {
        // The account has to exist before the sign-in, and its uid names the document that the
        // helpers below read and write.
        uid = env.addUser("staff@example.com", "Staff", {{"restaurantId", "r1"}});
        env.signIn("staff@example.com");
    }
    DeviceSessionService& device() { return ui::Registry::find<DeviceSessionService>(); }
    QString remoteId() { return env.getDoc("users/" + uid).value("activeSessionId").toString(); }
    // Plays the second device. The merge changes only activeSessionId, so restaurantId stays in
    // the document, and the write is complete when this returns.
    void otherDeviceClaims(const QString& id) {
        runTask(env.db()
                    .doc("users/" + uid)
                    .set({{"activeSessionId", id}}, docstore::SetOptions::merge()));
    }
    bool signedOut() { return !env.auth().currentUser().has_value(); }
};

TEST_F(DeviceSessionTest, NewerSignInElsewhereForcesThisDeviceOutOnce) {
    runTask(device().claimNewSession(uid));
    const auto mine = DeviceSessionSettings::loadSessionId();
    ASSERT_TRUE(mine);
    EXPECT_EQ(remoteId(), *mine);
    runTask(device().startWatching(uid));
    // A wrong sign-out would come only with a snapshot, so the loop gets time to deliver one
    // before the check.
    testing::spinFor(50);
    EXPECT_FALSE(signedOut()); // its own id changes nothing

    otherDeviceClaims("999_other");
    // An assertion that ends the test here, since the checks below mean nothing while the user is
    // still signed in.
    ASSERT_TRUE(waitUntil([&] { return signedOut(); }));
    EXPECT_FALSE(DeviceSessionSettings::loadSessionId());
    EXPECT_FALSE(device().isWatching());
    EXPECT_FALSE(device().isForcingLogout());
    EXPECT_EQ(remoteId(), "999_other"); // the other device keeps its session
    EXPECT_EQ(ui::Navigator::root().currentRouteName(), "login");
    EXPECT_EQ(DeviceSessionSettings::takePendingLoginMessage(),
              "This account has been logged in from another device. Please sign in again.");
    // The first take removed the message, so a second one finds nothing.
    EXPECT_FALSE(DeviceSessionSettings::takePendingLoginMessage());
}

TEST_F(DeviceSessionTest, NormalSignOutReleasesOnlyItsOwnRemoteId) {
    runTask(device().claimNewSession(uid));
    runTask(device().clearOwnedSession(uid));
    EXPECT_EQ(remoteId(), "");
    EXPECT_FALSE(DeviceSessionSettings::loadSessionId());

    runTask(device().claimNewSession(uid));
    // The remote id now differs from the local one, so the release must leave it alone while the
    // local id still goes.
    otherDeviceClaims("555_b");
    runTask(device().clearOwnedSession(uid));
    EXPECT_EQ(remoteId(), "555_b");
    EXPECT_FALSE(DeviceSessionSettings::loadSessionId());
}

TEST_F(DeviceSessionTest, EmptyRemoteIdIsClaimedBackWithTheLocalOne) {
    runTask(device().claimNewSession(uid));
    const QString mine = *DeviceSessionSettings::loadSessionId();
    // Emptied before the watch starts, so the service meets an empty remote id while it holds a
    // local one. It must write its own id back and not treat the difference as another device.
    otherDeviceClaims("");
    runTask(device().startWatching(uid));
    ASSERT_TRUE(waitUntil([&] { return remoteId() == mine; }));
    EXPECT_FALSE(signedOut());
}

TEST_F(DeviceSessionTest, WatchWithoutLocalIdClaimsFirst) {
    runTask(device().startWatching(uid));
    const auto local = DeviceSessionSettings::loadSessionId();
    ASSERT_TRUE(local);
    // Checked without waiting: the claim has reached the document by the time startWatching
    // completes.
    EXPECT_EQ(remoteId(), *local);
    testing::spinFor(50);
    EXPECT_FALSE(signedOut());
}

TEST_F(DeviceSessionTest, StreamErrorDoesNotEndTheOneDeviceRule) {
    int opened = 0;
    // Set before startWatching, which opens the first stream through this factory.
    device().setWatchStreamFactoryForTesting([&](const QString& watched) {
        auto real = documentSnapshotStream([watched] { return FirestorePaths::user(watched); });
        return SnapshotStreamFactory<docstore::DocumentSnapshot>(
            [&opened, real](SnapshotStreamCallbacks<docstore::DocumentSnapshot> callbacks) {
                // The first opening fails at once and returns an empty subscription; later ones
                // get the real document stream with the same callbacks.
                if (++opened == 1) {
                    callbacks.onError(docstore::StoreError(docstore::StoreErrorCode::unavailable,
                                                           "connection lost"));
                    return ui::Subscription();
                }
                return real(std::move(callbacks));
            });
    });
    runTask(device().claimNewSession(uid));
    runTask(device().startWatching(uid));
    EXPECT_EQ(opened, 1);
    ASSERT_TRUE(waitUntil([&] { return opened == 2; }, 4000)); // reconnects after 1 s
    // Written only after the second opening, so the sign-out has to come through the reopened
    // stream.
    otherDeviceClaims("777_other");
    ASSERT_TRUE(waitUntil([&] { return signedOut(); }));
}

TEST(DeviceSessionIdTest, IdsHaveTimeAndThirtyTwoHexDigitsAndDiffer) {
    // Microseconds since the epoch have had 16 digits since 2001, hence the lower bound.
    const QRegularExpression format(QStringLiteral("^\\d{16,}_[0-9a-f]{32}$"));
    QSet<QString> ids;
    for (int i = 0; i < 200; ++i) {
        const QString id = DeviceSessionService::generateSessionId();
        EXPECT_TRUE(format.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    // The set drops duplicates, so 200 entries mean 200 different ids, even where two calls fall
    // in the same microsecond.
    EXPECT_EQ(ids.size(), 200);
}

} // namespace
} // namespace velmora
