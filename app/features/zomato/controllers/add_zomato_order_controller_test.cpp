#include "app/features/zomato/controllers/add_zomato_order_controller.h"

#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/zomato/bindings/zomato_binding.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/testing/media_test_environment.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::runTask;

// An 8x8 picture is far below the width limit, so fitForUpload() returns it as it came, still a
// PNG.
QByteArray png() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class AddZomatoOrderControllerTest : public testing::TablesTestFixture {
protected:
    // The configuration cache is shared by the whole process, so it is cleared before and after
    // each test to keep one test's keys out of the next. The registrations must exist before
    // submit(), which uses the registered repository.
    AddZomatoOrderControllerTest() {
        ImageKitSettings::clearCache();
        ZomatoBinding::dependencies();
        QObject::connect(&controller, &AddZomatoOrderController::created,
                         [this](const QString& m) { said.append("created: " + m); });
        QObject::connect(&controller, &AddZomatoOrderController::notConfigured,
                         [this] { said.append("not configured"); });
        QObject::connect(&controller, &AddZomatoOrderController::failed,
                         [this](const QString& m) { said.append("failed: " + m); });
        QObject::connect(&controller, &AddZomatoOrderController::notice,
                         [this](const QString& m) { said.append(m); });
    }
    ~AddZomatoOrderControllerTest() override { ImageKitSettings::clearCache(); }

    testing::MediaTestEnvironment m_media;
    AddZomatoOrderController controller;
    QStringList said;
};

TEST_F(AddZomatoOrderControllerTest, CreatesAnOrderOnlyFromAPictureAndAConfiguredService) {
    runTask(controller.submit());
    EXPECT_EQ(said, QStringList{"Please upload or capture a screenshot."});

    controller.setPicked(png(), "order.png");
    EXPECT_EQ(controller.fileName(), "order.png"); // fits: kept as it came
    runTask(controller.submit());
    EXPECT_EQ(said.last(), "not configured");
    EXPECT_FALSE(controller.submitting());
    // The refused submit must leave no order behind.
    EXPECT_TRUE(runTask(tables().get()).empty());

    const media::ImageKitConfig config = m_media.config();
    // The document from which the settings service takes the restaurant's keys.
    m_env.setDoc("restaurants/default/settings/imagekit", {{"publicKey", config.publicKey},
                                                           {"privateKey", config.privateKey},
                                                           {"urlEndpoint", config.urlEndpoint}});
    // Drops what the earlier submit may have cached, so the next one reads the document just
    // stored.
    ImageKitSettings::clearCache();
    // The picture is still held from before, so it need not be picked again.
    runTask(controller.submit());
    EXPECT_EQ(said.last(), "created: Zomato order added.");
    EXPECT_EQ(runTask(tables().get()).size(), 1);
    ASSERT_EQ(m_media.standIn().files().size(), 1);
    // Only the start of the name is compared, which leaves the media service free to add to it.
    EXPECT_TRUE(m_media.standIn().files().first().name.startsWith("order"));
}

} // namespace
} // namespace velmora
