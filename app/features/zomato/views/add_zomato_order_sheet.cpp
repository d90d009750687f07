/*
 * Builds the sheet that takes an order screenshot from a file dialog or a camera dialog and shows
 * it before it is submitted. Both sources end in setPicked, which passes the bytes to the
 * controller; the controller's signals then drive everything visible, with changed leading to
 * refresh, and created closing the sheet. The sheet keeps no copy of the picked image or of the
 * submitting state and reads both from the controller at each refresh. The route id must be stored
 * on the sheet while it is being opened, because closing depends on it.
 */
#include "app/features/zomato/views/add_zomato_order_sheet.h"

#include "app/features/zomato/services/imagekit_upload_service.h"
#include "app/features/zomato/services/zomato_screenshot_import_service.h"
#include "app/features/zomato/widgets/zomato_sheet_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/service_registry.h"

#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace velmora {

namespace {

const QString kCreateText = QStringLiteral("Create ZOMATO Order");
constexpr int kQuality = 85; // the camera's still, as JPEG

// Fills the preview slot while nothing is picked. The style rule names the box by its object name,
// so the dashed border does not spread to the labels inside, which are QFrames too.
QWidget* emptyPreview(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("noScreenshotBox"));
    box->setFixedHeight(140);
    box->setStyleSheet(QStringLiteral("QFrame#noScreenshotBox { background: %1; border: 1px dashed "
                                      "%2; border-radius: 12px; }")
                           .arg(AppColors::background.name(), AppColors::border.name()));
    auto* layout = new QVBoxLayout(box);
    auto* icon = new QLabel(box);
    icon->setPixmap(AppStyle::iconPixmap(AppIcon::image, AppColors::hint, 36));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("border: none;"));
    auto* text = new QLabel(QStringLiteral("No screenshot selected"), box);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("border: none;"));
    MyFont::semiBold(AppColors::muted, 13).applyTo(text);
    layout->addStretch(1);
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch(1);
    return box;
}

QPushButton* sourceButton(const QString& text, AppIcon symbol, const QString& name,
                          QWidget* parent) {
    auto* button = new QPushButton(AppStyle::icon(symbol, AppColors::navy, 18), text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: white; color: %1; border: 1px solid %2; "
            "border-radius: 10px; font-weight: 600; } QPushButton:disabled { color: %3; }")
            .arg(AppColors::navy.name(), AppColors::border.name(), AppColors::hint.name()));
    return button;
}

// A still picture from the camera: a preview with "Capture" and "Cancel"; the JPEG bytes of the
// picture, or none.
QCoro::Task<std::optional<QByteArray>> captureFromCamera() {
    // Builds the dialog's content when the dialog asks for it. The session, the camera and the
    // capture object are children of the card, so destroying the card also releases the camera,
    // whichever way the dialog was closed.
    const std::function<QWidget*()> build = []() -> QWidget* {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("cameraCapture"));
        card->setAttribute(Qt::WA_StyledBackground, true);
        card->setStyleSheet(
            QStringLiteral("QFrame#cameraCapture { background: white; border-radius: 14px; }"));
        card->setFixedSize(560, 460);
        auto* layout = new QVBoxLayout(card);
        auto* preview = new QVideoWidget(card);
        layout->addWidget(preview, 1);
        auto* row = new QHBoxLayout;
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), card);
        auto* capture = new QPushButton(QStringLiteral("Capture"), card);
        capture->setObjectName(QStringLiteral("captureButton"));
        capture->setStyleSheet(AppStyle::filledButton(AppColors::accent));
        row->addWidget(cancel);
        row->addWidget(capture, 1);
        layout->addLayout(row);
        // Rear camera preferred, else the default one.
        QCameraDevice device = QMediaDevices::defaultVideoInput();
        for (const QCameraDevice& candidate : QMediaDevices::videoInputs()) {
            if (candidate.position() == QCameraDevice::BackFace) {
                device = candidate;
            }
        }
        auto* session = new QMediaCaptureSession(card);
        auto* camera = new QCamera(device, card);
        auto* still = new QImageCapture(card);
        session->setCamera(camera);
        session->setImageCapture(still);
        session->setVideoOutput(preview);
        camera->start();
        // Goes back without a value, which the check after the dialog turns into "no picture".
        QObject::connect(cancel, &QPushButton::clicked, card, [] { ui::Navigator::root().back(); });
        // The capture is asynchronous: this only requests a still, and the picture or an error
        // arrives through one of the two signals connected below.
        QObject::connect(capture, &QPushButton::clicked, still, [still] { still->capture(); });
        // The still is encoded in memory and no file is written here. With the card as context
        // object, a picture that arrives after the card is destroyed is dropped instead of closing
        // some other route.
        QObject::connect(still, &QImageCapture::imageCaptured, card, [](int, const QImage& image) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", kQuality);
            // The bytes travel as the route's result and come out of the co_await below as a
            // QVariant.
            ui::Navigator::root().back(bytes);
        });
        // An error only shows a message; the dialog stays open, so the user can try again or
        // cancel.
        QObject::connect(still, &QImageCapture::errorOccurred, card,
                         [](int, QImageCapture::Error, const QString& text) {
                             ui::MessageBar::showText(QStringLiteral("Could not pick image: ") +
                                                      text);
                         });
        return card;
    };
    ui::DialogOptions options;
    options.name = QStringLiteral("zomato_camera");
    QCoro::Task<QVariant> shown = ui::showDialog(build, options);
    const QVariant result = co_await std::move(shown);
    // Two cases count as no picture: the dialog closed without a value, or the JPEG encoding
    // produced no bytes.
    if (!result.isValid() || result.toByteArray().isEmpty()) {
        co_return std::nullopt;
    }
    co_return result.toByteArray();
}

} // namespace

bool AddZomatoOrderSheet::hasCamera() {
    return !QMediaDevices::videoInputs().isEmpty();
}

AddZomatoOrderSheet::AddZomatoOrderSheet(QWidget* parent)
    : QFrame(parent)
    , m_controller(new AddZomatoOrderController(this)) {
    setObjectName(QStringLiteral("addZomatoOrderSheet"));
    QVBoxLayout* layout = zomato_sheet::frame(
        this, QStringLiteral("addSheetCard"), AppIcon::electricMoped,
        QStringLiteral("Add Zomato Order"), QStringLiteral("Upload a Zomato order screenshot"));
    // The widget that carries the layout made by the frame helper becomes the parent of the
    // buttons.
    QWidget* sheet = layout->parentWidget();
    // The preview has a layout of its own, so refresh can swap it without disturbing its place
    // above the buttons.
    m_previewSlot = new QVBoxLayout;
    layout->addLayout(m_previewSlot);
    auto* sources = new QHBoxLayout;
    m_gallery = sourceButton(QStringLiteral("Gallery"), AppIcon::image,
                             QStringLiteral("galleryButton"), sheet);
    const bool camera = hasCamera();
    m_camera = sourceButton(camera ? QStringLiteral("Camera") : QStringLiteral("No camera found"),
                            AppIcon::photoCamera, QStringLiteral("cameraButton"), sheet);
    if (!camera) {
        m_camera->setToolTip(QStringLiteral("No camera was found on this device."));
    }
    sources->addWidget(m_gallery);
    sources->addWidget(m_camera);
    layout->addLayout(sources);
    m_create =
        zomato_sheet::primaryButton(kCreateText, QStringLiteral("createZomatoOrderButton"), sheet);
    layout->addWidget(m_create);

    connect(m_gallery, &QPushButton::clicked, this, [this] { pickFromGallery(); });
    connect(m_camera, &QPushButton::clicked, this, [this] { pickFromCamera(); });
    // Nothing waits for the submission here; its outcome comes back through the controller's
    // signals connected below.
    connect(m_create, &QPushButton::clicked, this,
            [this] { runDetached(m_controller->submit(), QStringLiteral("AddZomatoOrderSheet")); });
    connect(m_controller, &AddZomatoOrderController::changed, this, [this] { refresh(); });
    connect(m_controller, &AddZomatoOrderController::created, this, [this](const QString& message) {
        zomato_sheet::showSuccess(message);
        // Removes this sheet's own route by id rather than going back one step, since another
        // route may be on top when the upload finishes.
        ui::Navigator::root().removeRoute(property("routeId").toULongLong());
    });
    connect(m_controller, &AddZomatoOrderController::notConfigured, this, [] {
        zomato_sheet::showWithSettingsAction(ZomatoScreenshotImportService::kNotConfiguredMessage,
                                             QStringLiteral("Open Settings"));
    });
    connect(m_controller, &AddZomatoOrderController::failed, this, [](const QString& reason) {
        ui::MessageBar::showText(zomato_sheet::uploadErrorText(reason));
    });
    connect(m_controller, &AddZomatoOrderController::notice, this,
            [](const QString& message) { ui::MessageBar::showText(message); });
    // Draws the first state, as no changed signal has come yet: the empty preview and the enabled
    // or disabled buttons.
    refresh();
}

// Redraws the sheet from the controller's state. The steps run from the inside out: swap the
// preview, lay out the card, lay out the sheet, then tell the surrounding layers.
void AddZomatoOrderSheet::refresh() {
    if (m_preview) {
        m_previewSlot->removeWidget(m_preview);
        // Deleted at once rather than later, so the old preview is gone before the new sizes are
        // worked out.
        delete m_preview;
    }
    const std::optional<QByteArray>& picked = m_controller->picked();
    m_preview = picked ? static_cast<QWidget*>(zomato_sheet::imagePreview(*picked, 180, this))
                       : emptyPreview(this);
    m_previewSlot->addWidget(m_preview);
    m_preview->show();
    // The sheet grows with the picked image: its dialog layer centres it again.
    if (QWidget* card = m_previewSlot->parentWidget()) {
        // Invalidating drops the cached size hints and activating lays out immediately. The card
        // goes before the sheet because the sheet's size depends on the card's.
        card->layout()->invalidate();
        card->layout()->activate();
    }
    layout()->invalidate();
    layout()->activate();
    // Walks up from the sheet's parent and stops before the window itself, so the window gets no
    // made-up resize event.
    for (QWidget* layer = parentWidget(); layer && !layer->isWindow();
         layer = layer->parentWidget()) {
        // Old and new size are the same on purpose: a layer whose own size has not changed would
        // get no resize event from Qt, yet its resize handling is what places the sheet again.
        QResizeEvent resized(layer->size(), layer->size());
        QCoreApplication::sendEvent(layer, &resized);
    }
    const bool submitting = m_controller->submitting();
    m_gallery->setEnabled(!submitting);
    // Without a camera the button stays disabled even when no submission is running.
    m_camera->setEnabled(!submitting && hasCamera());
    zomato_sheet::setBusy(m_create, submitting, kCreateText);
}

void AddZomatoOrderSheet::pickFromGallery() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Zomato order screenshot"), QString(),
                                     QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
    // An empty path means the file dialog was cancelled; an earlier pick is kept.
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::MessageBar::showText(QStringLiteral("Could not pick image: ") + file.errorString());
        return;
    }
    // Only the file name is passed on, without its folder.
    setPicked(file.readAll(), QFileInfo(path).fileName());
}

void AddZomatoOrderSheet::pickFromCamera() {
    if (!hasCamera()) {
        ui::MessageBar::showText(QStringLiteral("No camera was found on this device."));
        return;
    }
    // The sheet can be closed while the camera dialog is awaited; the guarded pointer then reads
    // as null.
    QPointer<AddZomatoOrderSheet> self(this);
    // The sheet is a parameter and not a capture, because a coroutine copies its parameters into
    // its frame, while captures live in the lambda object, which is destroyed at the end of this
    // statement.
    runDetached(
        [](QPointer<AddZomatoOrderSheet> sheet) -> QCoro::Task<void> {
            const std::optional<QByteArray> picture = co_await captureFromCamera();
            // Needs both: a sheet that still exists and a picture that was taken. Cancelling
            // leaves the earlier pick as it was.
            if (sheet && picture) {
                // A camera still has no file of its own, hence the empty name.
                sheet->setPicked(*picture, QString());
            }
        }(self),
        QStringLiteral("AddZomatoOrderSheet"));
}

QCoro::Task<void> AddZomatoOrderSheet::show() {
    const std::function<void(ui::BottomSheet*)> fill = [](ui::BottomSheet* bottomSheet) {
        auto* sheet = new AddZomatoOrderSheet;
        // Stored here because the sheet's route is expected to be the current one while its
        // content is filled in; read later, the current id could belong to a route opened on top.
        // The created handler reads this property to close the sheet.
        sheet->setProperty("routeId", QVariant::fromValue(ui::Navigator::root().currentRouteId()));
        bottomSheet->setContent(sheet);
    };
    QCoro::Task<QVariant> shown =
        ui::showBottomSheet(fill, zomato_sheet::sheetOptions(QString(kRouteName)));
    // The route's result is not used; awaiting it only marks the moment of closing.
    co_await std::move(shown);
}

} // namespace velmora
