// A new owner's path over velmora-server, with no demo data: an empty store made by
// velmora-admin with its first super admin; the super admin creates the restaurant with its
// name, address, number, logo and first admin; that admin signs in on another device, adds a
// table and a menu and bills a first order, whose receipt carries the restaurant's own name and
// address.

#include "app/core/firestore/firestore_paths.h"
#include "app/core/repositories/user_repository.h"
#include "app/core/testing/core_test_environment.h"
#include "app/features/super_admin/controllers/super_admin_controller.h"
#include "app/features/transactions/repositories/transactions_repository.h"
#include "app/features/transactions/services/food_bill_pdf_service.h"
#include "app/features/transactions/services/receipt_document.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/testing/media_test_environment.h"
#include "server/testing/server_fixture.h"
#include "server/testing/server_process.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using server::testing::connectClient;
using server::testing::ServerProcess;
using testing::runTask;
using testing::waitUntil;

const QString kRootPassword = QStringLiteral("Owner-Pass-1");
const QString kAdminPassword = QStringLiteral("Manager-Pass-1");

// Runs the tool with the owner's password, the one connectClient later signs in with. The helper
// returns void because ASSERT_EQ requires it.
void runAdmin(const QStringList& arguments) {
    const server::testing::AdminRun run =
        server::testing::runVelmoraAdmin(arguments, kRootPassword);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

// Needs the pdftotext program, so callers check for it first. The final dash makes it print the
// text to standard output, and -layout keeps words roughly where they stand on the page.
QString pdfText(const QByteArray& pdf, const QString& folder) {
    const QString path = folder + QStringLiteral("/receipt.pdf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    // Closing flushes the buffered bytes; the other process could otherwise read an incomplete
    // file.
    file.close();
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(NewOwnerPath, FromAnEmptyStoreToTheFirstReceiptWithoutDemoData) {
    testing::CoreTestEnvironment env;
    testing::MediaTestEnvironment media;
    // Set before the server is launched, since a child process receives its environment at its
    // start. They are unset at the end so that later tests in the same process do not see them.
    qputenv("VELMORA_IMAGEKIT_PUBLIC_KEY", media.kPublicKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_PRIVATE_KEY", media.kPrivateKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_URL_ENDPOINT", media.standIn().urlEndpoint().toUtf8());
    QTemporaryDir dir;
    const QString db = dir.filePath("server.db");
    // The store has to be initialised before an account can be added to it, and both runs use the
    // database file that the server opens next.
    runAdmin({"init", "--db", db});
    runAdmin({"create-superadmin", "--email", "owner@example.com", "--db", db});
    ServerProcess server(db, dir.filePath("server.log"));
    ASSERT_TRUE(server.start());

    // The owner, as super admin, creates the restaurant with its first admin.
    auto owner = connectClient(server.url(), "owner@example.com", kRootPassword);
    // The repositories reach the store and the sign-in through these global instances, so
    // replacing them makes the app code below act as the owner.
    docstore::Firestore::setInstance(owner.store);
    auth::Auth::setInstance(owner.auth);
    // Settings remembered from an earlier test would otherwise be used in place of the variables
    // set above.
    ImageKitSettings::clearCache();
    {
        // The inner block ends the console and its repository before the global instances move on
        // to the admin's client.
        SuperAdminRepository repository;
        SuperAdminController console(repository, ui::Registry::find<UserRepository>());
        QImage logo(60, 60, QImage::Format_RGB32);
        logo.fill(Qt::darkRed);
        QByteArray png;
        // The buffer writes straight into png, which gives a real encoded image without a file.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        AdminAssignmentInput admin;
        admin.name = "Meera Iyer";
        admin.email = "meera@spiceroute.example";
        admin.password = kAdminPassword;
        admin.required = true;
        // The arguments are positional: the address comes first and the restaurant's name only
        // seventh, after the logo, the number and two empty strings.
        const CreateRestaurantResult created = runTask(console.createRestaurant(
            "14 MG Road, Bengaluru", admin, png, "+91 98765 43210", "", "", "Spice Route", {}));
        ASSERT_EQ(created.error, std::nullopt);
    }

    // The admin signs in on another device and sets the restaurant up.
    auto manager = connectClient(server.url(), "meera@spiceroute.example", kAdminPassword);
    docstore::Firestore::setInstance(manager.store);
    auth::Auth::setInstance(manager.auth);
    // The session must know the restaurant before the scoped writes below, which name no
    // restaurant themselves.
    runTask(env.session().loadForCurrentUser());
    ASSERT_TRUE(env.session().currentRestaurant.value());
    EXPECT_EQ(env.session().currentRestaurant.value()->name, "Spice Route");
    runTask(FirestorePaths::scopedDoc("tables", "t1").set({{"name", "Table 1"}}));
    runTask(FirestorePaths::scopedDoc("menus", "starters").set({{"name", "Starters"}}));
    // The item goes under the menu written just above, so the id "starters" has to match.
    runTask(FirestorePaths::scopedSubCollection("starters")
                .doc("paneer")
                .set({{"name", "Paneer Tikka"}, {"price", 260}, {"inStock", true}}));

    // The first bill and its receipt.
    TransactionDraft draft;
    // Two portions at 260 make 520, paid wholly in cash, so subtotal, total and cash amount agree.
    draft.table = "Table 1";
    draft.items = {Map{{"name", "Paneer Tikka"}, {"qty", 2}, {"price", 260}}};
    draft.subtotal = 520;
    draft.total = 520;
    draft.cashAmount = 520;
    const CreatedTransaction bill = runTask(TransactionsRepository().createTransaction(draft));
    EXPECT_FALSE(bill.billId.isEmpty());
    // Repeats the draft's figures and adds the bill id returned by the server. It holds neither
    // name nor address, so the header checked below must take them from the restaurant's own data.
    FoodBillPdfData data;
    data.table = draft.table;
    data.items = draft.items;
    data.subtotal = 520;
    data.total = 520;
    data.cashAmount = 520;
    data.billId = bill.billId;
    const ReceiptInputs inputs = runTask(FoodBillPdfService::prepareReceipt(data, false));
    EXPECT_EQ(inputs.header.restaurantName, "Spice Route");
    EXPECT_EQ(inputs.header.address, "14 MG Road, Bengaluru");
    // The printed text is checked only where pdftotext is installed; the header checks above run
    // in either case.
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        const QString text = pdfText(ReceiptDocument::buildPdf(inputs), dir.path());
        EXPECT_TRUE(text.contains("Spice Route")) << text.toStdString();
        EXPECT_TRUE(text.contains("14 MG Road, Bengaluru")) << text.toStdString();
        EXPECT_TRUE(text.contains("Paneer Tikka"));
    }

    ImageKitSettings::clearCache();
    for (const char* name : {"VELMORA_IMAGEKIT_PUBLIC_KEY", "VELMORA_IMAGEKIT_PRIVATE_KEY",
                             "VELMORA_IMAGEKIT_URL_ENDPOINT"}) {
        qunsetenv(name);
    }
    // Open pages are closed while the store and sign-in are still set. The instances are then
    // reset, because the clients are locals and end with this function.
    ui::Navigator::root().clear();
    auth::Auth::setInstance(nullptr);
    docstore::Firestore::setInstance(nullptr);
}

} // namespace
} // namespace velmora
