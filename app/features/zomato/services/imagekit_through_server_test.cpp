// Through velmora-server: the server holds the media service's private key and uploads and
// deletes for the restaurant's devices; a staff device never receives the key.

#include "app/core/testing/core_test_environment.h"
#include "app/features/zomato/repositories/zomato_orders_repository.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/services/imagekit_upload_service.h"
#include "app/features/zomato/testing/media_test_environment.h"
#include "platform/common/app_error.h"
#include "platform/docstore/store_error.h"
#include "platform/remote/wire_codec.h"
#include "server/testing/server_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using testing::runTask;

// One password for every account here, so the sign-in helpers need only an e-mail address.
const QString kPassword = QStringLiteral("Pass-word-1");

// Runs a velmora-server inside the test process, with a test media service behind it and a client
// connected over its URL. SetUp seeds restaurant A with an admin, a staff member and a complete
// media configuration, then signs in as staff, so a test starts with the account that may not see
// the private key. Tests that need the admin sign in again.
class ImageKitThroughServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The configuration cache is static and outlives a test. It is cleared before, between
        // sign-ins and after, so that no answer comes from an earlier account.
        ImageKitSettings::clearCache();
        const QString admin = m_server.createAccount("admin@example.com", kPassword);
        m_server.seed("users/" + admin,
                      {{"role", "Admin"}, {"restaurantId", "A"}, {"email", "admin@example.com"}});
        const QString staff = m_server.createAccount("staff@example.com", kPassword);
        m_server.seed("users/" + staff,
                      {{"role", "Staff"}, {"restaurantId", "A"}, {"email", "staff@example.com"}});
        // The restaurant document, which staff can read, carries the public key and the address
        // but not the private key.
        m_server.seed("restaurants/A", {{"name", "A"},
                                        {"status", "active"},
                                        {"imagekitPublicKey", m_media.kPublicKey},
                                        {"imagekitUrlEndpoint", m_media.standIn().urlEndpoint()}});
        // The private key is seeded in this document alone; staff are refused when they read it.
        m_server.seed("restaurants/A/settings/imagekit",
                      {{"publicKey", m_media.kPublicKey},
                       {"privateKey", m_media.kPrivateKey},
                       {"urlEndpoint", m_media.standIn().urlEndpoint()}});
        signInAs("staff@example.com");
    }
    // The order matters: the code under test finds its store through the Firestore singleton, so
    // the new client is installed before the session loads the current user. The cache is cleared
    // last, which drops whatever was loaded for the previous account.
    void signInAs(const QString& email) {
        m_client = server::testing::connectClient(m_server.url(), email, kPassword);
        docstore::Firestore::setInstance(m_client.store);
        auth::Auth::setInstance(m_client.auth);
        runTask(m_env.session().loadForCurrentUser());
        ImageKitSettings::clearCache();
    }
    // An account of the single-restaurant layout: its data at the top level.
    void signInToSingleLayoutAs(const QString& email, const QString& uid) {
        m_client = server::testing::connectClient(m_server.url(), email, kPassword);
        docstore::Firestore::setInstance(m_client.store);
        auth::Auth::setInstance(m_client.auth);
        // The session is filled by hand here: the profile is read under the user's own id, and
        // useLegacyPaths is set in place of a restaurant id.
        const auto profile = runTask(m_client.db().doc("users/" + uid).get());
        m_env.session().profile.set(UserProfile::fromFirestore(profile.data(), uid));
        m_env.session().useLegacyPaths = true;
        ImageKitSettings::clearCache();
    }
    // Runs before the members are destroyed, so the singletons let go of the client's store and
    // auth while the client still exists.
    void TearDown() override {
        ImageKitSettings::clearCache();
        auth::Auth::setInstance(nullptr);
        docstore::Firestore::setInstance(nullptr);
    }

    // Members are destroyed in reverse order: the client goes before the server it is connected
    // to, and the server before the media service it calls.
    testing::CoreTestEnvironment m_env;
    testing::MediaTestEnvironment m_media;
    server::testing::InProcessServer m_server;
    server::testing::RemoteClient m_client;
};

TEST_F(ImageKitThroughServerTest, AStaffDeviceUploadsAndDeletesWithoutEverHoldingTheKey) {
    ASSERT_TRUE(ImageKitSettings::usesServer());
    // Staff learn that the service is configured although they may not read the settings document.
    EXPECT_TRUE(runTask(ImageKitSettings::isConfigured()));
    const ImageKitUploadResult stored =
        runTask(ImageKitUploadService::uploadScreenshot("png", "order.png"));
    ASSERT_EQ(m_media.standIn().files().size(), 1);
    // The device sends the folder "/zomato-orders" and the restaurant "A" separately; the file
    // ends up under both.
    EXPECT_EQ(m_media.standIn().files().first().folder, "/zomato-orders/A");
    // Basic authentication with the private key as user name and an empty password, hence the
    // colon before encoding. It shows that the upload was made with the key, which this device
    // does not have.
    EXPECT_EQ(m_media.standIn().authorizations().last(),
              "Basic " + (m_media.kPrivateKey + ":").toUtf8().toBase64());
    const QString orderId =
        runTask(ZomatoOrdersRepository().createFromScreenshot(stored.fileId, stored.url));

    // A staff read of the settings document is refused.
    try {
        runTask(m_client.db().doc("restaurants/A/settings/imagekit").get());
        FAIL() << "staff read the ImageKit settings";
    } catch (const docstore::StoreError& error) {
        EXPECT_EQ(error.code(), docstore::StoreErrorCode::permissionDenied);
    }

    // Nothing the device holds or received carries the key: its settings, its secrets (the
    // keyring's stand-in), and the documents it read.
    const QByteArray key = m_media.kPrivateKey.toUtf8();
    // The preferences file has to open, or the search for the key below would prove nothing.
    QFile prefs(settings::SettingsStore::instance().filePath());
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_FALSE(prefs.readAll().contains(key));
    EXPECT_FALSE(QFile::exists(m_media.secrets().dataPath()));
    const Map restaurant = runTask(m_client.db().doc("restaurants/A").get()).data();
    const Map order = runTask(m_client.db().doc("restaurants/A/tables/" + orderId).get()).data();
    // Checks each field of both documents by its printed form, so the key would be found under
    // whatever field name it arrived.
    for (const Map& received : {restaurant, order}) {
        for (auto it = received.cbegin(); it != received.cend(); ++it) {
            EXPECT_FALSE(it.value().debugString().contains(m_media.kPrivateKey))
                << it.key().toStdString();
        }
    }

    // The job carries the address and no file id, so the server has to find the file by its URL.
    ZomatoImageKitCleanupJob job;
    job.id = orderId;
    job.screenshotUrl = stored.url;
    EXPECT_EQ(runTask(ImageKitUploadService::deleteScreenshot(job)), ScreenshotDeletion::done);
    EXPECT_TRUE(m_media.standIn().files().isEmpty());
}

TEST_F(ImageKitThroughServerTest, AScreenshotTooLargeForTheServerIsRefusedAndTheLinkStays) {
    // The image alone is as large as a whole frame; folder, file name and restaurant come on top,
    // so the request cannot fit.
    const QByteArray big(static_cast<qsizetype>(remote::wire::kMaxFrameBytes), 'x');
    try {
        runTask(ImageKitUploadService::uploadScreenshot(big, "zomato_paste_1.png"));
        FAIL() << "sent a frame over the server's limit";
    } catch (const AppError& error) {
        // The number comes from the limit carried by the error: 4194304 bytes divided by 1024 *
        // 1024 gives 4. The word is "image" because the folder is not the one for bills.
        EXPECT_EQ(error.message(), "The image is too large to upload. Use one smaller than 4 MB.");
    }
    EXPECT_TRUE(m_media.standIn().files().isEmpty());
    // Nothing was sent: the connection is still up and the next upload goes through at once.
    EXPECT_TRUE(m_client.connection->isReady());
    // 256 * 1024 is 262144 bytes, well under the limit, sent over the same connection without
    // signing in again.
    runTask(ImageKitUploadService::uploadScreenshot(big.left(256 * 1024), "small.png"));
    EXPECT_EQ(m_media.standIn().files().size(), 1);
}

TEST_F(ImageKitThroughServerTest, ASaveTheDatabaseRefusesFailsAndKeepsNothingOnTheDevice) {
    // Staff may not change the settings: the save fails as a whole, nothing is cached or kept.
    EXPECT_THROW(runTask(ImageKitSettings::save(m_media.config())), std::exception);
    // Looks for any stored preference whose name contains "imagekit", so a partial save would show
    // up too.
    EXPECT_TRUE(settings::SettingsStore::instance().keys().filter("imagekit").isEmpty());
    EXPECT_FALSE(QFile::exists(m_media.secrets().dataPath()));
}

TEST_F(ImageKitThroughServerTest, AnAdminSavesWithoutTheKeyAndTheServerKeepsIt) {
    signInAs("admin@example.com");
    media::ImageKitConfig typed = m_media.config();
    // An admin's form has no private key to show, so it is saved empty; the changed public key
    // proves that the save took effect.
    typed.privateKey.clear();
    typed.publicKey = QStringLiteral("public_") + QString(30, QLatin1Char('n'));
    runTask(ImageKitSettings::save(typed));
    // Read from the server's own host and not through the client, because a client's load returns
    // the private key empty even for an admin.
    const auto settingsDoc = m_server.server().host().getDocument(
        docstore::ResourcePath::parse("restaurants/A/settings/imagekit"));
    ASSERT_TRUE(settingsDoc);
    // An empty key in the save leaves the stored one in place: this is still the key seeded in
    // SetUp.
    EXPECT_EQ(settingsDoc->fields.value("privateKey").toString(), m_media.kPrivateKey);
    EXPECT_EQ(settingsDoc->fields.value("publicKey").toString(), typed.publicKey);
    EXPECT_TRUE(runTask(ImageKitSettings::isConfigured()));
    EXPECT_EQ(runTask(ImageKitSettings::load()).privateKey, QString()); // never received
}

// The single-restaurant layout (accounts with no restaurant): what its admin saves is seen as
// configured by its staff, who still never receive the key, and their uploads go through.
TEST_F(ImageKitThroughServerTest, TheSingleRestaurantLayoutSeesWhatItsAdminSaved) {
    const QString admin = m_server.createAccount("owner@example.com", kPassword);
    // Neither account has a restaurantId, which is what puts them in the single-restaurant layout.
    m_server.seed("users/" + admin, {{"role", "Admin"}, {"email", "owner@example.com"}});
    const QString staff = m_server.createAccount("waiter@example.com", kPassword);
    m_server.seed("users/" + staff, {{"role", "Staff"}, {"email", "waiter@example.com"}});
    m_server.seed("tables/t1", {{"name", "Table 1"}});
    signInToSingleLayoutAs("owner@example.com", admin);
    // The configuration seeded for restaurant A does not count for this account.
    EXPECT_FALSE(runTask(ImageKitSettings::isConfigured()));
    runTask(ImageKitSettings::save(m_media.config()));
    EXPECT_TRUE(runTask(ImageKitSettings::isConfigured()));

    // Signing in again clears the cache, so the staff member's answer comes from what the server
    // holds and not from the admin's save.
    signInToSingleLayoutAs("waiter@example.com", staff);
    EXPECT_TRUE(runTask(ImageKitSettings::isConfigured()));
    EXPECT_EQ(runTask(ImageKitSettings::load()).privateKey, QString());
    runTask(ImageKitUploadService::uploadScreenshot("png", "order.png"));
    ASSERT_EQ(m_media.standIn().files().size(), 1);
    // The upload was authorised with the key the admin saved, while the load above gave the staff
    // member an empty one.
    EXPECT_EQ(m_media.standIn().authorizations().last(),
              "Basic " + (m_media.kPrivateKey + ":").toUtf8().toBase64());
}

TEST_F(ImageKitThroughServerTest, TheServerRefusesOtherFoldersAndSaysWhenItHasNoKey) {
    // The upload service only normalizes the folder and passes it on; the refusal is the server's,
    // and nothing reaches the media service.
    EXPECT_THROW(runTask(ImageKitUploadService::uploadFile("x", "a.png", "/restaurant-logos")),
                 AppError);
    EXPECT_TRUE(m_media.standIn().files().isEmpty());
    // The settings now hold the public key alone, without the private key seeded in SetUp.
    m_server.seed("restaurants/A/settings/imagekit", {{"publicKey", m_media.kPublicKey}});
    try {
        runTask(ImageKitUploadService::uploadScreenshot("x", "a.png"));
        FAIL() << "uploaded without a key";
    } catch (const AppError& error) {
        // The list of what is lacking starts with the private key, since the public key is
        // present.
        EXPECT_TRUE(error.message().startsWith("ImageKit is not configured (Private key"))
            << error.what();
    }
    ZomatoImageKitCleanupJob job;
    job.id = "z";
    job.fileId = "file1";
    // Reported as not configured and not as done, so the deletion is not taken for finished. The
    // file id need not exist, as no deletion can be made without a key.
    EXPECT_EQ(runTask(ImageKitUploadService::deleteScreenshot(job)),
              ScreenshotDeletion::notConfigured);
}

} // namespace
} // namespace velmora
