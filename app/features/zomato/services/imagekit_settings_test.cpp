/*
 * Checks where each part of the media configuration ends up and which source wins when several
 * hold one. The tests prepare documents, local settings, secrets or environment variables, run one
 * ImageKitSettings call to its end, and then look at every place a value could have been left.
 * Some of them read the raw files on disk, since a key must not appear there in plain text. The
 * configuration cache lives as long as the process, so the fixture clears it around each test.
 */
#include "app/features/zomato/services/imagekit_settings.h"

#include "app/core/testing/core_test_environment.h"
#include "app/features/zomato/testing/media_test_environment.h"
#include "platform/common/app_error.h"
#include "platform/settings/settings_store.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ImageKitSettingsTest : public ::testing::Test {
protected:
    // The body runs once both environments are built; without this a configuration cached by an
    // earlier test could answer load before the store is asked.
    ImageKitSettingsTest() { ImageKitSettings::clearCache(); }
    ~ImageKitSettingsTest() override { ImageKitSettings::clearCache(); }

    settings::SettingsStore& prefs() { return settings::SettingsStore::instance(); }
    QStringList imageKitPrefs() { return prefs().keys().filter(QStringLiteral("imagekit")); }
    // Signed in as the admin of restaurant r1.
    void signInAdmin() {
        // The restaurant and the user must exist before signing in, and loading the session makes
        // r1 the home restaurant, so the unscoped local keys are in use as well.
        m_env.addRestaurant("r1", "One");
        m_env.addUser("admin@example.com", "Admin", {{"restaurantId", "r1"}});
        m_env.signIn("admin@example.com");
        runTask(m_env.session().loadForCurrentUser());
    }

    testing::CoreTestEnvironment m_env;
    testing::MediaTestEnvironment m_media;
};

TEST_F(ImageKitSettingsTest, NothingAnywhereIsNotConfiguredAndWritesNothing) {
    // No document, local copy or default exists, so load returns an empty configuration and must
    // leave no trace of having looked.
    EXPECT_FALSE(runTask(ImageKitSettings::isConfigured()));
    EXPECT_TRUE(imageKitPrefs().isEmpty());
    EXPECT_FALSE(m_env.exists("restaurants/default/settings/imagekit"));
    EXPECT_FALSE(ImageKitSettings::hasDefaultConfig());
    try {
        runTask(ImageKitSettings::resetToDefaults());
        FAIL() << "restored a default configuration that does not exist";
    } catch (const std::exception& error) {
        EXPECT_EQ(errorMessage(error), ImageKitSettings::kIncompleteMessage);
    }
}

TEST_F(ImageKitSettingsTest, SavingKeepsThePrivateKeyInTheSettingsDocumentAndTheSecretsOnly) {
    signInAdmin();
    // An older version kept the key in the restaurant document and in plain local settings.
    m_env.setDoc("restaurants/r1", {{"name", "One"}, {"imagekitPrivateKey", "private_old"}});
    // The save has to remove this key; its value may not outlive the call in the settings file.
    prefs().setString("imagekit_private_key_r1", "private_plain_old");

    media::ImageKitConfig pasted = m_media.config();
    // A line break inside the key and a slash after the endpoint imitate careless pasting; the
    // stored values below must be without them.
    pasted.privateKey.insert(10, QLatin1Char('\n'));
    pasted.urlEndpoint += QLatin1Char('/');
    runTask(ImageKitSettings::save(pasted));

    const Map settingsDoc = m_env.getDoc("restaurants/r1/settings/imagekit");
    EXPECT_EQ(settingsDoc.value("privateKey"), Value(m_media.kPrivateKey));
    EXPECT_EQ(settingsDoc.value("urlEndpoint"), Value(m_media.standIn().urlEndpoint()));
    const Map restaurant = m_env.getDoc("restaurants/r1");
    EXPECT_EQ(restaurant.value("imagekitPublicKey"), Value(m_media.kPublicKey));
    EXPECT_FALSE(restaurant.contains("imagekitPrivateKey"));
    // The name survives because the restaurant document is merged and not replaced.
    EXPECT_EQ(restaurant.value("name"), Value("One"));

    // The device's copy: public key and endpoint scoped and (home restaurant) unscoped; the
    // private key only in the secrets file, encrypted.
    EXPECT_EQ(prefs().getString("imagekit_public_key_r1"), m_media.kPublicKey);
    // The unscoped value is written only because r1 is the home restaurant.
    EXPECT_EQ(prefs().getString("imagekit_url_endpoint"), m_media.standIn().urlEndpoint());
    EXPECT_TRUE(imageKitPrefs().filter("private").isEmpty());
    // Searching the file itself also catches a value that the settings no longer list but that is
    // still on disk.
    EXPECT_FALSE(fileBytes(prefs().filePath()).contains("private_plain_old"));
    EXPECT_FALSE(fileBytes(prefs().filePath()).contains(m_media.kPrivateKey.toUtf8()));
    // The migration puts "private_plain_old" into the empty secrets store first, and the saved key
    // then takes its place.
    EXPECT_EQ(runTask(m_media.secrets().read("imagekit_private_key_r1")), m_media.kPrivateKey);
    EXPECT_FALSE(fileBytes(m_media.secrets().dataPath()).contains(m_media.kPrivateKey.toUtf8()));

    // An incomplete configuration writes nothing.
    media::ImageKitConfig broken = m_media.config("secret");
    broken.publicKey = "public_other_000000000000000000000";
    EXPECT_THROW(runTask(ImageKitSettings::save(broken)), std::exception);
    // The document must still hold the public key of the first save, which shows that the check
    // comes before the batch.
    EXPECT_EQ(m_env.getDoc("restaurants/r1/settings/imagekit").value("publicKey"),
              Value(m_media.kPublicKey));
}

TEST_F(ImageKitSettingsTest, TheDatabaseIsAuthoritativeAndCopiedToTheDevice) {
    signInAdmin();
    m_env.setDoc("restaurants/r1/settings/imagekit",
                 {{"publicKey", m_media.kPublicKey},
                  {"privateKey", m_media.kPrivateKey},
                  {"urlEndpoint", m_media.standIn().urlEndpoint()}});
    // A stale local copy never wins over the database, nor is it written there.
    prefs().setString("imagekit_public_key_r1", "public_stale_00000000000000000000000");
    // This secret serves two ends: it must not win over the database, and since it exists the
    // plain unscoped key below is dropped instead of copied.
    runTask(
        m_media.secrets().write("imagekit_private_key_r1", "private_stale_000000000000000000000"));
    prefs().setString("imagekit_private_key", "private_plain_unscoped");

    const media::ImageKitConfig loaded = runTask(ImageKitSettings::load());
    // The result equals the database's three values, although a stale public key and a stale
    // private key were on the device.
    EXPECT_EQ(loaded, m_media.config());
    // Loading from the database also refreshes the device's copy, so the stale values are
    // overwritten here and in the secrets store.
    EXPECT_EQ(prefs().getString("imagekit_public_key_r1"), m_media.kPublicKey);
    EXPECT_EQ(runTask(m_media.secrets().read("imagekit_private_key_r1")), m_media.kPrivateKey);
    EXPECT_FALSE(prefs().containsKey("imagekit_private_key")); // migrated once, then deleted
    EXPECT_EQ(m_env.getDoc("restaurants/r1/settings/imagekit").value("publicKey"),
              Value(m_media.kPublicKey));
    EXPECT_TRUE(runTask(ImageKitSettings::isConfigured()));
}

TEST_F(ImageKitSettingsTest, TheOperatorsDefaultsAreUsedAndRestored) {
    qputenv("VELMORA_IMAGEKIT_PUBLIC_KEY", m_media.kPublicKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_PRIVATE_KEY", m_media.kPrivateKey.toUtf8());
    // The extra slash must be gone from the loaded configuration, which is compared with the plain
    // endpoint.
    qputenv("VELMORA_IMAGEKIT_URL_ENDPOINT", (m_media.standIn().urlEndpoint() + "/").toUtf8());
    EXPECT_TRUE(ImageKitSettings::hasDefaultConfig());
    // Nobody is signed in, so the scope is the default restaurant, and its empty database lets
    // load reach the operator's values.
    EXPECT_EQ(runTask(ImageKitSettings::load()), m_media.config());
    EXPECT_FALSE(m_env.exists("restaurants/default/settings/imagekit")); // local copy only
    EXPECT_EQ(prefs().getString("imagekit_public_key_default"), m_media.kPublicKey);

    // Unlike load, the reset goes through save, so the settings document now exists.
    EXPECT_EQ(runTask(ImageKitSettings::resetToDefaults()), m_media.config());
    EXPECT_EQ(m_env.getDoc("restaurants/default/settings/imagekit").value("privateKey"),
              Value(m_media.kPrivateKey));
    // Environment variables belong to the whole process, so they are removed to keep later tests
    // from finding defaults.
    qunsetenv("VELMORA_IMAGEKIT_PUBLIC_KEY");
    qunsetenv("VELMORA_IMAGEKIT_PRIVATE_KEY");
    qunsetenv("VELMORA_IMAGEKIT_URL_ENDPOINT");
}

} // namespace
} // namespace velmora
