#include "app/features/zomato/controllers/import_shared_zomato_controller.h"

#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/zomato/bindings/zomato_binding.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/testing/media_test_environment.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using testing::runTask;

// A real, if tiny, PNG, made in memory so that no image file is needed.
QByteArray png() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ImportSharedZomatoControllerTest : public testing::TablesTestFixture {
protected:
    // Starts from an empty configuration cache, which is shared across tests, and registers the
    // repository that load() and submit() look up.
    ImportSharedZomatoControllerTest() {
        ImageKitSettings::clearCache();
        ZomatoBinding::dependencies();
        QObject::connect(&controller, &ImportSharedZomatoController::imported,
                         [this](const QString& m) { said.append("imported: " + m); });
        QObject::connect(&controller, &ImportSharedZomatoController::failed,
                         [this](const QString& m) { said.append("failed: " + m); });
        QObject::connect(&controller, &ImportSharedZomatoController::notice,
                         [this](const QString& m) { said.append(m); });
    }
    ~ImportSharedZomatoControllerTest() override { ImageKitSettings::clearCache(); }
    void configure() {
        const media::ImageKitConfig config = m_media.config();
        m_env.setDoc("restaurants/default/settings/imagekit",
                     {{"publicKey", config.publicKey},
                      {"privateKey", config.privateKey},
                      {"urlEndpoint", config.urlEndpoint}});
        ImageKitSettings::clearCache();
    }

    testing::MediaTestEnvironment m_media;
    // Built with its picture already in place, since the controller takes name and bytes only
    // through its constructor.
    ImportSharedZomatoController controller{"zomato_paste_1.png", png()};
    QStringList said;
};

TEST_F(ImportSharedZomatoControllerTest, OffersTheOpenOrdersWithoutAScreenshotFirst) {
    putOrder("z3", {{"name", "Zomato 3"}, {"source", "ZOMATO"}});
    // This order already has a screenshot url, so it must not be offered; only "z3" remains.
    putOrder("z9", {{"name", "Zomato 9"}, {"source", "ZOMATO"}, {"screenshotUrl", "u"}});
    EXPECT_TRUE(controller.loading());
    // The loading flag is still true, so submit() returns without a message.
    runTask(controller.submit()); // nothing before the list is read
    EXPECT_TRUE(said.isEmpty());
    runTask(controller.load());
    EXPECT_FALSE(controller.loading());
    EXPECT_EQ(controller.pending(), (QList<ZomatoOrderRef>{{"z3", "Zomato 3"}}));
    EXPECT_FALSE(controller.createNew());
    EXPECT_EQ(controller.selected(), "z3");

    // Not configured: the upload's reason, and the sheet stays to try again.
    runTask(controller.submit());
    // One entry in all: the earlier submit added none, and this one reports just its failure.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("failed: ImageKit is not configured.")) << said[0].toStdString();
    // Cleared after the failure, so the user can submit again.
    EXPECT_FALSE(controller.submitting());
}

TEST_F(ImportSharedZomatoControllerTest, CreatesANewOrderOrAsksForOneToAttachTo) {
    configure();
    runTask(controller.load());
    EXPECT_TRUE(controller.pending().isEmpty());
    EXPECT_TRUE(controller.createNew());

    // The list is empty, so load() left no selected id, and switching to attaching has nothing to
    // attach to.
    controller.setCreateNew(false); // no order is chosen
    runTask(controller.submit());
    // The refusal comes before the submitting flag is set, so the next submit can go ahead.
    EXPECT_EQ(said, QStringList{"Select a Zomato order to attach to."});

    controller.setCreateNew(true);
    runTask(controller.submit());
    ASSERT_EQ(said.size(), 2);
    // Start and end are compared separately, leaving the rest of the order's name open.
    EXPECT_TRUE(said[1].startsWith("imported: Zomato")) << said[1].toStdString();
    EXPECT_TRUE(said[1].endsWith(" added with screenshot."));
    EXPECT_EQ(runTask(tables().get()).size(), 1);
    // One order and one file: the refused attempt uploaded nothing.
    EXPECT_EQ(m_media.standIn().files().size(), 1);
}

} // namespace
} // namespace velmora
