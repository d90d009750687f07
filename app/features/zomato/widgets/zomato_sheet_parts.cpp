/*
 * Supplies the shared look and behaviour of the order sheets: a card with a header, an image
 * preview, a main button with a busy state, and message bars. A sheet calls frame first and adds
 * its own parts to the layout it gets back, so they land below the header. The preview carries its
 * own click handler, which opens the full viewer on the same bytes. One width constant ties the
 * sheet, the card and the preview together.
 */
#include "app/features/zomato/widgets/zomato_sheet_parts.h"

#include "app/features/zomato/services/imagekit_settings.h"
#include "app/features/zomato/views/imagekit_settings_page.h"
#include "app/features/zomato/widgets/zomato_screenshot_viewer.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/message_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::zomato_sheet {

namespace {

// Used for the sheet's maximum width, the card's fixed width and, less the card's side margins,
// the preview's width.
constexpr int kWidth = 440;

// Opens the viewer when the watched widget gets a mouse release. As an event filter it gives a
// plain QLabel a click without a subclass of the label.
class PreviewClick : public QObject {
public:
    PreviewClick(QByteArray bytes, QObject* parent)
        : QObject(parent)
        , m_bytes(std::move(bytes)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            ZomatoScreenshotViewer::Options options;
            options.imageBytes = m_bytes;
            // The viewer runs as a detached task, since an event filter cannot wait for it to
            // close. Returning true ends the release event here.
            runDetached(ZomatoScreenshotViewer::show(options), QStringLiteral("ZomatoSheet"));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QByteArray m_bytes;
};

// Makes the white card and hands its layout back through `layout`, which must not be null. The
// object name also goes into the style sheet's selector, so it has to be usable there as an
// identifier, without spaces. Selecting by name keeps the background and rounding off the labels
// inside, as QLabel is itself a QFrame.
QWidget* card(const QString& objectName, QVBoxLayout** layout) {
    auto* sheet = new QFrame;
    sheet->setObjectName(objectName);
    sheet->setAttribute(Qt::WA_StyledBackground, true);
    sheet->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border-radius: 16px; }").arg(objectName));
    sheet->setFixedWidth(kWidth);
    auto* box = new QVBoxLayout(sheet);
    box->setContentsMargins(20, 0, 20, 20);
    box->setSpacing(10);
    *layout = box;
    return sheet;
}

void addHeader(QVBoxLayout* layout, AppIcon symbol, const QString& title, const QString& subtitle) {
    // The labels are parented to the widget that holds the layout, so the layout must already be
    // installed on one; card does that.
    QWidget* parent = layout->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const QColor red(0xE5, 0x39, 0x35);
    auto* icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("sheetIcon"));
    icon->setPixmap(AppStyle::iconPixmap(symbol, red, 24));
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }")
                            .arg(AppStyle::rgba(red, 31)));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, parent);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    MyFont::bold(AppColors::navy, 17).applyTo(titleLabel);
    auto* line = new QLabel(subtitle, parent);
    MyFont::regular(12, AppColors::muted).applyTo(line);
    texts->addWidget(titleLabel);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    layout->addLayout(row);
}

} // namespace

ui::BottomSheetOptions sheetOptions(const QString& routeName) {
    ui::BottomSheetOptions options;
    options.name = routeName;
    options.maxWidth = kWidth;
    return options;
}

QVBoxLayout* frame(QWidget* owner, const QString& cardName, AppIcon symbol, const QString& title,
                   const QString& subtitle) {
    // The owner must not have a layout yet, because Qt does not replace an existing one.
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* layout = nullptr;
    outer->addWidget(card(cardName, &layout));
    addHeader(layout, symbol, title, subtitle);
    return layout;
}

QLabel* imagePreview(const QByteArray& bytes, int height, QWidget* parent) {
    auto* preview = new QLabel(parent);
    preview->setObjectName(QStringLiteral("sheetImage"));
    preview->setFixedHeight(height);
    preview->setCursor(Qt::PointingHandCursor);
    // The card's width less its left and right margins of 20 px: 440 - 40 = 400. A change to those
    // margins in card has to be made here too.
    const int width = kWidth - 40;
    QPixmap picture(width, height);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width, height), 12, 12);
    painter.setClipPath(clip);
    QImage image;
    if (image.loadFromData(bytes)) {
        // Scaled until both sides cover the box; the excess is cut off. For a box of 400 x 200, a
        // 1080 x 2400 image becomes about 400 x 889 and its top 200 rows show. A 1600 x 400 image
        // becomes 800 x 200 and is drawn at x = (400 - 800) / 2 = -200, so its middle shows.
        const QImage scaled =
            image.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // A tall screenshot shows its top, where the order number and the first lines are.
        painter.drawImage(QPoint((width - scaled.width()) / 2, 0), scaled);
    } else {
        painter.fillRect(picture.rect(), QColor(0xEE, 0xEE, 0xEE));
    }
    painter.end();
    preview->setPixmap(picture);
    // The label owns the filter, as installing one does not pass ownership. It is installed for
    // unreadable bytes too; the viewer then shows its own message.
    preview->installEventFilter(new PreviewClick(bytes, preview));
    return preview;
}

QPushButton* primaryButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setStyleSheet(AppStyle::filledButton(AppColors::accent));
    return button;
}

// Can be called repeatedly in either state. The spinner and its layout are made on the first busy
// call and afterwards only shown or hidden, as a button can hold just one layout. The text is
// cleared while busy, so the caller has to pass the label again when the work ends.
void setBusy(QPushButton* button, bool busy, const QString& text, const QColor& spinnerColor) {
    auto* spinner =
        button->findChild<ui::Spinner*>(QStringLiteral("busySpinner"), Qt::FindDirectChildrenOnly);
    if (busy && !spinner) {
        spinner = new ui::Spinner(button, spinnerColor, 18);
        spinner->setObjectName(QStringLiteral("busySpinner"));
        auto* centre = new QHBoxLayout(button);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(spinner, 0, Qt::AlignCenter);
    }
    if (spinner) {
        spinner->setVisible(busy);
    }
    button->setEnabled(!busy);
    button->setText(busy ? QString() : text);
    button->setProperty("busy", busy);
}

void showWithSettingsAction(const QString& message, const QString& actionLabel) {
    ui::MessageBarOptions options;
    options.message = message;
    // The product is 86,400,000 ms, which fits a 32-bit int.
    options.durationMs = 24 * 60 * 60 * 1000; // until used, dismissed or replaced
    options.actionLabel = actionLabel;
    options.onAction = [] { ImageKitSettingsPage::open(); };
    ui::MessageBar::show(options);
}

void showSuccess(const QString& message) {
    ui::MessageBarOptions options;
    options.message = message;
    options.background = QColor(0x2E, 0x7D, 0x32);
    ui::MessageBar::show(options);
}

// Rewrites the hint only when it is present and no default keys are configured: "tap "Use default
// keys", or copy the full private key" becomes "copy the full private key", and the text around it
// stays. The match is exact and case-sensitive, so the constant must be kept in step with the
// wording of the failure text; otherwise the text passes through unchanged.
QString uploadErrorText(const QString& text) {
    static const QString kDefaultKeysHint =
        QStringLiteral("tap \"Use default keys\", or copy the full private key");
    if (!text.contains(kDefaultKeysHint) || ImageKitSettings::hasDefaultConfig()) {
        return text;
    }
    QString shown = text;
    shown.replace(kDefaultKeysHint, QStringLiteral("copy the full private key"));
    return shown;
}

} // namespace velmora::zomato_sheet
