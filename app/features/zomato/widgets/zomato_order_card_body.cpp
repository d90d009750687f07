/*
 * Draws the inside of a delivery order's card: two badges, a screenshot thumbnail and a caption.
 * The constructor paints whatever the screenshot cache holds and, on a miss, paints a placeholder
 * and starts a detached load that ends in setImage(). Every change of picture or width goes
 * through paintThumbnail(), which also sets the label's height. An event filter on the label
 * supplies the resizes and opens the viewer on a left click.
 */
#include "app/features/zomato/widgets/zomato_order_card_body.h"

#include "app/features/zomato/services/zomato_screenshot_cache.h"
#include "app/features/zomato/widgets/zomato_screenshot_viewer.h"
#include "app/records/zomato_order_utils.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QColor kRed(0xE5, 0x39, 0x35);

// Makes a pill by fixing the height and rounding by half of it: size 11 gives height 21 and radius
// 10. The fill is a faint tint of the text colour, and borderAlpha runs from 0 to 255, so 102 is a
// 40% border and 255 a solid one.
QLabel* badge(const QString& text, const QColor& color, int borderAlpha, int size,
              const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    const int height = size + 10;
    label->setFixedHeight(height);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; "
                       "border-radius: %4px; padding: 0 9px; }")
            .arg(color.name(), AppStyle::rgba(color, 31), AppStyle::rgba(color, borderAlpha))
            .arg(height / 2));
    MyFont::bold(color, size).applyTo(label);
    return label;
}

} // namespace

// Compares exact text, so the status must have gone through normalizeStatus() first. Pending and
// anything not listed get red.
QColor ZomatoOrderCardBody::statusColor(const QString& normalizedStatus) {
    if (normalizedStatus == ZomatoOrderUtils::kStatusPreparing) {
        return QColor(0xF5, 0x7C, 0x35);
    }
    if (normalizedStatus == ZomatoOrderUtils::kStatusReady) {
        return QColor(0x2E, 0x7D, 0x32);
    }
    if (normalizedStatus == ZomatoOrderUtils::kStatusCompleted) {
        return QColor(0x61, 0x61, 0x61);
    }
    return kRed;
}

ZomatoOrderCardBody::ZomatoOrderCardBody(QString screenshotUrl, QString status, bool compact,
                                         QWidget* parent)
    : QWidget(parent)
    , m_url(std::move(screenshotUrl))
    , m_compact(compact) {
    setObjectName(QStringLiteral("zomatoOrderCardBody"));
    const int margin = compact ? 8 : 12;
    const int badgeSize = compact ? 10 : 11;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(compact ? 6 : 8);

    auto* row = new QHBoxLayout;
    row->addWidget(
        badge(QStringLiteral("ZOMATO"), kRed, 255, badgeSize, QStringLiteral("zomatoBadge"), this));
    row->addStretch(1);
    const QString shown = ZomatoOrderUtils::normalizeStatus(status);
    row->addWidget(badge(shown, statusColor(shown), 102, badgeSize,
                         QStringLiteral("zomatoStatusBadge"), this));
    layout->addLayout(row);

    m_thumbnail = new QLabel(this);
    m_thumbnail->setObjectName(QStringLiteral("zomatoScreenshot"));
    m_thumbnail->setCursor(Qt::PointingHandCursor);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setMinimumHeight(60);
    // A QLabel has no clicked signal, so eventFilter() watches it for mouse releases and also for
    // width changes.
    m_thumbnail->installEventFilter(this);
    layout->addWidget(m_thumbnail);

    auto* caption = new QLabel(QStringLiteral("Tap screenshot to view full order details"), this);
    caption->setObjectName(QStringLiteral("zomatoCaption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    MyFont::regular(11, AppColors::muted).applyTo(caption);
    layout->addWidget(caption);

    m_image = ZomatoScreenshotCache::cached(m_url);
    // Painted before any load starts, so the card shows the placeholder and has its height from
    // the beginning. The label has not been laid out yet, and the later resize paints it again at
    // its real width.
    paintThumbnail();
    if (!m_image) {
        loadImage();
    }
}

void ZomatoOrderCardBody::loadImage() {
    // The card may be deleted while the image is loading; the QPointer then turns null and the
    // result is dropped.
    QPointer<ZomatoOrderCardBody> self(this);
    const QString url = m_url;
    runDetached(
        [](QPointer<ZomatoOrderCardBody> body, QString address) -> QCoro::Task<void> {
            const std::optional<QImage> image = co_await ZomatoScreenshotCache::load(address);
            // A failed load gives no image and leaves the placeholder in place.
            if (body && image) {
                body->setImage(*image);
            }
        }(self, url),
        QStringLiteral("ZomatoOrderCardBody"));
}

void ZomatoOrderCardBody::setImage(const QImage& image) {
    m_image = image;
    paintThumbnail();
}

void ZomatoOrderCardBody::paintThumbnail() {
    // Keeps the picture at least 120 wide, so a label without a useful width still gets a drawable
    // size.
    const int width = std::max(120, m_thumbnail->width());
    const int height = static_cast<int>(width / kAspectRatio);
    m_thumbnail->setFixedHeight(height);
    const qreal dpr = devicePixelRatioF();
    // The pixmap is allocated in device pixels and then tagged with the ratio, so the painting
    // below can use logical sizes and stays sharp: 216 wide at ratio 2 is 432 real pixels.
    QPixmap picture(QSize(width, height) * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width, height), 10, 10);
    painter.setClipPath(clip);
    if (m_image && !m_image->isNull()) {
        // Scales until the image covers the whole box, so one side may stick out and is cropped. A
        // 200 x 1000 screenshot for a box 216 wide at ratio 1 becomes 216 x 1080, and the surplus
        // is cut at the bottom.
        const QImage scaled = m_image->scaled(
            QSize(width, height) * dpr, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const int w = static_cast<int>(width * dpr);
        const int h = static_cast<int>(height * dpr);
        // A tall screenshot shows its top, where the order number and the first lines are.
        const QRect source((scaled.width() - w) / 2, 0, w, h);
        painter.drawImage(QRectF(0, 0, width, height), scaled, source);
    } else {
        painter.fillRect(QRectF(0, 0, width, height), QColor(0xEE, 0xEE, 0xEE));
        const int iconSize = m_compact ? 28 : 36;
        painter.drawPixmap(QPointF((width - iconSize) / 2.0, (height - iconSize) / 2.0),
                           AppStyle::iconPixmap(AppIcon::brokenImage, AppColors::hint, iconSize));
    }
    m_thumbnail->setProperty("showsImage", m_image.has_value());
    m_thumbnail->setPixmap(picture);
}

bool ZomatoOrderCardBody::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_thumbnail) {
        if (event->type() == QEvent::Resize) {
            const int width = m_thumbnail->width();
            // Only the width is compared, in logical pixels on both sides. paintThumbnail() sets
            // the height itself, so reacting to height would repaint because of its own change.
            if (m_thumbnail->pixmap().deviceIndependentSize().width() != width) {
                paintThumbnail();
            }
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ZomatoScreenshotViewer::Options options;
            options.imageUrl = m_url;
            options.title = QStringLiteral("Zomato Order");
            runDetached(ZomatoScreenshotViewer::show(options),
                        QStringLiteral("ZomatoOrderCardBody"));
            // The release is used up here, while resizes and other events go on to the label as
            // usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
