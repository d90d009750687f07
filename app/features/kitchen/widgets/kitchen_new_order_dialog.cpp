/*
 * Shows a card announcing a new kitchen order over a blurred, dimmed picture of the current
 * screen. Opening it first closes cards of the same route on top of the navigator, then grabs the
 * host widget, and only then pushes the dialog route, whose builder creates the widget and fades
 * it in. The card holds a coloured header, the age of the round and a body that is a line list, a
 * screenshot box or a placeholder text. The timer, the close button and a press beside the card
 * all end in the same close method, which removes the dialog's own route by its id.
 */
#include "app/features/kitchen/widgets/kitchen_new_order_dialog.h"

#include "app/core/network/app_http_overrides.h"
#include "app/core/utils/order_name_utils.h"
#include "app/features/kitchen/models/kitchen_cross_table_pending_index.h"
#include "app/features/kitchen/utils/kitchen_theme.h"
#include "app/features/kitchen/widgets/kitchen_widget_parts.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/common/clock.h"
#include "platform/dates/date_format.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// 8 * 1024 * 1024 = 8,388,608 bytes, the most that is read from a reply and given to the image
// decoder.
constexpr qint64 kMaxScreenshotBytes = 8 * 1024 * 1024;
const QColor kAgeGrey{0x75, 0x75, 0x75};
const QColor kQtyGreen{0x4C, 0xAF, 0x50};
const QColor kScreenshotTint{0xFD, 0xEC, 0xEA};

// Renders the picture through a graphics scene, since the blur effect works on scene items. A null
// picture gives a null result, which the paint code takes as "no backdrop".
QPixmap blurredCopy(const QPixmap& source) {
    if (source.isNull()) {
        return {};
    }
    QGraphicsScene scene;
    // The item takes ownership of the effect and the scene takes ownership of the item, so both go
    // away with the local scene.
    auto* item = new QGraphicsPixmapItem(source);
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(KitchenNewOrderDialog::kBlurRadius);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    // Scene coordinates are device independent while the image is allocated in real pixels: a 1600
    // × 1200 grab at ratio 2 is drawn as 800 × 600 units. Without the ratio set on the image, the
    // drawing would fill only a quarter of it.
    const QSizeF size = source.deviceIndependentSize();
    QImage image(source.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(source.devicePixelRatio());
    // The blur turns the outer edge partly transparent; the black beneath keeps the result opaque
    // there.
    image.fill(Qt::black);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    // Painting has to end before the image is converted to a pixmap.
    painter.end();
    return QPixmap::fromImage(image);
}

// The text on at most two lines of the label's width, cut with an ellipsis.
QString elideToTwoLines(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    // A width of zero or less cannot be measured against, so the text comes back uncut, as does
    // text that fits on one line.
    if (width <= 0 || metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    // The longest run of words that fits the first line, the rest elided on the second.
    const QStringList words = text.split(QLatin1Char(' '));
    QString first;
    // Stops at the index of the first word that no longer fits. If "Garden Terrace" fits but
    // "Garden Terrace Table" does not, it ends at 2 and the second line starts with "Table".
    qsizetype used = 0;
    for (; used < words.size(); ++used) {
        const QString candidate = first.isEmpty() ? words[used] : first + u' ' + words[used];
        if (metrics.horizontalAdvance(candidate) > width) {
            break;
        }
        first = candidate;
    }
    // Even the first word is too wide, so there is no place to break and the whole text becomes
    // one elided line.
    if (first.isEmpty()) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    const QString rest = words.mid(used).join(QLatin1Char(' '));
    return first + u'\n' + metrics.elidedText(rest, Qt::ElideRight, width);
}

// The badge's quantity: the number cut to a whole number, 1 when missing or not a number.
qint64 badgeQuantity(const OrderLine& line) {
    const docstore::Value qty = line.field(QStringLiteral("qty"));
    if (qty.isInt()) {
        return qty.toInt();
    }
    if (qty.isDouble()) {
        // The cast cuts towards zero: 2.9 shows as 2 and 0.5 as 0. A quantity stored as the text
        // "3" is neither type and falls through to 1.
        return static_cast<qint64>(qty.toDouble());
    }
    return 1;
}

} // namespace

QString KitchenNewOrderDialog::ageText(const QDateTime& roundTime, const QDateTime& now) {
    const qint64 seconds = roundTime.secsTo(now);
    // Also catches a negative difference, when the round's time is ahead of this device's clock.
    if (seconds < 60) {
        return QStringLiteral("just now");
    }
    const qint64 minutes = seconds / 60;
    if (minutes < 60) {
        // Whole minutes, rounded down: 119 seconds give "1 min ago", 120 give "2 mins ago" and
        // 3599 give "59 mins ago". From 3600 seconds on, the local time of the round is shown
        // instead.
        return QString::number(minutes) + QStringLiteral(" min") +
               (minutes >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" ago");
    }
    return dates::formatDate(roundTime.toLocalTime(), QStringLiteral("hh:mm a"));
}

QCoro::Task<void> KitchenNewOrderDialog::show(KitchenNewOrderAlert alert) {
    ui::Navigator& navigator = ui::Navigator::root();
    // Closes earlier cards so they do not pile up. The loop looks at the top route alone, so a
    // card lying under another route stays where it is.
    while (navigator.depth() > 0 && navigator.currentRouteName() == QLatin1String(kRouteName)) {
        navigator.back();
    }
    // The screen as it is now, before the card covers it, for the blurred backdrop.
    QPixmap backdrop;
    if (QWidget* host = navigator.host()) {
        backdrop = blurredCopy(host->grab());
    }
    ui::RouteSpec spec;
    spec.name = QLatin1String(kRouteName);
    spec.kind = ui::RouteKind::dialog;
    spec.barrierDismissible = true;
    // The navigator calls this when it builds the route. The id is read here and not before the
    // push, because the dialog needs the id of its own route to be able to close itself later.
    spec.build = [alert = std::move(alert), backdrop = std::move(backdrop)]() -> QWidget* {
        auto* dialog =
            new KitchenNewOrderDialog(alert, backdrop, ui::Navigator::root().currentRouteId());
        auto* fade = new QGraphicsOpacityEffect(dialog);
        dialog->setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", dialog);
        animation->setDuration(180);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // Removing the effect deletes it. Left in place, it would send every repaint of the
        // dialog, with its large backdrop, through an offscreen picture although the opacity is
        // already 1.
        QObject::connect(animation, &QPropertyAnimation::finished, dialog,
                         [dialog] { dialog->setGraphicsEffect(nullptr); });
        animation->start();
        return dialog;
    };
    auto shown = navigator.pushForResult(std::move(spec));
    // The caller resumes once the route has its result, not when the card appears.
    co_await std::move(shown);
}

KitchenNewOrderDialog::KitchenNewOrderDialog(KitchenNewOrderAlert alert, QPixmap backdrop,
                                             ui::RouteId route, QWidget* parent)
    : QWidget(parent)
    , m_alert(std::move(alert))
    , m_backdrop(std::move(backdrop))
    , m_route(route) {
    setObjectName(QStringLiteral("kitchenNewOrderDialog"));
    // Painting and the press handler both count on the widget spanning the host: the backdrop
    // covers its whole area, and whatever lies outside the card closes it.
    setProperty(ui::NavigatorHost::kDialogFillsHost, true);

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("newOrderCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    // The rule names the card's object because QLabel is a QFrame too; a plain QFrame rule would
    // give each label in the card the white background and round corners.
    m_card->setStyleSheet(
        QStringLiteral("QFrame#newOrderCard { background: white; border-radius: 16px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 90));
    m_card->setGraphicsEffect(shadow);
    auto* layout = new QVBoxLayout(m_card);
    // No margin at the sides or top, so the header's colour reaches the card's edges; the age and
    // body bring their own 16 pixel side margins.
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(12);
    layout->addWidget(buildHeader());

    // Worked out once, at construction; the text does not advance while the card is open.
    auto* age = AppStyle::label(ageText(m_alert.roundTime, Clock::instance().now()),
                                MyFont::regular(13, kAgeGrey), m_card);
    age->setObjectName(QStringLiteral("newOrderAge"));
    age->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(age);
    layout->addWidget(buildBody());

    // Started last, when the card is complete. The timer is kept in a member so that closing by
    // hand can cancel it.
    m_closeTimer = ui::Timer::singleShot(kCloseAfterMs, [this] { closeCard(); });
}

KitchenNewOrderDialog::~KitchenNewOrderDialog() = default;

QWidget* KitchenNewOrderDialog::buildHeader() {
    const QColor colour = KitchenTheme::headerForOrderTable(m_alert.orderName, m_alert.isZomato);
    // The title colour is derived from the header colour and is shared by the icon, both texts and
    // the close button, so a change of header colour carries through to them.
    const QColor title = KitchenTheme::headerTitleColor(colour);
    auto* header = new QFrame(m_card);
    header->setObjectName(QStringLiteral("newOrderHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    // Repeats the card's 16 pixel radius on the top corners, because a parent's rounded style does
    // not clip its children and square corners would stick out.
    header->setStyleSheet(QStringLiteral("QFrame#newOrderHeader { background: %1; "
                                         "border-top-left-radius: 16px; "
                                         "border-top-right-radius: 16px; }")
                              .arg(colour.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 8, 14);
    row->setSpacing(12);

    // The Zomato flag is tested first, so such an order keeps the moped icon even when its name
    // also reads as take-away.
    const AppIcon kind = m_alert.isZomato ? AppIcon::electricMoped
                         : isTakeAwayOrderName(m_alert.orderName.trimmed())
                             ? AppIcon::shoppingBag
                             : AppIcon::tableRestaurant;
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("newOrderKindIcon"));
    icon->setPixmap(AppStyle::iconPixmap(kind, title, 30));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        AppStyle::label(QStringLiteral("New Order Received"), MyFont::semiBold(title, 13), header));
    auto* name = AppStyle::label(m_alert.orderName, MyFont::bold(title, 19), header);
    name->setObjectName(QStringLiteral("newOrderName"));
    // Cut for the widest card, since the real width is only known later in placeCard(). The label
    // gets the line break ready made instead of wrapping by itself.
    name->setText(
        elideToTwoLines(m_alert.orderName, MyFont::bold(title, 19).font(), kMaxCardWidth - 130));
    texts->addWidget(name);
    row->addLayout(texts, 1);

    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("newOrderClose"));
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(AppStyle::icon(AppIcon::close, title, 22));
    close->setIconSize(QSize(22, 22));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 6px; }"));
    connect(close, &QToolButton::clicked, this, [this] { closeCard(); });
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* KitchenNewOrderDialog::buildBody() {
    // Lines whose name is empty or just spaces are left out. An order holding nothing else counts
    // as having no lines and falls through to the screenshot or the placeholder.
    QList<OrderLine> readable;
    for (const OrderLine& line : m_alert.lines) {
        if (!line.name().trimmed().isEmpty()) {
            readable.append(line);
        }
    }
    // The screenshot stands in for missing lines: a Zomato order with one readable line shows the
    // list, even when it has a screenshot address.
    if (m_alert.isZomato && readable.isEmpty() && !m_alert.screenshotUrl.trimmed().isEmpty()) {
        return buildScreenshotBox();
    }
    if (readable.isEmpty()) {
        auto* text = AppStyle::label(QStringLiteral("Order details will appear shortly."),
                                     MyFont::regular(14, AppColors::bodyText), m_card);
        text->setObjectName(QStringLiteral("newOrderPlaceholder"));
        text->setContentsMargins(16, 0, 16, 0);
        return text;
    }

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("newOrderLineList"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 0, 16, 0);
    rows->setSpacing(8);
    for (const OrderLine& line : readable) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* qty = AppStyle::label(QString::number(badgeQuantity(line)),
                                    MyFont::bold(Qt::white, 13), list);
        qty->setObjectName(QStringLiteral("newOrderQty"));
        qty->setAlignment(Qt::AlignCenter);
        qty->setMinimumWidth(28);
        // Appends to the sheet the label already carries; setting the new rule alone would discard
        // that earlier styling.
        qty->setStyleSheet(qty->styleSheet() +
                           QStringLiteral("QLabel { background: %1; border-radius: 6px; "
                                          "padding: 2px 6px; }")
                               .arg(kQtyGreen.name()));
        row->addWidget(qty, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = AppStyle::label(line.name(), MyFont::semiBold(AppColors::bodyText, 15), list);
        name->setWordWrap(true);
        texts->addWidget(name);
        const QString remarks = line.remarks().trimmed();
        if (!remarks.isEmpty()) {
            auto* note = AppStyle::label(remarks, MyFont::regular(12, kAgeGrey), list);
            note->setWordWrap(true);
            texts->addWidget(note);
        }
        row->addLayout(texts, 1);
        rows->addLayout(row);
    }
    QScrollArea* scroll = kitchenWhiteScrollArea(list, QStringLiteral("newOrderLines"), m_card);
    // A short order takes just the height it needs, while a long one stops at kMaxLinesHeight and
    // scrolls.
    scroll->setFixedHeight(std::min(kMaxLinesHeight, list->sizeHint().height()));
    return scroll;
}

QWidget* KitchenNewOrderDialog::buildScreenshotBox() {
    auto* box = new QFrame(m_card);
    box->setObjectName(QStringLiteral("newOrderScreenshot"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QFrame#newOrderScreenshot { background: %1; "
                                      "border-radius: 10px; }")
                           .arg(kScreenshotTint.name()));
    auto* outer = new QHBoxLayout;
    outer->setContentsMargins(16, 0, 16, 0);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    auto* thumbnail = new QLabel(box);
    thumbnail->setObjectName(QStringLiteral("newOrderThumbnail"));
    thumbnail->setFixedSize(kThumbnailSize, kThumbnailSize);
    thumbnail->setAlignment(Qt::AlignCenter);
    thumbnail->setStyleSheet(QStringLiteral("QLabel { background: #E0E0E0; border-radius: 6px; }"));
    // The broken-image icon is set before loading starts and is replaced only by a decoded
    // picture, so each failure on the way leaves it showing.
    thumbnail->setPixmap(AppStyle::iconPixmap(AppIcon::brokenImage, AppColors::muted, 26));
    row->addWidget(thumbnail);
    row->addWidget(AppStyle::label(QStringLiteral("Zomato order screenshot received"),
                                   MyFont::semiBold(KitchenTheme::zomatoHeader, 14), box),
                   1);
    loadScreenshot(thumbnail);
    // The wrapper carries the 16 pixel side margins outside the tinted box; as margins of the box
    // itself they would be tinted as well.
    auto* wrapper = new QWidget(m_card);
    wrapper->setLayout(outer);
    outer->addWidget(box);
    return wrapper;
}

void KitchenNewOrderDialog::loadScreenshot(QLabel* thumbnail) {
    const QUrl url(m_alert.screenshotUrl.trimmed());
    const QString scheme = url.scheme().toLower();
    // An empty, relative or local file address fails this test, so no request is made for it.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        return; // the placeholder stays
    }
    m_network = AppHttpOverrides::createHttpClient(this);
    QNetworkReply* reply = m_network->get(QNetworkRequest(url));
    // The reply arrives after this method has returned, and the label may be gone by then; the
    // guarded pointer turns null in that case. With the dialog as context, the handler is not run
    // once the dialog is destroyed.
    QPointer<QLabel> target = thumbnail;
    connect(reply, &QNetworkReply::finished, this, [reply, target] {
        // Scheduled first so that the early returns below release the reply too; the deletion
        // waits for the event loop, so the reply can still be read here.
        reply->deleteLater();
        if (!target || reply->error() != QNetworkReply::NoError) {
            return;
        }
        const QByteArray bytes = reply->read(kMaxScreenshotBytes);
        QImage image;
        if (!image.loadFromData(bytes)) {
            return;
        }
        const qreal ratio = target->devicePixelRatioF();
        // The side in real pixels: at ratio 2 it is twice kThumbnailSize, which keeps the picture
        // sharp on a dense screen.
        const int side = static_cast<int>(kThumbnailSize * ratio);
        QPixmap pixmap = QPixmap::fromImage(
            image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                .copy(QRect(0, 0, side, side)));
        // Tells Qt that the pixels are already scaled; at ratio 2 the picture would otherwise be
        // laid out twice as large as the label.
        pixmap.setDevicePixelRatio(ratio);
        target->setPixmap(pixmap);
    });
}

void KitchenNewOrderDialog::closeCard() {
    m_closeTimer.cancel();
    ui::Navigator& navigator = ui::Navigator::root();
    // The route may already be gone, for instance when a newer alert closed this card. Removing by
    // id instead of going back leaves a route that was opened above the card untouched.
    if (navigator.contains(m_route)) {
        navigator.removeRoute(m_route);
    }
}

void KitchenNewOrderDialog::placeCard() {
    const int width = std::min(kMaxCardWidth, this->width() - 2 * kMargin);
    // Set before the geometry below, which reads the card's width back to centre it. The lower
    // bound of 0 matters while the host is narrower than its two margins.
    m_card->setFixedWidth(std::max(width, 0));
    // The card is as high as its content asks for, but never closer than kMargin to the top and
    // bottom: content of 900 in a host of 700 gives 700 - 2 * kMargin.
    const int height = std::min(m_card->sizeHint().height(), this->height() - 2 * kMargin);
    m_card->setGeometry((this->width() - m_card->width()) / 2, (this->height() - height) / 2,
                        m_card->width(), std::max(height, 0));
}

void KitchenNewOrderDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The constructor does not place the card; the resize event Qt delivers before the first show
    // does, and later ones keep it centred.
    placeCard();
}

void KitchenNewOrderDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_backdrop.isNull()) {
        // Stretched to the present size, so after a window resize the picture from opening time
        // still covers the whole area. Without a picture, only the dimming is drawn.
        painter.drawPixmap(rect(), m_backdrop);
    }
    painter.fillRect(rect(), QColor(0, 0, 0, kDimAlpha));
}

void KitchenNewOrderDialog::mousePressEvent(QMouseEvent* event) {
    // Accepting stops the press from travelling on to the parent widget. Presses that the card's
    // children leave unhandled arrive here as well, hence the test against the card's geometry,
    // which is in the same coordinates.
    event->accept();
    if (!m_card->geometry().contains(event->position().toPoint())) {
        closeCard();
    }
}

} // namespace velmora
