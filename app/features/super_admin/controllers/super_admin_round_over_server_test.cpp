// The super admin's full round over velmora-server, from a store made by velmora-admin: a
// restaurant with logo, QR code and a new admin; the admin signs in from a second process and
// finds the restaurant; the super admin edits it, gives it an admin of another restaurant,
// removes one, deactivates it (its users are refused at once) and activates it again.

#include "app/core/repositories/user_repository.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/testing/media_test_environment.h"
#include "platform/docstore/store_error.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using server::testing::connectClient;
using server::testing::ServerProcess;
using testing::runTask;
using testing::waitUntil;

// The parent test puts both variables into the child's environment only. Each of the two tests
// looks at the URL to decide whether to run or to skip itself, so one binary can play both parts.
constexpr auto kChildUrl = "VELMORA_ROUND_SERVER_URL";
constexpr auto kChildRestaurant = "VELMORA_ROUND_RESTAURANT";
// Passed to the velmora-admin runs and used again for the root sign-in, so both places must keep
// the same value.
const QString kRootPassword = QStringLiteral("Operator-Pass-1");
const QString kAdminPassword = QStringLiteral("Ana-Pass-1");

// The new admin's own device: signs in and finds the restaurant it was given.
TEST(SuperAdminRoundAdminDevice, SeesItsRestaurant) {
    // An ordinary run of the whole binary reaches this test as well, with no server to talk to,
    // hence the skip on an empty URL.
    const QString url = qEnvironmentVariable(kChildUrl);
    if (url.isEmpty()) {
        GTEST_SKIP() << "runs only as the admin's device of SuperAdminRoundOverServer";
    }
    auto client = connectClient(QUrl(url), "ana@example.com", kAdminPassword);
    const QString uid = client.auth->currentUser()->uid;
    // The restaurant id comes from the user's own document and is only then compared with the
    // environment, so this checks the link that was stored when the admin was created.
    const Map profile = runTask(client.db().doc("users/" + uid).get()).data();
    const QString restaurantId = profile.value("restaurantId").toString();
    EXPECT_EQ(restaurantId, qEnvironmentVariable(kChildRestaurant));
    const Map restaurant = runTask(client.db().doc("restaurants/" + restaurantId).get()).data();
    EXPECT_EQ(restaurant.value("name").toString(), "Spice Route");
    // The parent enters "+91 98765 43210". The repository only trims the number, so the reduction
    // to these ten digits has to happen before it is called.
    EXPECT_EQ(restaurant.value("mobile1").toString(), "9876543210");
    EXPECT_FALSE(restaurant.value("logoUrl").toString().isEmpty());
}

QByteArray png() {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns void because the ASSERT macros of GoogleTest can only be used in functions without a
// result.
void runAdmin(const QStringList& arguments) {
    const server::testing::AdminRun run =
        server::testing::runVelmoraAdmin(arguments, kRootPassword);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

// The shared kAdminPassword is what lets the child process and the later client sign in as these
// admins.
AdminAssignmentInput newAdmin(const QString& name, const QString& email) {
    AdminAssignmentInput input;
    input.name = name;
    input.email = email;
    input.password = kAdminPassword;
    input.required = true;
    return input;
}

// Reads from the server, since a locally held copy would not show a change of access rights. Only
// permissionDenied counts as refused; any other store error gives false, as does a read that
// succeeds.
bool refused(docstore::Firestore db, const QString& path) {
    try {
        runTask(db.doc(path).get(docstore::Source::server));
    } catch (const docstore::StoreError& error) {
        return error.code() == docstore::StoreErrorCode::permissionDenied;
    }
    return false;
}

TEST(SuperAdminRoundOverServer, CreateEditAssignRemoveDeactivateAndActivate) {
    // The child is started with a filter for the other test. This guard also keeps a child from
    // starting a server and a further child of its own.
    if (!qEnvironmentVariableIsEmpty(kChildUrl)) {
        GTEST_SKIP() << "this process is the admin's device";
    }
    testing::CoreTestEnvironment env;
    testing::MediaTestEnvironment media; // the stand-in of the media service, for the server too
    // Set before the server starts, because a process receives its environment at launch.
    qputenv("VELMORA_IMAGEKIT_PUBLIC_KEY", media.kPublicKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_PRIVATE_KEY", media.kPrivateKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_URL_ENDPOINT", media.standIn().urlEndpoint().toUtf8());
    QTemporaryDir dir;
    const QString db = dir.filePath("server.db");
    // The store has to be initialised before an account can be created in it, and both are done
    // before the server opens the file.
    runAdmin({"init", "--db", db});
    runAdmin(
        {"create-superadmin", "--email", "root@example.com", "--name", "Operator", "--db", db});
    ServerProcess server(db, dir.filePath("server.log"));
    ASSERT_TRUE(server.start());

    auto root = connectClient(server.url(), "root@example.com", kRootPassword);
    // The repository is built without a store or login argument, so the shared instances must
    // point at the root client before it and the controller are used.
    docstore::Firestore::setInstance(root.store);
    auth::Auth::setInstance(root.auth);
    ImageKitSettings::clearCache();
    SuperAdminRepository repository;
    SuperAdminController console(repository, ui::Registry::find<UserRepository>());
    console.onInit();

    // A restaurant with logo, QR code and a new admin.
    CreateRestaurantResult created =
        runTask(console.createRestaurant("14 MG Road", newAdmin("Ana", "ana@example.com"), png(),
                                         "+91 98765 43210", "", "", "Spice Route", png()));
    ASSERT_EQ(created.error, std::nullopt);
    // The list is waited for, not read straight away, because a finished write and the snapshot
    // that reports it arrive separately.
    ASSERT_TRUE(waitUntil([&] { return console.restaurants.value().size() == 1; }));
    Restaurant spice = console.restaurants.value().first();
    EXPECT_TRUE(spice.logoUrl && spice.qrCodeUrl);
    EXPECT_EQ(media.standIn().files().size(), 2);
    // Creating Ana's login must not replace the operator's own session.
    EXPECT_EQ(root.auth->currentUser()->email, "root@example.com");

    // The admin signs in on a second process and finds it.
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildUrl, server.url().toString());
        environment.insert(kChildRestaurant, spice.id);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        // Starts this same executable again, so that Ana's session shares no in-memory state with
        // the operator's.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=SuperAdminRoundAdminDevice.SeesItsRestaurant"});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));
        // GoogleTest exits with a non-zero code when an expectation fails, which carries the
        // child's failures over to here. A skipped test exits with 0, so the URL really has to
        // reach the child.
        ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }

    // The super admin edits it, keeping the images.
    AdminAssignmentInput none;
    // Both images are empty and both flags false, with the current restaurant passed along.
    // updateRestaurantProfile deletes a URL field that it receives blank, so the existing URLs
    // must be handed through for the check below to hold.
    EXPECT_EQ(runTask(console.updateRestaurant("15 MG Road", none, {}, "9876543210", "9000000001",
                                               "", "Spice Route", {}, false, false, spice)),
              std::nullopt);
    ASSERT_TRUE(waitUntil([&] {
        return console.restaurants.value().first().address == QStringLiteral("15 MG Road");
    }));
    spice = console.restaurants.value().first();
    EXPECT_TRUE(spice.logoUrl && spice.qrCodeUrl);

    // An admin of another restaurant is given this one; the first admin is removed.
    created = runTask(console.createRestaurant("", newAdmin("Ben", "ben@example.com"), {},
                                               "9123456780", "", "", "Harbour Cafe", {}));
    ASSERT_EQ(created.error, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return console.admins.value().size() == 2; }));
    // Gives an empty profile when no admin has the name; the repository refuses an empty uid with
    // an error.
    const auto adminNamed = [&](const QString& name) {
        for (const UserProfile& admin : console.admins.value()) {
            if (admin.name == name) {
                return admin;
            }
        }
        return UserProfile{};
    };
    // Ana was noted as adminEmail on creation and Ben's assignment does not replace her; her
    // removal clears the note. She managed only this restaurant, so she becomes inactive, while
    // Ben ends with two: Harbour Cafe as home and Spice Route.
    EXPECT_EQ(runTask(console.assignExistingAdmin(adminNamed("Ben"), spice.id)), std::nullopt);
    EXPECT_EQ(runTask(console.deleteRestaurantAdmin(adminNamed("Ana"), spice.id)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return console.adminSummaryForRestaurant(spice.id) == "Ben"; }));
    EXPECT_FALSE(adminNamed("Ana").active);
    EXPECT_EQ(adminNamed("Ben").assignedRestaurantIds().size(), 2);

    // Deactivated: its admin is refused at once; activated: let in again.
    auto ben = connectClient(server.url(), "ben@example.com", kAdminPassword);
    const QString tables = "restaurants/" + spice.id + "/tables/t1";
    // The table is never created, as only permission matters here. This first read shows that the
    // later refusal comes from the deactivation.
    EXPECT_FALSE(refused(ben.db(), tables));
    runTask(console.deactivateRestaurant(spice.id));
    EXPECT_TRUE(refused(ben.db(), tables));
    runTask(console.activateRestaurant(spice.id));
    EXPECT_FALSE(refused(ben.db(), tables));

    // The controller is closed while the store it works on is still set. The environment and the
    // shared instances are then reset, so that later tests in this process start without them.
    console.onClose();
    ImageKitSettings::clearCache();
    for (const char* name : {"VELMORA_IMAGEKIT_PUBLIC_KEY", "VELMORA_IMAGEKIT_PRIVATE_KEY",
                             "VELMORA_IMAGEKIT_URL_ENDPOINT"}) {
        qunsetenv(name);
    }
    auth::Auth::setInstance(nullptr);
    docstore::Firestore::setInstance(nullptr);
}

} // namespace
} // namespace velmora
