/*
 * Exercises uploads and deletions by the direct route, where the device itself calls the media
 * service with the stored configuration. A test service records the requests and holds the files,
 * so the tests can check folders, content types and what is left after a deletion. Tests begin
 * without a configuration; configure() writes one for the default restaurant and must run before
 * an upload can succeed. The last two tests go through the serving and import services, whose
 * clean-up runs in the background and is therefore waited for.
 */
#include "app/features/zomato/services/imagekit_upload_service.h"

#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/services/zomato_order_serve_service.h"
#include "app/features/zomato/services/zomato_screenshot_import_service.h"
#include "app/features/zomato/testing/media_test_environment.h"
#include "platform/common/app_error.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;
using Job = ZomatoImageKitCleanupJob;

// Turns the outcome of a call into text to compare. A call that does not throw gives "(no error)",
// so a failed expectation shows what happened.
QString messageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& error) {
        return errorMessage(error);
    }
    return QStringLiteral("(no error)");
}

class ImageKitUploadServiceTest : public testing::TablesTestFixture {
protected:
    // The cache is static, so it is cleared on both sides of a test: a configuration from one must
    // not make the next look configured.
    ImageKitUploadServiceTest() { ImageKitSettings::clearCache(); }
    ~ImageKitUploadServiceTest() override { ImageKitSettings::clearCache(); }

    // Writes the settings document directly, without going through ImageKitSettings::save. A test
    // can pass another private key to provoke a refusal by the service.
    void configure(const QString& privateKey = testing::MediaTestEnvironment::kPrivateKey) {
        const media::ImageKitConfig config = m_media.config(privateKey);
        m_env.setDoc("restaurants/default/settings/imagekit",
                     {{"publicKey", config.publicKey},
                      {"privateKey", config.privateKey},
                      {"urlEndpoint", config.urlEndpoint}});
        // Needed because an earlier call may have loaded the settings while there were none; the
        // next load has to read the new document.
        ImageKitSettings::clearCache();
    }
    // Fills in either the address or the file id and leaves the other unset, so each way of
    // finding a file is tested by itself.
    static Job jobFor(const ImageKitUploadResult& stored, bool byUrl) {
        Job job;
        job.id = "z1";
        if (byUrl) {
            job.screenshotUrl = stored.url;
        } else {
            job.fileId = stored.fileId;
        }
        return job;
    }

    testing::MediaTestEnvironment m_media;
};

TEST_F(ImageKitUploadServiceTest, UploadsIntoTheRestaurantsFolderOrSaysWhatIsMissing) {
    // Nothing is stored yet, so all three fields are listed, and the upload stops before a request
    // is made.
    EXPECT_EQ(messageOf([] { runTask(ImageKitUploadService::uploadScreenshot("x", "a.png")); }),
              "ImageKit is not configured (Public key (copy full key from ImageKit), Private key "
              "(click eye icon in ImageKit, then copy), URL endpoint). Open Settings \u2192 "
              "Zomato / ImageKit, enter all three fields, and tap Save.");
    configure();
    const ImageKitUploadResult stored =
        runTask(ImageKitUploadService::uploadScreenshot("png", "order.png"));
    ASSERT_EQ(m_media.standIn().files().size(), 1);
    const auto file = m_media.standIn().files().first();
    EXPECT_EQ(file.folder, "/zomato-orders/default");
    // The content is just the three letters "png" and no image data, so the type has to come from
    // the file name.
    EXPECT_EQ(file.contentType, "image/png");
    EXPECT_EQ(stored.fileId, file.fileId);
    // The extension is in capitals on purpose; the type must still be application/pdf.
    runTask(ImageKitUploadService::uploadBillPdf("%PDF", "Bill.PDF"));
    EXPECT_EQ(m_media.standIn().files().last().folder, "/bill-receipts/default");
    EXPECT_EQ(m_media.standIn().files().last().contentType, "application/pdf");
}

TEST_F(ImageKitUploadServiceTest, AnAuthenticationFailureIsReportedAndChangesNoConfiguration) {
    // A key with the usual prefix and 30 further characters passes the local check, so the failure
    // comes from the service and not from validation.
    configure(QStringLiteral("private_") + QString(30, QLatin1Char('w')));
    const media::ImageKitConfig before = runTask(ImageKitSettings::load());
    EXPECT_TRUE(messageOf([] {
                    runTask(ImageKitUploadService::uploadScreenshot("x", "a.png"));
                }).startsWith("ImageKit authentication failed."));
    EXPECT_EQ(m_media.standIn().requests().size(), 1); // no second try with other keys
    // Without this the second load could be answered from the cache and would not show whether the
    // stored document had changed.
    ImageKitSettings::clearCache();
    EXPECT_EQ(runTask(ImageKitSettings::load()), before);
}

TEST_F(ImageKitUploadServiceTest, DeletesByIdOrAddressAndWaitsWhileNotConfigured) {
    // With no configuration the job must wait and not count as done, or its file would be left
    // behind.
    Job waiting;
    waiting.id = "z0";
    waiting.fileId = "file1";
    EXPECT_EQ(runTask(ImageKitUploadService::deleteScreenshot(waiting)),
              ScreenshotDeletion::notConfigured);
    configure();
    const ImageKitUploadResult a = runTask(ImageKitUploadService::uploadScreenshot("a", "a.png"));
    const ImageKitUploadResult b = runTask(ImageKitUploadService::uploadScreenshot("b", "b.png"));
    // The first file is deleted by its id, the second by its address; both must be gone
    // afterwards.
    EXPECT_EQ(runTask(ImageKitUploadService::deleteScreenshot(jobFor(a, false))),
              ScreenshotDeletion::done);
    EXPECT_EQ(runTask(ImageKitUploadService::deleteScreenshot(jobFor(b, true))),
              ScreenshotDeletion::done);
    EXPECT_TRUE(m_media.standIn().files().isEmpty());

    Job elsewhere = jobFor(a, false);
    elsewhere.restaurantId = "r9"; // served in another restaurant: waits for it
    EXPECT_EQ(runTask(ImageKitUploadService::deleteScreenshot(elsewhere)),
              ScreenshotDeletion::notConfigured);
    // Makes the service answer the next request with status 500. The job above returned before
    // sending anything, so this answer is used by the deletion below.
    m_media.standIn().answerNext(500, "{}");
    EXPECT_EQ(runTask(ImageKitUploadService::deleteScreenshot(jobFor(a, false))),
              ScreenshotDeletion::retryLater);
}

TEST_F(ImageKitUploadServiceTest, ServingAnOrderDeletesItsScreenshot) {
    configure();
    const ImageKitUploadResult shot =
        runTask(ImageKitUploadService::uploadScreenshot("s", "s.png"));
    const ZomatoOrdersRepository orders;
    const QString id = runTask(orders.createFromScreenshot(shot.fileId, shot.url));
    // The deletion is handed in as a function, so serving an order here runs the real upload
    // service against the test media service.
    const ZomatoOrderServeService service(orders, ImageKitUploadService::deleteScreenshot);
    runTask(service.serveOrder(QStringLiteral("Asha"), id));
    // The deletion may still be running when serveOrder has finished. First the file has to go,
    // then the queue has to empty, which shows that the job was removed after its success.
    EXPECT_TRUE(testing::waitUntil([&] { return m_media.standIn().files().isEmpty(); }));
    EXPECT_TRUE(testing::waitUntil([] { return ZomatoImageKitCleanupQueue::listAll().isEmpty(); }));
}

TEST_F(ImageKitUploadServiceTest, AScreenshotWhoseOrderCouldNotBeWrittenIsDeletedAgain) {
    configure();
    const ZomatoScreenshotImportService import;
    // The id "gone" belongs to no order, so the write fails after the image has been uploaded; the
    // import has to throw and still clean up.
    EXPECT_THROW(runTask(import.import("png", std::optional<QString>("gone"), "order.png")),
                 std::exception);
    EXPECT_TRUE(testing::waitUntil([&] { return m_media.standIn().files().isEmpty(); }));
    EXPECT_TRUE(testing::waitUntil([] { return ZomatoImageKitCleanupQueue::listAll().isEmpty(); }));
    // Proves that an upload took place; otherwise the empty file list above would also be right if
    // nothing had been sent.
    EXPECT_TRUE(m_media.standIn().requests().join('\n').contains("POST /api/v1/files/upload"));

    // The same import without an id creates a new order, and this time the screenshot stays,
    // because an order now refers to it.
    const ZomatoScreenshotImportResult created = runTask(import.import("png", {}, "order.png"));
    EXPECT_TRUE(created.created);
    EXPECT_EQ(created.orderName, "Zomato 1");
    EXPECT_EQ(m_media.standIn().files().size(), 1);
}

} // namespace
} // namespace velmora
