/*
 * Supplies the shared look of the widgets: tinted icons, labels and style sheet texts. An icon
 * travels from its enum value to a file name, to SVG source read from the assets folder, to a copy
 * with the colour written in, and from there to a pixmap or a temporary file. Each of these costly
 * stages keeps its results in function-level statics for the life of the process, so asset files
 * changed later are not picked up. The style sheet functions hold no state and only build strings.
 */
#include "app/styles/app_style.h"

#include "app/styles/app_fonts.h"
#include "app/styles/my_font.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <memory>

namespace velmora {

namespace {

// Gives the symbol's SVG source with the colour set on its root element. The untinted source is
// cached by icon, and the fill goes into a copy, so one file read serves every colour. A file that
// cannot be opened is cached as empty and yields an empty result from then on.
QByteArray tintedSvg(AppIcon icon, const QColor& color) {
    static QHash<int, QByteArray> sources;
    const int key = static_cast<int>(icon);
    auto it = sources.find(key);
    if (it == sources.end()) {
        QFile file(bundledAssetsDir() + QStringLiteral("/icons/") + AppStyle::iconFileName(icon));
        it = sources.insert(key, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    QByteArray svg = *it;
    // The symbols are single-colour outlines: a fill on the root element colours every path.
    const qsizetype root = svg.indexOf("<svg");
    // The attributes go right after the four characters "<svg". Opacity is added only for a colour
    // that is not opaque: an alpha of 128 gives fill-opacity="0.502". The colour itself is written
    // without alpha, which is why the two are separate.
    if (root >= 0) {
        svg.insert(root + 4,
                   " fill=\"" + color.name(QColor::HexRgb).toLatin1() + "\"" +
                       (color.alpha() < 255
                            ? " fill-opacity=\"" + QByteArray::number(color.alphaF(), 'f', 3) + "\""
                            : QByteArray()));
    }
    return svg;
}

} // namespace

// The file names do not always follow the enum names: expandLess uses keyboard_arrow_up.svg,
// restaurantMenu uses list_alt.svg and wallet uses account_balance_wallet.svg. A new icon needs a
// case here as well as its file in the icons folder.
QString AppStyle::iconFileName(AppIcon icon) {
    switch (icon) {
    case AppIcon::add:
        return QStringLiteral("add.svg");
    case AppIcon::arrowBack:
        return QStringLiteral("arrow_back.svg");
    case AppIcon::arrowDropDown:
        return QStringLiteral("arrow_drop_down.svg");
    case AppIcon::brokenImage:
        return QStringLiteral("broken_image.svg");
    case AppIcon::calendarMonth:
        return QStringLiteral("calendar_month.svg");
    case AppIcon::campaign:
        return QStringLiteral("campaign.svg");
    case AppIcon::category:
        return QStringLiteral("category.svg");
    case AppIcon::check:
        return QStringLiteral("check.svg");
    case AppIcon::checkCircle:
        return QStringLiteral("check_circle.svg");
    case AppIcon::chevronLeft:
        return QStringLiteral("chevron_left.svg");
    case AppIcon::chevronRight:
        return QStringLiteral("chevron_right.svg");
    case AppIcon::close:
        return QStringLiteral("close.svg");
    case AppIcon::cloudUpload:
        return QStringLiteral("cloud_upload.svg");
    case AppIcon::currencyRupee:
        return QStringLiteral("currency_rupee.svg");
    case AppIcon::dashboard:
        return QStringLiteral("dashboard.svg");
    case AppIcon::deleteBin:
        return QStringLiteral("delete.svg");
    case AppIcon::edit:
        return QStringLiteral("edit.svg");
    case AppIcon::electricMoped:
        return QStringLiteral("electric_moped.svg");
    case AppIcon::expandLess:
        return QStringLiteral("keyboard_arrow_up.svg");
    case AppIcon::expandMore:
        return QStringLiteral("keyboard_arrow_down.svg");
    case AppIcon::filterAlt:
        return QStringLiteral("filter_alt.svg");
    case AppIcon::filterAltFill:
        return QStringLiteral("filter_alt_fill.svg");
    case AppIcon::filterAltOff:
        return QStringLiteral("filter_alt_off.svg");
    case AppIcon::folder:
        return QStringLiteral("folder.svg");
    case AppIcon::image:
        return QStringLiteral("image.svg");
    case AppIcon::inbox:
        return QStringLiteral("inbox.svg");
    case AppIcon::info:
        return QStringLiteral("info.svg");
    case AppIcon::lock:
        return QStringLiteral("lock.svg");
    case AppIcon::login:
        return QStringLiteral("login.svg");
    case AppIcon::logout:
        return QStringLiteral("logout.svg");
    case AppIcon::mail:
        return QStringLiteral("mail.svg");
    case AppIcon::menu:
        return QStringLiteral("menu.svg");
    case AppIcon::menuBook:
        return QStringLiteral("menu_book.svg");
    case AppIcon::barChart:
        return QStringLiteral("bar_chart.svg");
    case AppIcon::cloudOff:
        return QStringLiteral("cloud_off.svg");
    case AppIcon::download:
        return QStringLiteral("download.svg");
    case AppIcon::event:
        return QStringLiteral("event.svg");
    case AppIcon::receiptLong:
        return QStringLiteral("receipt_long.svg");
    case AppIcon::trendingDown:
        return QStringLiteral("trending_down.svg");
    case AppIcon::trendingUp:
        return QStringLiteral("trending_up.svg");
    case AppIcon::wallet:
        return QStringLiteral("account_balance_wallet.svg");
    case AppIcon::warning:
        return QStringLiteral("warning.svg");
    case AppIcon::payments:
        return QStringLiteral("payments.svg");
    case AppIcon::photoCamera:
        return QStringLiteral("photo_camera.svg");
    case AppIcon::qrCode:
        return QStringLiteral("qr_code.svg");
    case AppIcon::refresh:
        return QStringLiteral("refresh.svg");
    case AppIcon::remove:
        return QStringLiteral("remove.svg");
    case AppIcon::restaurant:
        return QStringLiteral("restaurant.svg");
    case AppIcon::restaurantMenu:
        return QStringLiteral("list_alt.svg");
    case AppIcon::schedule:
        return QStringLiteral("schedule.svg");
    case AppIcon::search:
        return QStringLiteral("search.svg");
    case AppIcon::settings:
        return QStringLiteral("settings.svg");
    case AppIcon::mobile:
        return QStringLiteral("mobile.svg");
    case AppIcon::pictureAsPdf:
        return QStringLiteral("picture_as_pdf.svg");
    case AppIcon::print:
        return QStringLiteral("print.svg");
    case AppIcon::share:
        return QStringLiteral("share.svg");
    case AppIcon::shoppingBag:
        return QStringLiteral("shopping_bag.svg");
    case AppIcon::soupKitchen:
        return QStringLiteral("soup_kitchen.svg");
    case AppIcon::tableRestaurant:
        return QStringLiteral("table_restaurant.svg");
    case AppIcon::takeoutDining:
        return QStringLiteral("takeout_dining.svg");
    case AppIcon::upload:
        return QStringLiteral("upload.svg");
    case AppIcon::visibility:
        return QStringLiteral("visibility.svg");
    case AppIcon::visibilityOff:
        return QStringLiteral("visibility_off.svg");
    case AppIcon::volumeUp:
        return QStringLiteral("volume_up.svg");
    case AppIcon::wifi:
        return QStringLiteral("wifi.svg");
    }
    // Reached only for a value that matches no case above.
    return QString();
}

namespace {

// A symbol inside a field that keeps itself centred in the field's height.
class FieldIcon : public QLabel {
public:
    // The field is the parent and so owns the symbol, which is deleted along with it.
    FieldIcon(QLineEdit* field, const QPixmap& symbol, int x)
        : QLabel(field)
        , m_x(x) {
        setObjectName(QStringLiteral("fieldIcon"));
        setPixmap(symbol);
        setFixedSize(symbol.deviceIndependentSize().toSize());
        // Clicks on the symbol pass through to the field, so they still focus it and place the
        // cursor.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Child widgets inherit style sheet rules, so a background, border or padding set on the
        // field could otherwise show up on the symbol too.
        setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
        // The symbol gets no resize event when only its parent changes size, so it watches the
        // field's events instead.
        field->installEventFilter(this);
        // Needs the fixed size set above, because the centring uses the symbol's own height.
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            place();
        }
        // Passes on the base class's answer instead of claiming the event, so the field still
        // handles its own resize.
        return QLabel::eventFilter(watched, event);
    }

private:
    void place() {
        const auto* field = static_cast<const QWidget*>(parent());
        // A field 44 high with a symbol 20 high puts the symbol at y = 12.
        move(m_x, (field->height() - height()) / 2);
    }

    int m_x;
};

} // namespace

// Puts the symbol at x inside the field and makes the text start further right. Only the left text
// margin is replaced; the other three keep their values. The caller must choose a textIndent that
// clears x plus the symbol's width, as nothing here checks it. The returned label belongs to the
// field.
QLabel* AppStyle::addLeadingIcon(QLineEdit* field, const QPixmap& symbol, int x, int textIndent) {
    auto* icon = new FieldIcon(field, symbol, x);
    QMargins margins = field->textMargins();
    margins.setLeft(textIndent);
    field->setTextMargins(margins);
    return icon;
}

QPixmap AppStyle::iconPixmap(AppIcon icon, const QColor& color, int size) {
    // At least two pixels are rendered per logical pixel, even on a plain screen or before an
    // application object exists.
    const qreal ratio = qApp ? std::max<qreal>(2.0, qApp->devicePixelRatio()) : 2.0;
    // Rendered once per symbol, colour, size and ratio (screens draw the same few many times).
    static QHash<QString, QPixmap> rendered;
    // The colour goes in with its alpha, so an opaque and a translucent version of a symbol are
    // cached apart. The ratio is part of the key because it can change when screens do.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(static_cast<int>(icon))
                            .arg(color.rgba())
                            .arg(size)
                            .arg(ratio);
    if (const auto it = rendered.constFind(key); it != rendered.constEnd()) {
        return *it;
    }
    // The size in real pixels: a symbol of size 24 at ratio 2 is drawn on 48 x 48.
    QPixmap pixmap(static_cast<int>(size * ratio), static_cast<int>(size * ratio));
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(tintedSvg(icon, color));
    // With a missing or unreadable symbol the pixmap stays fully transparent, but it still has the
    // requested size, so layouts do not shift.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    // Set after the drawing, so the painter above works in real pixels. From here on the pixmap
    // reports its logical size, and 48 pixels at ratio 2 take up 24 on screen.
    pixmap.setDevicePixelRatio(ratio);
    rendered.insert(key, pixmap);
    return pixmap;
}

QIcon AppStyle::icon(AppIcon icon, const QColor& color, int size) {
    return QIcon(iconPixmap(icon, color, size));
}

// Gives the path of a tinted copy of the symbol on disk, for uses that need a file rather than a
// pixmap. Each pair of symbol and colour is written once and then served from the list of paths.
QString AppStyle::iconFile(AppIcon icon, const QColor& color) {
    static std::unique_ptr<QTemporaryDir> dir;
    static QHash<QString, QString> files;
    const QString key = iconFileName(icon) + color.name(QColor::HexArgb);
    if (auto it = files.constFind(key); it != files.constEnd()) {
        return *it;
    }
    if (!dir) {
        // Created on first use and held by a static, so the folder and its files are removed when
        // the process ends normally. Paths must not be kept beyond that.
        dir = std::make_unique<QTemporaryDir>();
    }
    // mid(1) drops the leading "#" of the colour, so opaque navy ends in "-ff1a3a5c.svg".
    const QString path = dir->filePath(QStringLiteral("%1-%2.svg")
                                           .arg(static_cast<int>(icon))
                                           .arg(color.name(QColor::HexArgb).mid(1)));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(tintedSvg(icon, color));
    }
    files.insert(key, path);
    return path;
}

QLabel* AppStyle::label(const QString& text, const ui::TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like HTML would be rendered as
    // markup instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    // The selector limits the style to labels; bare properties would also reach things such as the
    // label's tooltip.
    label->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(style.styleSheet()));
    return label;
}

// The hover shade is derived from the given colour, with its brightness divided by 1.08, while the
// disabled background is the same pale accent whatever colour is passed. An alpha in the colour is
// lost, because name() writes only red, green and blue.
QString AppStyle::filledButton(const QColor& color) {
    return QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                          " border-radius: 8px; padding: 8px 20px; %2 }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:disabled { background: %4; }")
        .arg(color.name(), MyFont::bold(Qt::white, 14).styleSheet(), color.darker(108).name(),
             AppColors::accentDisabled.name());
}

// The hover background is the text colour itself at alpha 20 of 255, a faint tint that fits any
// colour passed in.
QString AppStyle::textButton(const QColor& color) {
    return QStringLiteral("QPushButton { background: transparent; border: none;"
                          " border-radius: 8px; padding: 8px 16px; %1 }"
                          "QPushButton:hover { background: %2; }")
        .arg(MyFont::semiBold(color, 14).styleSheet(), rgba(color, 20));
}

// The bar is 10 px wide with a 2 px margin on both sides, which leaves a 6 px handle; the 3 px
// radius is half of that and gives it round ends. The minimum lengths keep the handle easy to grab
// in very long content, and the zero-sized line controls remove the arrow buttons.
QString AppStyle::scrollBars() {
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
               "QScrollBar::handle { background: %1; border-radius: 3px; }"
               "QScrollBar::handle:vertical { min-height: 32px; }"
               "QScrollBar::handle:horizontal { min-width: 32px; }"
               "QScrollBar::handle:hover { background: %2; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none;"
               " background: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(rgba(AppColors::navy, 70), rgba(AppColors::navy, 130));
}

// Writes the colour for a style sheet with alpha on the scale 0 to 255; navy with 70 becomes
// "rgba(26, 58, 92, 70)". The colour's own alpha is ignored in favour of the argument.
QString AppStyle::rgba(const QColor& color, int alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

// Buttons, tabs and menus take a single "&" as the mark of a shortcut key and hide it, so it has
// to be doubled to appear: "Salt & Pepper" becomes "Salt && Pepper". Apply it once only, since a
// second pass would double the signs again.
QString AppStyle::literalAmpersands(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

} // namespace velmora
