// A restaurant's logo and QR code through velmora-server: the super admin's uploads go into the
// restaurant's profile folders with the restaurant's configuration or the operator's default
// one, and a super admin without either is told why.

#include "app/core/testing/core_test_environment.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/testing/media_test_environment.h"
#include "platform/common/app_error.h"
#include "server/testing/server_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;

const QString kPassword = QStringLiteral("Pass-word-1");

class RestaurantImagesThroughServerTest : public ::testing::Test {
protected:
    // Each account's id names its users document, which is where its role is found. The super
    // admin has no restaurant, while the other account is Admin of N, the one restaurant that
    // exists.
    void SetUp() override {
        ImageKitSettings::clearCache();
        const QString root = m_server.createAccount("root@example.com", kPassword);
        m_server.seed("users/" + root, {{"role", "SuperAdmin"}, {"email", "root@example.com"}});
        const QString admin = m_server.createAccount("admin@example.com", kPassword);
        m_server.seed("users/" + admin,
                      {{"role", "Admin"}, {"restaurantId", "N"}, {"email", "admin@example.com"}});
        m_server.seed("restaurants/N", {{"name", "New Place"}, {"status", "active"}});
    }
    // The client is kept in a member because the global instances must stay usable after this
    // returns. Code under test then runs as that user until the next call.
    void signInAs(const QString& email) {
        m_client = server::testing::connectClient(m_server.url(), email, kPassword);
        docstore::Firestore::setInstance(m_client.store);
        auth::Auth::setInstance(m_client.auth);
    }
    // Variables and global instances belong to the process, not to the fixture, so they are reset
    // here, before the client member is destroyed.
    void TearDown() override {
        for (const char* name : kVariables) {
            qunsetenv(name);
        }
        ImageKitSettings::clearCache();
        auth::Auth::setInstance(nullptr);
        docstore::Firestore::setInstance(nullptr);
    }
    // Runs the task and returns its error message, or an empty string if it succeeds. An empty
    // result therefore means that the upload went through.
    static QString failureOf(QCoro::Task<QString>&& task) {
        try {
            runTask(std::move(task));
        } catch (const std::exception& error) {
            return errorMessage(error, ExceptionPrefix::firstOccurrence);
        }
        return {};
    }

    static constexpr const char* kVariables[] = {"VELMORA_IMAGEKIT_PUBLIC_KEY",
                                                 "VELMORA_IMAGEKIT_PRIVATE_KEY",
                                                 "VELMORA_IMAGEKIT_URL_ENDPOINT"};
    // The order matters at destruction, which runs backwards: the client goes before the server it
    // is connected to.
    testing::CoreTestEnvironment m_env;
    testing::MediaTestEnvironment m_media;
    server::testing::InProcessServer m_server;
    server::testing::RemoteClient m_client;
};

// The first attempt runs before the variables are set and must fail without storing a file. The
// same sign-in then succeeds once they are set, so the configuration need not exist when the user
// signs in.
TEST_F(RestaurantImagesThroughServerTest, TheSuperAdminUploadsWithTheOperatorsConfiguration) {
    signInAs("root@example.com");
    EXPECT_TRUE(failureOf(uploadRestaurantLogo("png", "N")).contains("is not configured"));
    EXPECT_TRUE(m_media.standIn().files().isEmpty());

    // The server runs inside this process, so it sees variables set after it was started.
    qputenv("VELMORA_IMAGEKIT_PUBLIC_KEY", m_media.kPublicKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_PRIVATE_KEY", m_media.kPrivateKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_URL_ENDPOINT", m_media.standIn().urlEndpoint().toUtf8());
    const QString logo = runTask(uploadRestaurantLogo("png", "N"));
    const QString qr = runTask(uploadRestaurantQrCode("png", "N"));
    // Files are listed in upload order: index 0 is the logo and index 1 the QR code, each in a
    // folder ending in the restaurant's id.
    ASSERT_EQ(m_media.standIn().files().size(), 2);
    EXPECT_EQ(m_media.standIn().files()[0].folder, "/restaurant-logos/N");
    EXPECT_TRUE(m_media.standIn().files()[0].name.endsWith(".png"));
    EXPECT_EQ(m_media.standIn().files()[1].folder, "/restaurant-qr-codes/N");
    EXPECT_FALSE(logo.isEmpty());
    EXPECT_NE(logo, qr);
    // Only for a restaurant that exists.
    EXPECT_FALSE(failureOf(uploadRestaurantLogo("png", "missing")).isEmpty());
}

// The configuration is complete here, so the refusal can come only from the role and not from
// missing settings.
TEST_F(RestaurantImagesThroughServerTest, ARestaurantsAdminCannotReplaceItsLogo) {
    qputenv("VELMORA_IMAGEKIT_PUBLIC_KEY", m_media.kPublicKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_PRIVATE_KEY", m_media.kPrivateKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_URL_ENDPOINT", m_media.standIn().urlEndpoint().toUtf8());
    signInAs("admin@example.com");
    EXPECT_EQ(failureOf(uploadRestaurantLogo("png", "N")),
              "Only a super admin can change a restaurant's logo or QR code.");
    // The refusal has to come before the upload, so no file may have been left behind.
    EXPECT_TRUE(m_media.standIn().files().isEmpty());
}

} // namespace
} // namespace velmora
