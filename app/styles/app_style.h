#pragma once

#include "app/styles/app_colors.h"
#include "platform/ui/text_style.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace velmora {

// The application's symbols: Material Symbols (outlined, weight 400) shipped as SVG files in
// assets/icons, tinted to any colour at any size.
enum class AppIcon {
    add,
    arrowBack,
    arrowDropDown,
    barChart,
    brokenImage,
    calendarMonth,
    campaign,
    category,
    check,
    checkCircle,
    chevronLeft,
    chevronRight,
    close,
    cloudOff,
    cloudUpload,
    currencyRupee,
    dashboard,
    deleteBin,
    download,
    edit,
    electricMoped,
    event,
    expandLess,
    expandMore,
    filterAlt,
    filterAltFill,
    filterAltOff,
    folder,
    image,
    inbox,
    info,
    lock,
    login,
    logout,
    mail,
    menu,
    menuBook,
    mobile,
    payments,
    photoCamera,
    pictureAsPdf,
    print,
    qrCode,
    receiptLong,
    refresh,
    remove,
    restaurant,
    restaurantMenu,
    schedule,
    search,
    settings,
    share,
    shoppingBag,
    soupKitchen,
    tableRestaurant,
    takeoutDining,
    trendingDown,
    trendingUp,
    upload,
    visibility,
    visibilityOff,
    volumeUp,
    wallet,
    warning,
    wifi,
};

// Generic helpers of the screens' look; none keeps widget state.
class AppStyle {
public:
    // The symbol's file name in assets/icons ("delete.svg").
    static QString iconFileName(AppIcon icon);
    // The symbol in the colour at size x size logical pixels (sharp on high-density screens).
    static QPixmap iconPixmap(AppIcon icon, const QColor& color, int size);
    static QIcon icon(AppIcon icon, const QColor& color, int size = 18);
    // A file of the symbol in the colour, for style sheets' url(); kept for the process.
    static QString iconFile(AppIcon icon, const QColor& color = AppColors::muted);

    // Puts the symbol (its logical size kept) at the start of a one-line field, x px from its left
    // edge and centred in its height, with the text indented by textIndent px (added to the field's
    // own left padding). The field's own leading actions are always drawn at the style's small
    // icon size; this one is drawn at the pixmap's size. The label is named "fieldIcon".
    static QLabel* addLeadingIcon(QLineEdit* field, const QPixmap& symbol, int x, int textIndent);

    // A plain label in the text style (plain text, no rich-text guessing).
    static QLabel* label(const QString& text, const ui::TextStyle& style,
                         QWidget* parent = nullptr);
    // Style sheets of an accent-filled button and of a flat text button.
    static QString filledButton(const QColor& color);
    static QString textButton(const QColor& color);
    // Slim rounded scroll bars without arrow buttons, for a scroll area's style sheet.
    static QString scrollBars();
    // "rgba(r, g, b, a)" of the colour with the alpha (0-255), for style sheets.
    static QString rgba(const QColor& color, int alpha);
    // A system text for a button or a label that takes '&' as a shortcut marker: every '&'
    // shows as itself.
    static QString literalAmpersands(const QString& text);
};

} // namespace velmora
