#include "app/features/zomato/views/add_zomato_order_sheet.h"

#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/services/imagekit_upload_service.h"
#include "app/features/zomato/services/zomato_screenshot_import_service.h"
#include "app/features/zomato/widgets/zomato_sheet_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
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
constexpr int kMaxWidth = 2000;
constexpr int kQuality = 85;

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
        QObject::connect(cancel, &QPushButton::clicked, card, [] { ui::Navigator::root().back(); });
        QObject::connect(capture, &QPushButton::clicked, still, [still] { still->capture(); });
        QObject::connect(still, &QImageCapture::imageCaptured, card, [](int, const QImage& image) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", kQuality);
            ui::Navigator::root().back(bytes);
        });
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
    if (!result.isValid() || result.toByteArray().isEmpty()) {
        co_return std::nullopt;
    }
    co_return result.toByteArray();
}

} // namespace

bool AddZomatoOrderSheet::hasCamera() {
    return !QMediaDevices::videoInputs().isEmpty();
}

QByteArray AddZomatoOrderSheet::fitForUpload(const QByteArray& bytes, QString* fileName) {
    QImage image;
    if (!image.loadFromData(bytes) || image.width() <= kMaxWidth) {
        return bytes;
    }
    QByteArray scaled;
    QBuffer buffer(&scaled);
    buffer.open(QIODevice::WriteOnly);
    image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation).save(&buffer, "JPEG", kQuality);
    if (fileName && !fileName->isEmpty()) {
        *fileName = QFileInfo(*fileName).completeBaseName() + QStringLiteral(".jpg");
    }
    return scaled;
}

AddZomatoOrderSheet::AddZomatoOrderSheet(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("addZomatoOrderSheet"));
    QVBoxLayout* layout = zomato_sheet::frame(
        this, QStringLiteral("addSheetCard"), AppIcon::electricMoped,
        QStringLiteral("Add Zomato Order"), QStringLiteral("Upload a Zomato order screenshot"));
    QWidget* sheet = layout->parentWidget();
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
    connect(m_create, &QPushButton::clicked, this,
            [this] { runDetached(submit(), QStringLiteral("AddZomatoOrderSheet")); });
    refresh();
}

void AddZomatoOrderSheet::refresh() {
    if (m_preview) {
        m_previewSlot->removeWidget(m_preview);
        delete m_preview;
    }
    m_preview = m_bytes ? static_cast<QWidget*>(zomato_sheet::imagePreview(*m_bytes, 180, this))
                        : emptyPreview(this);
    m_previewSlot->addWidget(m_preview);
    m_preview->show();
    // The sheet grows with the picked image: its dialog layer centres it again.
    if (QWidget* card = m_previewSlot->parentWidget()) {
        card->layout()->invalidate();
        card->layout()->activate();
    }
    layout()->invalidate();
    layout()->activate();
    for (QWidget* layer = parentWidget(); layer && !layer->isWindow();
         layer = layer->parentWidget()) {
        QResizeEvent resized(layer->size(), layer->size());
        QCoreApplication::sendEvent(layer, &resized);
    }
    m_gallery->setEnabled(!m_submitting);
    m_camera->setEnabled(!m_submitting && hasCamera());
    zomato_sheet::setBusy(m_create, m_submitting, kCreateText);
}

void AddZomatoOrderSheet::setPicked(QByteArray bytes, QString fileName) {
    m_bytes = fitForUpload(bytes, &fileName);
    m_fileName = fileName;
    refresh();
}

void AddZomatoOrderSheet::pickFromGallery() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Zomato order screenshot"), QString(),
                                     QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)"));
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::MessageBar::showText(QStringLiteral("Could not pick image: ") + file.errorString());
        return;
    }
    setPicked(file.readAll(), QFileInfo(path).fileName());
}

void AddZomatoOrderSheet::pickFromCamera() {
    if (!hasCamera()) {
        ui::MessageBar::showText(QStringLiteral("No camera was found on this device."));
        return;
    }
    QPointer<AddZomatoOrderSheet> self(this);
    runDetached(
        [](QPointer<AddZomatoOrderSheet> sheet) -> QCoro::Task<void> {
            const std::optional<QByteArray> picture = co_await captureFromCamera();
            if (sheet && picture) {
                sheet->setPicked(*picture, QString());
            }
        }(self),
        QStringLiteral("AddZomatoOrderSheet"));
}

QCoro::Task<void> AddZomatoOrderSheet::submit() {
    if (m_submitting) {
        co_return;
    }
    if (!m_bytes) {
        ui::MessageBar::showText(QStringLiteral("Please upload or capture a screenshot."));
        co_return;
    }
    m_submitting = true;
    refresh();
    QPointer<AddZomatoOrderSheet> self(this);
    try {
        const bool configured = co_await ImageKitSettings::isConfigured();
        if (!self) {
            co_return;
        }
        if (!configured) {
            zomato_sheet::showWithSettingsAction(
                ZomatoScreenshotImportService::kNotConfiguredMessage,
                QStringLiteral("Open Settings"));
        } else {
            const QString name =
                m_fileName.isEmpty()
                    ? QStringLiteral("zomato_%1.jpg").arg(Clock::instance().nowMs())
                    : m_fileName;
            const ZomatoScreenshotImportService service =
                ZomatoScreenshotImportService::withRegisteredRepository();
            QCoro::Task<ZomatoScreenshotImportResult> importing =
                service.import(*m_bytes, std::nullopt, name);
            co_await std::move(importing);
            if (!self) {
                co_return;
            }
            zomato_sheet::showSuccess(QStringLiteral("Zomato order added."));
            ui::Navigator::root().removeRoute(property("routeId").toULongLong());
            co_return;
        }
    } catch (const std::exception& error) {
        if (self) {
            ui::MessageBar::showText(zomato_sheet::uploadErrorText(
                errorMessage(error, ExceptionPrefix::firstOccurrence)));
        }
    }
    if (self) {
        m_submitting = false;
        refresh();
    }
}

QCoro::Task<void> AddZomatoOrderSheet::show() {
    const std::function<void(ui::BottomSheet*)> fill = [](ui::BottomSheet* bottomSheet) {
        auto* sheet = new AddZomatoOrderSheet;
        sheet->setProperty("routeId", QVariant::fromValue(ui::Navigator::root().currentRouteId()));
        bottomSheet->setContent(sheet);
    };
    QCoro::Task<QVariant> shown =
        ui::showBottomSheet(fill, zomato_sheet::sheetOptions(QString(kRouteName)));
    co_await std::move(shown);
}

} // namespace velmora
