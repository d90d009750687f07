// The delivery-order screens on a real store with the media service's stand-in: a pasted
// screenshot attached to or creating an order, the add sheet, the ImageKit settings page, the
// card body and the viewer.

#include "app/features/orders/testing/tables_test_fixture.h"
#include "app/features/tables/controllers/table_dashboard_controller.h"
#include "app/features/tables/views/table_dashboard_view.h"
#include "app/features/zomato/bindings/zomato_binding.h"
#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/testing/media_test_environment.h"
#include "app/features/zomato/views/add_zomato_order_sheet.h"
#include "app/features/zomato/views/imagekit_settings_page.h"
#include "app/features/zomato/views/import_shared_zomato_sheet.h"
#include "app/features/zomato/widgets/zomato_order_card_body.h"
#include "app/features/zomato/widgets/zomato_screenshot_viewer.h"
#include "app/features/zomato/widgets/zomato_sheet_parts.h"
#include "platform/common/detached_task.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using docstore::Map;
using docstore::Value;
using testing::runTask;
using testing::waitUntil;

// Encodes a plain red image as real PNG bytes, so code that decodes or measures the picture works
// on it. Equal sizes give equal bytes, which the comparison of two png() calls in the scaling test
// relies on.
QByteArray png(QSize size = {40, 64}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Looks through all widgets of the application, hidden ones included, and gives null when there is
// no T. Waiting for null therefore waits until the widget is really deleted, not just closed. With
// several instances the last one met wins, so tests keep one of a type open at a time.
template <typename T> T* shown() {
    T* found = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* match = qobject_cast<T*>(widget)) {
            found = match;
        }
    }
    return found;
}

class ZomatoScreensTest : public testing::TablesTestFixture {
protected:
    ZomatoScreensTest() {
        ImageKitSettings::clearCache();
        ZomatoBinding::dependencies();
    }
    ~ZomatoScreensTest() override {
        ImageKitSettings::clearCache();
        ui::Navigator::root().clear();
    }
    void configure() {
        const media::ImageKitConfig config = m_media.config();
        m_env.setDoc("restaurants/default/settings/imagekit",
                     {{"publicKey", config.publicKey},
                      {"privateKey", config.privateKey},
                      {"urlEndpoint", config.urlEndpoint}});
        ImageKitSettings::clearCache();
    }
    // The session is loaded last because it reads the user who has just been signed in.
    void signInAdmin() {
        m_env.addUser("admin@example.com", "Admin", {{"restaurantId", "default"}});
        m_env.signIn("admin@example.com");
        runTask(m_env.session().loadForCurrentUser());
    }

    testing::MediaTestEnvironment m_media;
    ui::NavigatorHost m_host{&ui::Navigator::root()};
};

// Of the two orders only z3 can take the screenshot, as z9 already has a screenshotUrl. That is
// why the sheet is expected to open on "existing" with "Zomato 3" chosen. The rest follows the
// paste through to the stored fields and the closed sheets.
TEST_F(ZomatoScreensTest, APastedScreenshotIsAttachedToTheOpenOrderWithoutOne) {
    configure();
    putOrder("z3", {{"name", "Zomato 3"}, {"source", "ZOMATO"}, {"isPaid", true}});
    putOrder("z9", {{"name", "Zomato 9"}, {"source", "ZOMATO"}, {"screenshotUrl", "u"}});
    TableDashboardView view;
    // Hands the stored tables to the controller directly, so the test does not have to wait for a
    // live update.
    view.controller().handleSnapshot(runTask(m_repository.fetchAllTablesFresh()));

    // The paste keys follow the tab: only while the dashboard is in front.
    auto* control = view.findChild<QShortcut*>("zomatoPasteControl");
    ASSERT_NE(control, nullptr);
    view.setActive(false);
    EXPECT_FALSE(control->isEnabled());
    view.setActive(true);
    EXPECT_TRUE(control->isEnabled() && view.findChild<QShortcut*>("zomatoPasteMeta")->isEnabled());

    // With nothing on the clipboard the paste ends with a message and opens no sheet, so it can be
    // run to its end here.
    QGuiApplication::clipboard()->clear();
    runTask(view.controller().handleZomatoPaste());
    EXPECT_EQ(ui::MessageBar::currentMessage(), "No image found in clipboard.");

    // A paste while the add sheet is open: the finished import closes that sheet too.
    runDetached(AddZomatoOrderSheet::show(), "test");
    ASSERT_TRUE(waitUntil([] { return shown<AddZomatoOrderSheet>() != nullptr; }));
    QGuiApplication::clipboard()->setImage(QImage::fromData(png()));
    // Detached because the paste lasts as long as its sheet is open: isPastingZomato() stays true
    // until the import is done. Waiting for it here would block before the test could operate the
    // sheet.
    runDetached(view.controller().handleZomatoPaste(), "test");
    ImportSharedZomatoSheet* sheet = nullptr;
    // Waits for the end of loading as well as for the sheet, since the choices are hidden and the
    // orders unknown until then.
    ASSERT_TRUE(waitUntil([&] {
        sheet = shown<ImportSharedZomatoSheet>();
        return sheet && !sheet->isLoading();
    }));
    EXPECT_TRUE(view.controller().isPastingZomato());
    EXPECT_TRUE(sheet->findChild<QRadioButton*>("existingChoice")->isChecked());
    EXPECT_EQ(sheet->findChild<QComboBox*>("orderChoice")->currentText(), "Zomato 3");
    // Away to "create new" and back: the chosen order is still selected.
    sheet->findChild<QRadioButton*>("createNewChoice")->setChecked(true);
    // isVisibleTo() asks whether the box would show if the sheet did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(sheet->findChild<QComboBox*>("orderChoice")->isVisibleTo(sheet));
    sheet->findChild<QRadioButton*>("existingChoice")->setChecked(true);
    EXPECT_EQ(sheet->findChild<QComboBox*>("orderChoice")->currentText(), "Zomato 3");

    runTask(sheet->submit());
    // submit() ending is not the end of the paste: show() still has to resume, close the add sheet
    // and return to the dashboard's controller.
    ASSERT_TRUE(waitUntil([&] { return !view.controller().isPastingZomato(); }));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Screenshot attached to Zomato 3.");
    EXPECT_TRUE(waitUntil([] { return shown<AddZomatoOrderSheet>() == nullptr; }));
    EXPECT_FALSE(ui::Navigator::root().isDialogOpen());
    EXPECT_EQ(view.controller().selectedTab(), DashboardTab::zomato);
    // Read again from the store, so the checks below cover what was written and not what the
    // screen holds.
    const Map order = this->order("z3");
    ASSERT_EQ(m_media.standIn().files().size(), 1);
    EXPECT_TRUE(m_media.standIn().files().first().name.startsWith("zomato_paste_"));
    // The order must keep the id the media service gave to the uploaded file, and its URL must lie
    // under that service's endpoint.
    EXPECT_EQ(order.value("imagekitFileId"), Value(m_media.standIn().files().first().fileId));
    EXPECT_TRUE(
        order.value("screenshotUrl").toString().startsWith(m_media.standIn().urlEndpoint()));
}

// Serving a paid order moves it: the table document and the board entry disappear, and exactly one
// transaction carrying the order's name takes their place.
TEST_F(ZomatoScreensTest, ServingAPaidDeliveryOrderFromItsCardWritesItsBill) {
    putOrder("z2", {{"name", "Zomato 2"},
                    {"source", "ZOMATO"},
                    {"isPaid", true},
                    {"createdAt", Value(docstore::Timestamp{1700000000, 0})}});
    TableDashboardView view;
    view.controller().handleSnapshot(runTask(m_repository.fetchAllTablesFresh()));
    runTask(view.controller().serveZomatoOrder("Zomato 2"));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Zomato order served.");
    EXPECT_FALSE(m_env.exists(tablePath("z2")));
    EXPECT_FALSE(view.controller().board().contains("Zomato 2"));
    const auto bills = runTask(m_env.db().collection("restaurants/default/transactions").get());
    ASSERT_EQ(bills.size(), 1);
    EXPECT_EQ(bills.docs().first().get("table"), Value("Zomato 2"));
}

// configure() is left out on purpose, so submit() fails on the missing keys. The sheet must
// survive that, no longer submitting, so the user can save the keys and try again.
TEST_F(ZomatoScreensTest, ImportingWithoutConfigurationKeepsTheSheetWithASettingsAction) {
    runDetached(
        []() -> QCoro::Task<void> {
            co_await ImportSharedZomatoSheet::show("zomato_paste_1.png", png());
        }(),
        "test");
    ImportSharedZomatoSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = shown<ImportSharedZomatoSheet>();
        return sheet && !sheet->isLoading();
    }));
    // The store has no orders, so "create new" is the only choice offered and the other button is
    // hidden.
    EXPECT_TRUE(sheet->findChild<QRadioButton*>("createNewChoice")->isChecked());
    EXPECT_FALSE(sheet->findChild<QRadioButton*>("existingChoice")->isVisibleTo(sheet));
    runTask(sheet->submit());
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              "ImageKit is not configured. Open Settings \u2192 Zomato / ImageKit and save your "
              "keys.");
    EXPECT_NE(ui::MessageBar::currentAction(), nullptr);
    // The same pointer as before: the failed import neither closed the sheet nor replaced it by a
    // new one.
    EXPECT_EQ(shown<ImportSharedZomatoSheet>(), sheet);
    EXPECT_FALSE(sheet->isSubmitting());
}

// Submits the same sheet three times: without an image, with an image but no keys, and with both.
// The first two must leave it open, and only the third uploads and closes it.
TEST_F(ZomatoScreensTest, TheAddSheetCreatesTheNextOrderFromThePickedFile) {
    runDetached(AddZomatoOrderSheet::show(), "test");
    AddZomatoOrderSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shown<AddZomatoOrderSheet>()) != nullptr; }));
    runTask(sheet->submit());
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Please upload or capture a screenshot.");
    EXPECT_EQ(sheet->findChild<QPushButton*>("cameraButton")->text(),
              AddZomatoOrderSheet::hasCamera() ? "Camera" : "No camera found");

    sheet->setPicked(png(), "order.png");
    runTask(sheet->submit());
    EXPECT_TRUE(ui::MessageBar::currentMessage().startsWith("ImageKit is not configured."));
    // The missing keys are noticed before anything is sent, so the media service has not seen a
    // single request.
    EXPECT_TRUE(m_media.standIn().requests().isEmpty());

    configure();
    // Gives the numbering something to continue from: with "Zomato 4" stored, the new order is
    // expected to be "Zomato 5".
    putOrder("z4", {{"name", "Zomato 4"}, {"source", "ZOMATO"}});
    // While it uploads the button is disabled and spins in place of its text.
    QPointer<QPushButton> create = sheet->findChild<QPushButton*>("createZomatoOrderButton");
    // A QCoro task runs at once up to its first suspension, so the busy state is already on the
    // button when the next lines look at it. Running the task to its end here would miss it.
    runDetached(sheet->submit(), "test");
    auto* spinner = create->findChild<QWidget*>("busySpinner");
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisibleTo(create) && !create->isEnabled() && create->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shown<AddZomatoOrderSheet>() == nullptr; }));
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Zomato order added.");
    ASSERT_EQ(m_media.standIn().files().size(), 1);
    // The picked file name reaches the upload form unchanged, as this small image needs no
    // scaling.
    EXPECT_EQ(m_media.standIn().lastUploadFields().first().second, "order.png");
    EXPECT_EQ(m_media.standIn().files().first().contentType, "image/png");
    const auto all = runTask(tables().get());
    QStringList names;
    for (const auto& doc : all.docs()) {
        names.append(doc.get("name").toString());
    }
    EXPECT_TRUE(names.contains("Zomato 5"));
}

// The longer side is brought down to 2000 and the shape is kept: 3000 x 1500 becomes 2000 x 1000.
// The name is passed by pointer because its suffix has to follow the new format, from wide.png to
// wide.jpg.
TEST_F(ZomatoScreensTest, APickedImageWiderThanThePickerLimitIsScaledToAJpeg) {
    QString name = "wide.png";
    const QByteArray fitted = AddZomatoOrderSheet::fitForUpload(png({3000, 1500}), &name);
    const QImage read = QImage::fromData(fitted, "JPEG");
    EXPECT_EQ(read.size(), QSize(2000, 1000));
    EXPECT_EQ(name, "wide.jpg");
    // Within the limit the file is uploaded as it was picked.
    QString kept = "order.png";
    // The 40 x 64 image is well inside the limit, so both bytes and name come back untouched, with
    // no second encoding.
    EXPECT_EQ(AddZomatoOrderSheet::fitForUpload(png(), &kept), png());
    EXPECT_EQ(kept, "order.png");
}

// Goes from a refused visitor to an admin who first types a broken key and then the full one. The
// status label follows the fields while typing, and the store changes only on a successful save.
TEST_F(ZomatoScreensTest, TheSettingsPageChecksWhatIsTypedAndSavesNormalised) {
    ImageKitSettingsPage::open(); // not signed in as an admin
    EXPECT_EQ(ui::MessageBar::currentMessage(), "Only an admin can change the ImageKit settings.");
    signInAdmin();
    ImageKitSettingsPage::open();
    auto* page = qobject_cast<ImageKitSettingsPage*>(ui::Navigator::root().currentWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    auto* status = page->findChild<QLabel*>("imageKitStatus");
    auto* endpoint = page->findChild<QLineEdit*>("urlEndpointField");
    auto* publicKey = page->findChild<QLineEdit*>("publicKeyField");
    auto* privateKey = page->findChild<QLineEdit*>("privateKeyField");
    // Nothing is stored yet, so the fields must be empty once loading has ended.
    EXPECT_TRUE(endpoint->text().isEmpty() && publicKey->text().isEmpty());
    EXPECT_FALSE(page->findChild<QPushButton*>("useDefaultKeysButton")->isVisibleTo(page));
    EXPECT_FALSE(page->findChild<QLabel*>("imageKitAccount")->isVisibleTo(page))
        << "no empty \"ImagekitID:\" without an operator's account";
    EXPECT_EQ(privateKey->echoMode(), QLineEdit::Password);

    // The extra slash is there to be removed: after the save the field must show the endpoint
    // without it.
    endpoint->setText(m_media.standIn().urlEndpoint() + "/");
    publicKey->setText(m_media.kPublicKey);
    // Drops the first eight characters, which leaves a key that is filled in but not valid, so the
    // check has to look at more than emptiness.
    privateKey->setText(m_media.kPrivateKey.mid(8));
    EXPECT_TRUE(status->text().startsWith("Status: not configured"));
    runTask(page->save());
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              "Invalid keys: Private key (click eye icon in ImageKit, then copy). Use the Copy "
              "buttons in ImageKit dashboard \u2014 do not type from the table view.");
    // A refused save must write nothing, not even the two fields that were valid.
    EXPECT_FALSE(m_env.exists("restaurants/default/settings/imagekit"));

    privateKey->setText(m_media.kPrivateKey);
    // Changes from the setText() above alone, before save() is called.
    EXPECT_EQ(status->text(), "Status: configured");
    runTask(page->save());
    EXPECT_EQ(ui::MessageBar::currentMessage(),
              "ImageKit settings saved on this device. You can add Zomato orders now.");
    EXPECT_EQ(endpoint->text(), m_media.standIn().urlEndpoint());
    EXPECT_EQ(m_env.getDoc("restaurants/default/settings/imagekit").value("privateKey"),
              Value(m_media.kPrivateKey));
}

// Uses a picture whose top differs from its middle: rows 0 to 119 of 1000 are red and the others
// blue. A crop from the top is red where it is sampled, while one from the middle would be blue.
TEST_F(ZomatoScreensTest, ATallScreenshotShowsItsTopAndTheAuthenticationHintOnlyNamesShownButtons) {
    QImage tall(200, 1000, QImage::Format_RGB32);
    tall.fill(Qt::blue);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < tall.width(); ++x) {
            tall.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    // The address only fills the constructor's parameter; the picture under test is handed over by
    // setImage().
    ZomatoOrderCardBody body("http://127.0.0.1:1/none.png", "Pending", false);
    body.resize(240, 400);
    // Showing the body makes its layout give the label its real width, 240 less two margins of 12,
    // so 216. The image is then scaled by 1.08 and the red reaches down about 130 pixels.
    body.show();
    body.setImage(tall);
    const QImage thumbnail = body.findChild<QLabel*>("zomatoScreenshot")->pixmap().toImage();
    ASSERT_FALSE(thumbnail.isNull());
    // Sampled in the middle column and a quarter of the way down, clear of the rounded corners and
    // still inside the red part.
    EXPECT_EQ(QColor(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 4)),
              QColor(Qt::red))
        << "the top of the screenshot, not a slice of its middle";
    // So does the preview of a pasted or picked screenshot on the import and add sheets.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tall.save(&buffer, "PNG");
    QWidget holder;
    const QImage preview = zomato_sheet::imagePreview(png, 180, &holder)->pixmap().toImage();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(QColor(preview.pixel(preview.width() / 2, preview.height() / 4)), QColor(Qt::red));

    const QString authentication =
        "ImageKit authentication failed. Open Settings \u2192 Zomato / ImageKit and tap \"Use "
        "default keys\", or copy the full private key (eye icon in ImageKit dashboard).";
    // With no default keys in the environment the button named in the message is not shown, so the
    // advice to tap it is cut out and the rest of the sentence is joined up.
    EXPECT_EQ(zomato_sheet::uploadErrorText(authentication),
              "ImageKit authentication failed. Open Settings \u2192 Zomato / ImageKit and copy the "
              "full private key (eye icon in ImageKit dashboard).");
    // With default keys present the button exists, and the same message must pass unchanged.
    qputenv("VELMORA_IMAGEKIT_PUBLIC_KEY", m_media.kPublicKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_PRIVATE_KEY", m_media.kPrivateKey.toUtf8());
    qputenv("VELMORA_IMAGEKIT_URL_ENDPOINT", m_media.standIn().urlEndpoint().toUtf8());
    EXPECT_EQ(zomato_sheet::uploadErrorText(authentication), authentication);
    // The environment belongs to the whole process, so the variables are removed before later
    // tests can see them.
    qunsetenv("VELMORA_IMAGEKIT_PUBLIC_KEY");
    qunsetenv("VELMORA_IMAGEKIT_PRIVATE_KEY");
    qunsetenv("VELMORA_IMAGEKIT_URL_ENDPOINT");
    // Upload errors other than the authentication one are passed on word for word.
    EXPECT_EQ(zomato_sheet::uploadErrorText("ImageKit upload failed (500): busy"),
              "ImageKit upload failed (500): busy");
}

// The first part checks how stored statuses are shown: case is ignored, and an empty or unknown
// status such as "Cooking" counts as Pending. The second part opens the viewer once with an
// address that fails and once with bytes.
TEST_F(ZomatoScreensTest, CardBodyStatusesAndTheViewer) {
    struct Case {
        QString stored;
        QString shown;
        QColor colour;
    };
    const QList<Case> cases = {{"ready", "Ready", QColor(0x2E, 0x7D, 0x32)},
                               {"", "Pending", QColor(0xE5, 0x39, 0x35)},
                               {"Cooking", "Pending", QColor(0xE5, 0x39, 0x35)},
                               {"PREPARING", "Preparing", QColor(0xF5, 0x7C, 0x35)},
                               {"completed", "Completed", QColor(0x61, 0x61, 0x61)}};
    for (const Case& c : cases) {
        ZomatoOrderCardBody body("http://127.0.0.1:1/none.png", c.stored, false);
        EXPECT_EQ(body.findChild<QLabel*>("zomatoStatusBadge")->text(), c.shown);
        // statusColor() expects the normalised text, so it is given c.shown and not the stored
        // spelling.
        EXPECT_EQ(ZomatoOrderCardBody::statusColor(c.shown), c.colour);
    }

    // A screenshot that cannot be loaded: the broken-image box, and the viewer says so.
    const QString missing = m_media.standIn().urlEndpoint() + "/zomato-orders/default/gone.png";
    ZomatoOrderCardBody broken(missing, "Pending", true);
    // Lets the event loop run so the load can fail; checking at once would pass merely because
    // nothing had arrived yet.
    testing::spinFor(100);
    EXPECT_FALSE(broken.hasImage());
    ZomatoScreenshotViewer::Options failing;
    failing.imageUrl = missing;
    runDetached(ZomatoScreenshotViewer::show(failing), "test");
    ASSERT_TRUE(waitUntil([] {
        auto* label = ui::Navigator::root().currentWidget()->findChild<QLabel*>("viewerMessage");
        return label && label->text() == "Could not load screenshot.";
    }));
    // Closes the failed viewer so that currentWidget() below can only be the new one.
    ui::Navigator::root().back();

    // From a sheet, with bytes: the default title and no download.
    const qsizetype requestsBefore = m_media.standIn().requests().size();
    ZomatoScreenshotViewer::Options fromBytes;
    fromBytes.imageBytes = png();
    runDetached(ZomatoScreenshotViewer::show(fromBytes), "test");
    QWidget* viewer = ui::Navigator::root().currentWidget();
    EXPECT_EQ(viewer->findChild<QLabel*>("viewerTitle")->text(), "Zomato Order Screenshot");
    EXPECT_FALSE(viewer->findChild<QLabel*>("viewerMessage")->isVisibleTo(viewer));
    testing::spinFor(50);
    EXPECT_EQ(m_media.standIn().requests().size(), requestsBefore);
    ui::Navigator::root().back();
}

} // namespace
} // namespace velmora
