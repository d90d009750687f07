/*
 * Tests the form rules as plain functions and the controller against a test store with a signed-in
 * super admin. The first tests feed inputs through validation, number normalisation and image
 * conversion. The fixture then builds a controller with replaceable upload functions, runs its
 * actions to completion with runTask and compares the returned messages with the documents left in
 * the store. Live lists are filled by subscriptions and not by an action's return value, so checks
 * on them wait with waitUntil first.
 */
#include "app/features/super_admin/controllers/super_admin_controller.h"

#include "app/core/repositories/user_repository.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/services/imagekit_upload_service.h"
#include "app/features/zomato/testing/media_test_environment.h"
#include "platform/common/app_error.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;
using testing::waitUntil;

TEST(RestaurantFormRules, NumbersAreCheckedAndStoredAsTenDigits) {
    struct Case {
        const char* mobile1;
        const char* mobile2;
        const char* name;
        std::optional<QString> message;
    };
    // The eleven digits of "09876543210" miss the twelve-digit 91 rule and are refused. An empty
    // first number has its own message, whereas a blank second one is accepted. The "abc" row also
    // has no name, which shows that the name is checked before the number.
    const Case cases[] = {
        {"+91 98765 43210", "", "Cafe", std::nullopt},
        {"9876543210", "  ", "Cafe", std::nullopt},
        {"09876543210", "", "Cafe", "Enter 10-digit mobile only (e.g. 9000000001)"},
        {"", "", "Cafe", "Enter a valid 10-digit mobile number"},
        {"abc", "", "", "Restaurant name is required."},
        {"9876543210", "12345", "Cafe", "Enter 10-digit mobile only (e.g. 9000000001)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validateRestaurantForm(c.mobile1, c.mobile2, "", c.name), c.message) << c.mobile1;
    }
    EXPECT_EQ(normalizeRestaurantMobile("+91 98765 43210"), "9876543210");
    EXPECT_EQ(normalizeRestaurantMobile("98765-43210"), "9876543210");
}

TEST(AdminAssignmentInputRules, OnlyWhatTheModeNeedsIsCheckedAndApplied) {
    UserProfile admin;
    admin.uid = "u1";
    struct Case {
        const char* what;
        AdminAssignmentInput input;
        bool applies;
        std::optional<QString> message;
    };
    // Fills the struct by position, so the arguments must follow the field order of
    // AdminAssignmentInput.
    const auto input = [](AdminAssignmentMode mode, QString name, QString email, QString password,
                          std::optional<UserProfile> existing, bool required, int available) {
        return AdminAssignmentInput{mode, name, email, password, existing, required, available};
    };
    using M = AdminAssignmentMode;
    // The applies and message columns are independent. A required blank new admin applies and
    // fails, while a required existing admin not yet chosen does not apply and still fails. Rows
    // with required false and a typed name show that starting the form makes the remaining fields
    // compulsory. In the "chosen" row the stray name "x" is ignored.
    const Case cases[] = {
        {"optional and blank", input(M::createNew, " ", "", "", {}, false, 0), false, std::nullopt},
        {"optional, existing not chosen", input(M::assignExisting, "", "", "", {}, false, 2), false,
         std::nullopt},
        {"required and blank", input(M::createNew, "", "", "", {}, true, 0), true,
         "Admin name is required."},
        {"no e-mail", input(M::createNew, "Ana", " ", "secret1", {}, false, 0), true,
         "Admin email is required."},
        {"short password", input(M::createNew, "Ana", "a@x.com", "12345", {}, false, 0), true,
         "Password must be at least 6 characters."},
        {"complete", input(M::createNew, "Ana", "a@x.com", "123456", {}, true, 0), true,
         std::nullopt},
        {"nobody to assign", input(M::assignExisting, "", "", "", {}, true, 0), false,
         "No other active admins are available. Create a new admin instead."},
        {"not chosen", input(M::assignExisting, "", "", "", {}, true, 3), false,
         "Select an existing admin."},
        {"chosen", input(M::assignExisting, "x", "", "", admin, true, 3), true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.input.shouldApply(), c.applies) << c.what;
        EXPECT_EQ(c.input.validate(), c.message) << c.what;
    }
    EXPECT_EQ(adminAssignmentModeText(M::assignExisting), "AdminAssignmentMode.assignExisting");
}

TEST(RestaurantImages, PickedImagesArePngAtMost1200PixelsWide) {
    // Five times as wide as high, so a width of 1200 must give a height of 240.
    QImage wide(3000, 600, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The input is deliberately not PNG, so the signature check below proves that the image was
    // encoded again.
    wide.save(&buffer, "JPG", 85);
    const QByteArray png = restaurantImagePng(jpeg);
    // The hex escape ends before the P, which is not a hex digit, so this is the byte 0x89
    // followed by the letters PNG.
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    QImage decoded;
    // Stops the test on failure, since the size checks mean nothing without a decoded image.
    ASSERT_TRUE(decoded.loadFromData(png));
    EXPECT_EQ(decoded.width(), 1200);
    EXPECT_EQ(decoded.height(), 240);
    EXPECT_THROW(restaurantImagePng("not an image"), AppError);
}

// At 8 pixels wide the image is far below the scaling limit and passes through restaurantImagePng
// at its own size.
QByteArray tinyImage() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Member order matters: env is declared first, so it exists before the repository and the
// controller and is destroyed after them.
class SuperAdminControllerTest : public ::testing::Test {
protected:
    // Signs in before a test builds its controller, so the subscriptions start with a super admin
    // in session.
    void SetUp() override {
        env.addUser("root@example.com", "SuperAdmin");
        env.signIn("root@example.com");
    }

    // Starts the live lists as well, so tests need no onInit call. The default QR upload is an
    // empty function, which suits tests that submit no QR bytes. The returned reference is valid
    // until the next call or the end of the test.
    SuperAdminController& controller(SuperAdminController::ImageUpload logo,
                                     SuperAdminController::ImageUpload qr = {}) {
        m_controller = std::make_unique<SuperAdminController>(
            m_repository, ui::Registry::find<UserRepository>(), std::move(logo), std::move(qr));
        m_controller->onInit();
        return *m_controller;
    }

    // A complete input in the default createNew mode; tests change single fields to break one rule
    // at a time.
    static AdminAssignmentInput newAdmin(QString email) {
        AdminAssignmentInput input;
        input.name = "Nia";
        input.email = std::move(email);
        input.password = "secret1";
        input.required = true;
        return input;
    }

    // The store generates the id of a new restaurant, so the document is found by its name and the
    // id is added to the returned map. An empty map means that no such restaurant exists.
    Map restaurantNamed(const QString& name) {
        const docstore::QuerySnapshot all = runTask(env.db().collection("restaurants").get());
        for (const auto& doc : all.docs()) {
            if (doc.data().value("name").toString() == name) {
                Map data = doc.data();
                data.insert("id", doc.id());
                return data;
            }
        }
        return {};
    }

    testing::CoreTestEnvironment env;
    SuperAdminRepository m_repository;
    std::unique_ptr<SuperAdminController> m_controller;
};

TEST_F(SuperAdminControllerTest, CreatingStoresTheProfileImagesAndFirstAdmin) {
    QStringList uploads;
    const auto upload = [&](const char* kind) {
        // The captures live in the lambda object and not in the coroutine frame, so that object
        // must outlive the task; the controller keeps it in a member. The uploads list is captured
        // by reference and must outlive the calls.
        return [&uploads, kind](QByteArray, QString id) -> QCoro::Task<QString> {
            uploads.append(QString::fromLatin1(kind) + "/" + id);
            co_return QStringLiteral("https://img.example/%1/%2.png").arg(QLatin1String(kind), id);
        };
    };
    auto& console = controller(upload("logo"), upload("qr"));
    // Name and number are given with extra spaces and a country prefix to show that the stored
    // values are cleaned up.
    const CreateRestaurantResult result = runTask(
        console.createRestaurant(" 1 Main St ", newAdmin("nia@example.com"), QByteArray("png"),
                                 "+91 98765 43210", "", "", " Cafe ", QByteArray("png")));
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_TRUE(result.restaurantCreated);
    const Map stored = restaurantNamed("Cafe");
    const QString id = stored.value("id").toString();
    EXPECT_EQ(stored.value("mobile1").toString(), "9876543210");
    EXPECT_EQ(stored.value("logoUrl").toString(), "https://img.example/logo/" + id + ".png");
    EXPECT_EQ(stored.value("qrCodeUrl").toString(), "https://img.example/qr/" + id + ".png");
    // Fixes the order, logo before QR code, and shows that both uploads received the id of the
    // restaurant just created.
    EXPECT_EQ(uploads, (QStringList{"logo/" + id, "qr/" + id}));
    EXPECT_EQ(stored.value("adminEmail").toString(), "nia@example.com");
    EXPECT_FALSE(console.isLoading.value());
    // The new admin reaches the list through the subscription, possibly after the action has
    // returned. The next check takes the first admin and relies on this wait.
    ASSERT_TRUE(waitUntil([&] { return console.adminSummaryForRestaurant(id) == "Nia"; }));
    EXPECT_EQ(console.restaurantNamesFor(console.adminsForRestaurant(id).first()), "Cafe");
}

TEST_F(SuperAdminControllerTest, AFailedUploadOrAdminStepKeepsTheRestaurantAndSaysWhatIsLeft) {
    auto& console = controller([](QByteArray, QString) -> QCoro::Task<QString> {
        throw AppError(QStringLiteral("Exception: ") +
                       ImageKitUploadService::kProfileImagesNotConfigured);
        // Never reached, but it makes the lambda a coroutine, so the exception is stored in the
        // task and surfaces at co_await instead of at the call.
        co_return QString();
    });
    CreateRestaurantResult result = runTask(console.createRestaurant(
        "", newAdmin("nia@example.com"), QByteArray("png"), "9876543210", "", "", "Cafe", {}));
    // The thrown text began with "Exception: ", and the expected message shows that this part is
    // removed.
    EXPECT_EQ(result.error, "Restaurant was created, but setup did not finish: " +
                                ImageKitUploadService::kProfileImagesNotConfigured);
    EXPECT_TRUE(result.restaurantCreated);
    EXPECT_FALSE(restaurantNamed("Cafe").isEmpty());
    EXPECT_FALSE(console.isLoading.value());

    // The address already belongs to a Staff account, so the admin step fails after the restaurant
    // is written. No logo is passed, which keeps the failing upload out of this case.
    env.addUser("sam@example.com", "Staff");
    result = runTask(console.createRestaurant("", newAdmin("sam@example.com"), {}, "9876543210", "",
                                              "", "Diner", {}));
    EXPECT_EQ(result.error, "Restaurant was created, but the admin was not assigned: This email is "
                            "already used by a Staff account.");
    EXPECT_TRUE(result.restaurantCreated);

    // Invalid input writes nothing.
    result = runTask(
        console.createRestaurant("", newAdmin("x@example.com"), {}, "123", "", "", "Bistro", {}));
    EXPECT_EQ(result.error, "Enter 10-digit mobile only (e.g. 9000000001)");
    EXPECT_FALSE(result.restaurantCreated);
    EXPECT_TRUE(restaurantNamed("Bistro").isEmpty());
}

TEST_F(SuperAdminControllerTest,
       EditingKeepsRemovesOrReplacesTheImagesAndAddsAnAdminOnlyWhenAsked) {
    env.setDoc("restaurants/R", {{"name", "Cafe"},
                                 {"logoUrl", "https://img/old-logo.png"},
                                 {"qrCodeUrl", "https://img/old-qr.png"},
                                 {"createdAt", Value(docstore::Timestamp{100, 0})}});
    auto& console = controller([](QByteArray, QString) -> QCoro::Task<QString> {
        co_return QStringLiteral("https://img/new-logo.png");
    });
    // Read once and passed to each update below, so all of them start from the original image
    // URLs.
    const Restaurant cafe = Restaurant::fromFirestore(env.getDoc("restaurants/R"), "R");
    // Blank and not required, so the admin step is skipped.
    AdminAssignmentInput none;
    EXPECT_EQ(runTask(console.updateRestaurant("", none, {}, "9876543210", "", "", "Cafe", {},
                                               false, true, cafe)),
              std::nullopt);
    Map stored = env.getDoc("restaurants/R");
    EXPECT_EQ(stored.value("logoUrl").toString(), "https://img/old-logo.png");
    // Removal deletes the field rather than storing an empty URL.
    EXPECT_FALSE(stored.contains("qrCodeUrl"));

    // Removal and a new file are requested together, and the new file wins.
    EXPECT_EQ(runTask(console.updateRestaurant("", none, QByteArray("png"), "9876543210", "", "",
                                               "Cafe", {}, true, false, cafe)),
              std::nullopt);
    EXPECT_EQ(env.getDoc("restaurants/R").value("logoUrl").toString(), "https://img/new-logo.png");

    // The admin is optional here, but typed fields are still checked.
    AdminAssignmentInput shortPassword = newAdmin("nia@example.com");
    shortPassword.required = false;
    shortPassword.password = "12345";
    EXPECT_EQ(runTask(console.updateRestaurant("Moved", shortPassword, {}, "9876543210", "", "",
                                               "Cafe", {}, false, false, cafe)),
              "Password must be at least 6 characters.");
    // The address serves as a probe: "Moved" is missing, so the refused form wrote nothing.
    EXPECT_FALSE(env.getDoc("restaurants/R").contains("address"));

    env.addUser("sam@example.com", "Staff");
    AdminAssignmentInput taken = newAdmin("sam@example.com");
    taken.required = false;
    EXPECT_EQ(runTask(console.updateRestaurant("Moved", taken, {}, "9876543210", "", "", "Cafe", {},
                                               false, false, cafe)),
              "Restaurant details were saved, but the admin was not assigned: This email is "
              "already used by a Staff account.");
    // The same address is stored now, which shows that the details are saved before the admin step
    // fails.
    EXPECT_EQ(env.getDoc("restaurants/R").value("address").toString(), "Moved");
}

TEST_F(SuperAdminControllerTest,
       WithoutAMediaConfigurationTheRestaurantIsCreatedAndTheFormSaysWhy) {
    testing::MediaTestEnvironment media; // the keyring's stand-in; no configuration anywhere
    // Cleared here and again at the end, so that settings cached by other tests do not leak in and
    // this test leaves none behind.
    ImageKitSettings::clearCache();
    // Uses the real upload functions, so the message comes from the upload service and not from a
    // test lambda.
    auto& console = controller(uploadRestaurantLogo, uploadRestaurantQrCode);
    const CreateRestaurantResult result = runTask(
        console.createRestaurant("", newAdmin("nia@example.com"), restaurantImagePng(tinyImage()),
                                 "9876543210", "", "", "Cafe", {}));
    EXPECT_EQ(result.error, "Restaurant was created, but setup did not finish: " +
                                ImageKitUploadService::kProfileImagesNotConfigured);
    EXPECT_TRUE(result.restaurantCreated);
    EXPECT_FALSE(restaurantNamed("Cafe").isEmpty());
    // The failed attempt left no file behind.
    EXPECT_TRUE(media.standIn().files().isEmpty());
    ImageKitSettings::clearCache();
}

TEST_F(SuperAdminControllerTest, ListsSayWhoManagesWhatAndWhoCanBeGivenARestaurant) {
    env.setDoc("restaurants/A",
               {{"name", "Alpha"}, {"createdAt", Value(docstore::Timestamp{1, 0})}});
    env.setDoc("restaurants/B",
               {{"name", "Beta"}, {"createdAt", Value(docstore::Timestamp{2, 0})}});
    // Ana manages A through restaurantId and B through restaurantRoles, so both ways of assignment
    // are covered.
    env.addUser(
        "ana@example.com", "Admin",
        {{"name", " Ana "}, {"restaurantId", "A"}, {"restaurantRoles", Map{{"B", "Admin"}}}});
    // Ben is inactive: he counts among the admins of A but appears neither in its summary nor
    // among those available.
    env.addUser("ben@example.com", "Admin", {{"restaurantId", "A"}, {"active", false}});
    // The empty name makes the summary fall back to the e-mail.
    env.addUser("cy@example.com", "Admin", {{"name", ""}, {"restaurantId", "B"}});
    // An empty upload function is enough because nothing is uploaded here.
    auto& console = controller({});
    // Waits for both lists, since names are looked up in one and admins in the other. The
    // signed-in super admin is not among the three.
    ASSERT_TRUE(waitUntil([&] {
        return console.admins.value().size() == 3 && console.restaurants.value().size() == 2;
    }));
    EXPECT_EQ(console.adminSummaryForRestaurant("A"), "Ana");
    EXPECT_EQ(console.adminsForRestaurant("A").size(), 2);
    // Without createdAt by name; an empty name sorts first.
    EXPECT_EQ(console.adminSummaryForRestaurant("B"), "cy@example.com, Ana");
    EXPECT_EQ(console.adminSummaryForRestaurant("Z"), "None");
    // Ana already manages A and Ben is inactive, which leaves Cy.
    const auto available = console.adminsAvailableToAssign("A");
    ASSERT_EQ(available.size(), 1);
    EXPECT_EQ(available.first().email, "cy@example.com");
    // Ana is the last admin of B because Cy's empty name sorts first.
    EXPECT_EQ(console.restaurantNamesFor(console.adminsForRestaurant("B").last()), "Alpha, Beta");
}

} // namespace
} // namespace velmora
