/*
 * Builds the screenshot dialog's card and picks what it shows: given bytes first, then a cached
 * image, then one loaded in the background. The card is sized from the window at build time, and
 * its stacked area shows one of three pages: the zoom view, a message or a spinner. An image at
 * hand goes straight to the zoom view; otherwise the spinner stays up until a detached task swaps
 * the page, provided the area still exists. Fitting and zooming both end in one function that
 * works out the scale afresh from the view's size and the current zoom.
 */
#include "app/features/zomato/widgets/zomato_screenshot_viewer.h"

#include "app/features/zomato/services/zomato_screenshot_cache.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace velmora {

namespace {

// The zoomable, pannable image: scale 1 is the image fitted inside the view.
class ZoomView : public QGraphicsView {
public:
    explicit ZoomView(QWidget* parent)
        : QGraphicsView(parent) {
        setObjectName(QStringLiteral("screenshotZoomView"));
        setScene(new QGraphicsScene(this));
        setDragMode(QGraphicsView::ScrollHandDrag);
        // Zooming with the wheel keeps the point of the image under the pointer in place, so the
        // user can zoom into a line of text without panning back to it.
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(QColor(0x21, 0x21, 0x21));
        setAlignment(Qt::AlignCenter);
    }

    void setImage(const QImage& image) {
        // Clearing the scene deletes the previous pixmap item, so m_item must be replaced before
        // anything else uses it.
        scene()->clear();
        m_item = scene()->addPixmap(QPixmap::fromImage(image));
        m_item->setTransformationMode(Qt::SmoothTransformation);
        // A scene that works out its own rectangle only lets it grow. Setting it to the new item's
        // bounds stops a smaller image from keeping the scroll range of a larger one before it.
        scene()->setSceneRect(m_item->boundingRect());
        m_zoom = 1.0;
        refit();
    }
    bool hasImage() const { return m_item != nullptr; }
    double zoom() const { return m_zoom; }
    void zoomBy(double factor) {
        // The zoom is held between the two limits, so the steps never run past them. From 1.0, six
        // presses of 1.25 give about 3.81; the seventh would give 4.77 and stops at 4.0.
        const double next = std::clamp(m_zoom * factor, ZomatoScreenshotViewer::kMinZoom,
                                       ZomatoScreenshotViewer::kMaxZoom);
        m_zoom = next;
        refit();
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (!m_item) {
            return;
        }
        // Zooming out uses the inverse of the zoom-in factor, so one step each way returns to the
        // same zoom unless a limit cut one of them short.
        zoomBy(event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15);
        event->accept();
    }
    void resizeEvent(QResizeEvent* event) override {
        QGraphicsView::resizeEvent(event);
        refit();
    }

private:
    // Sets the whole transform from the fit scale times the zoom instead of multiplying the
    // current one, so repeated resizes do not add up and the zoom survives them. An image of 1000
    // x 2000 in a view of 600 x 500 fits at min(0.6, 0.25) = 0.25; at zoom 2 the scale is 0.5.
    // Without an image, or while either size is empty, it leaves the transform alone, which also
    // avoids dividing by zero.
    void refit() {
        if (!m_item) {
            return;
        }
        const QRectF bounds = m_item->boundingRect();
        const QSizeF area = viewport()->size();
        if (bounds.isEmpty() || area.isEmpty()) {
            return;
        }
        const double fit = std::min(area.width() / bounds.width(), area.height() / bounds.height());
        setTransform(QTransform::fromScale(fit * m_zoom, fit * m_zoom));
    }

    QGraphicsPixmapItem* m_item = nullptr;
    double m_zoom = 1.0;
};

// The dialog is centred by its size hint: the card's is its chosen size.
class ViewerCard : public QFrame {
public:
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }
    void setSize(const QSize& size) {
        m_size = size;
        setFixedSize(size);
    }

private:
    // Invalid until setSize is called, so the size must be set before the card is given to a
    // dialog that asks for its hint.
    QSize m_size;
};

QToolButton* headerButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; font-size: 18px; "
                                         "padding: 2px 8px; }")
                              .arg(AppColors::navy.name()));
    return button;
}

} // namespace

QWidget* ZomatoScreenshotViewer::build(const Options& options) {
    auto* card = new ViewerCard;
    card->setObjectName(QStringLiteral("zomatoScreenshotViewer"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QStringLiteral(
        "QFrame#zomatoScreenshotViewer { background: white; border-radius: 14px; }"));
    const QScreen* screen = QApplication::primaryScreen();
    const QSize available = screen ? screen->availableSize() : QSize(1366, 768);
    const QWidget* host = ui::Navigator::root().host();
    // The window's own size counts, as it may be smaller than the screen. The screen is used only
    // when there is no host or it has no size yet, and a fixed size when there is no screen
    // either.
    const QSize room = host && !host->size().isEmpty() ? host->size() : available;
    // In a room of 1366 x 768 the card is 720 x 691. The 32 px margin decides the height only
    // below 320 px: at 300 it gives 268, less than 90 % (270). The lower bounds of 280 x 240 are
    // applied last, so in a very small window they win over the margin.
    const int width = std::min(720, room.width() - 32);
    const int height = std::min(static_cast<int>(room.height() * 0.9), room.height() - 32);
    card->setSize(QSize(std::max(280, width), std::max(240, height)));

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 8, 8, 12);
    auto* header = new QHBoxLayout;
    auto* title =
        new QLabel(options.title.value_or(QStringLiteral("Zomato Order Screenshot")), card);
    title->setObjectName(QStringLiteral("viewerTitle"));
    title->setTextFormat(Qt::PlainText);
    MyFont::bold(AppColors::navy, 16).applyTo(title);
    header->addWidget(title, 1);
    auto* zoomOut = headerButton(QStringLiteral("\u2212"), QStringLiteral("zoomOutButton"), card);
    auto* zoomIn = headerButton(QStringLiteral("+"), QStringLiteral("zoomInButton"), card);
    auto* close = new QToolButton(card);
    close->setObjectName(QStringLiteral("viewerCloseButton"));
    close->setIcon(AppStyle::icon(AppIcon::close, AppColors::navy, 22));
    close->setIconSize(QSize(22, 22));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    header->addWidget(zoomOut);
    header->addWidget(zoomIn);
    header->addWidget(close);
    layout->addLayout(header);

    auto* area = new QWidget(card);
    // The view, the message and the spinner share this area, and one shows at a time. All belong
    // to `area`, so they live and die with it; the background load relies on that.
    auto* stack = new QStackedLayout(area);
    auto* view = new ZoomView(area);
    auto* message = new QLabel(area);
    message->setObjectName(QStringLiteral("viewerMessage"));
    message->setAlignment(Qt::AlignCenter);
    MyFont::semiBold(AppColors::muted, 14).applyTo(message);
    auto* loading = new QWidget(area);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ui::Spinner(loading), 0, Qt::AlignCenter);
    stack->addWidget(view);
    stack->addWidget(message);
    stack->addWidget(loading);
    layout->addWidget(area, 1);

    QObject::connect(close, &QToolButton::clicked, card, [] { ui::Navigator::root().back(); });
    QObject::connect(zoomIn, &QToolButton::clicked, view, [view] { view->zoomBy(1.25); });
    QObject::connect(zoomOut, &QToolButton::clicked, view, [view] { view->zoomBy(1 / 1.25); });

    const auto showMessage = [stack, message](const QString& text) {
        message->setText(text);
        stack->setCurrentWidget(message);
    };
    QImage image;
    // Bytes take precedence over an address even when they cannot be decoded: that ends in the
    // message, not in an attempt to load the address.
    if (options.imageBytes) {
        if (image.loadFromData(*options.imageBytes)) {
            view->setImage(image);
            stack->setCurrentWidget(view);
        } else {
            showMessage(QStringLiteral("Could not load screenshot."));
        }
    } else if (!options.imageUrl || options.imageUrl->trimmed().isEmpty()) {
        showMessage(QStringLiteral("No screenshot available."));
    } else if (const std::optional<QImage> kept =
                   ZomatoScreenshotCache::cached(*options.imageUrl)) {
        // A kept image is shown at once, without the spinner page and without starting a task.
        view->setImage(*kept);
        stack->setCurrentWidget(view);
    } else {
        stack->setCurrentWidget(loading);
        QPointer<QWidget> alive(area);
        // The lambda captures nothing and takes its values as parameters, because it is a
        // temporary that is gone once this statement ends, while the coroutine runs on. Parameters
        // are copied into the coroutine's frame; captures would be left dangling at the first
        // suspension.
        runDetached(
            [](QPointer<QWidget> guard, ZoomView* target, QStackedLayout* pages, QLabel* text,
               QString url) -> QCoro::Task<void> {
                const std::optional<QImage> loaded = co_await ZomatoScreenshotCache::load(url);
                // The viewer may have been closed during the wait. The raw pointers may be used
                // only after this check, as their objects are deleted together with the guarded
                // area.
                if (!guard) {
                    co_return;
                }
                if (loaded) {
                    target->setImage(*loaded);
                    pages->setCurrentWidget(target);
                } else {
                    text->setText(QStringLiteral("Could not load screenshot."));
                    pages->setCurrentWidget(text);
                }
            }(alive, view, stack, message, *options.imageUrl),
            QStringLiteral("ZomatoScreenshotViewer"));
    }
    return card;
}

QCoro::Task<void> ZomatoScreenshotViewer::show(Options options) {
    // The builder holds its own copy of the options, so it does not depend on this coroutine's
    // parameter when the dialog calls it.
    const std::function<QWidget*()> builder = [options] { return build(options); };
    ui::DialogOptions dialog;
    dialog.name = QStringLiteral("zomato_screenshot_viewer");
    QCoro::Task<QVariant> shown = ui::showDialog(builder, dialog);
    co_await std::move(shown);
}

} // namespace velmora
