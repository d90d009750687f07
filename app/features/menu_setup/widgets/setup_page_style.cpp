/*
 * Supplies the setup screens with their shared look: styled fields, buttons, cards, placeholders
 * and a delete confirmation. The functions keep no state between calls. The builders return new
 * widgets without a parent, so the caller must put them into a layout or give them a parent.
 * Fields work the other way round: the caller creates them, inputDecoration dresses them, and
 * setFieldError later switches their error look, which depends on the style sheet set before.
 * confirmDelete is the one coroutine here and resumes its caller with the answer once the dialog
 * has closed.
 */
#include "app/features/menu_setup/widgets/setup_page_style.h"

#include "app/styles/app_style.h"

#include "app/styles/my_font.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Drops the alpha channel. Translucent colours have to go through HexArgb or AppStyle::rgba
// instead, or they would come out opaque.
QString rgb(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Draws a round badge with two symbols joined by a plus and a wireless symbol above them. All
// coordinates below are fixed for the 120 x 120 size set in the constructor, so a change of size
// means working them out again.
class IllustrationBadge : public QWidget {
public:
    IllustrationBadge(SetupIcon first, SetupIcon second)
        : m_first(first)
        , m_second(second) {
        setFixedSize(120, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 38), 2));
        p.setBrush(QColor(255, 255, 255, 20));
        // The 2 px outline is centred on the ellipse's edge and reaches 1 px outwards. The inset
        // of 1 px keeps it within the 120 px widget.
        p.drawEllipse(QRectF(1, 1, 118, 118));
        p.drawPixmap(48, 18, setupIconPixmap(SetupIcon::wireless, SetupPageStyle::accent, 24));
        p.drawPixmap(18, 54, setupIconPixmap(m_first, Qt::white, 28));
        // Without this the outline pen of the big circle would also be drawn around the small
        // disc.
        p.setPen(Qt::NoPen);
        p.setBrush(SetupPageStyle::accent);
        // The disc's centre is (60, 66), and the 16 px plus drawn at (52, 58) shares it. The disc
        // spans 49 to 71, which leaves 3 px to the first symbol, ending at 46, and 3 px to the
        // second, starting at 74.
        p.drawEllipse(QRectF(49, 55, 22, 22));
        p.drawPixmap(52, 58, setupIconPixmap(SetupIcon::plus, Qt::white, 16));
        p.drawPixmap(74, 54, setupIconPixmap(m_second, SetupPageStyle::green, 28));
    }

private:
    SetupIcon m_first;
    SetupIcon m_second;
};

// The leading symbol of a field: grey 500, 18 px.
constexpr int kFieldIconSize = 18;
// The symbol covers 14 to 32, which leaves 10 px before the text at 42.
constexpr int kFieldIconX = 14;

// Without an icon the field is left as it is, and its text keeps the ordinary 12 px padding.
void addFieldIcon(QLineEdit* field, std::optional<SetupIcon> icon) {
    if (icon) {
        // The text starts where the choice fields' does (their left padding of 42).
        AppStyle::addLeadingIcon(field,
                                 setupIconPixmap(*icon, SetupPageStyle::grey500, kFieldIconSize),
                                 kFieldIconX, 42 - 13);
    }
}

} // namespace

// One sheet serves both text fields and choice fields. The error rule has the same specificity as
// the focus rule and stands after it, so a field in error keeps its red border even while focused;
// swapping the two would hide the error during typing. The error state is read from the dynamic
// property fieldError, which setFieldError sets.
QString SetupPageStyle::fieldStyleSheet() {
    return QStringLiteral(
               "QLineEdit, QComboBox { background: white; color: %1; border: 1px solid %2;"
               " border-radius: 12px; padding: 10px 12px; font-family: 'Mulish Regular';"
               " font-size: 14px; }"
               "QLineEdit:focus, QComboBox:focus { border: 1.5px solid %3; }"
               "QLineEdit[fieldError=\"true\"], QComboBox[fieldError=\"true\"] {"
               " border: 1px solid %4; }"
               "QComboBox::drop-down { border: none; width: 32px; }"
               "QComboBox::down-arrow { image: url(%5); width: 22px; height: 22px; }"
               "QComboBox QAbstractItemView { background: white; border: 1px solid %2;"
               " border-radius: 10px; padding: 4px; outline: 0; color: %1;"
               " selection-background-color: %6; selection-color: %1;"
               " font-family: 'Mulish Regular'; font-size: 14px; }")
        .arg(rgb(ink), rgb(grey200), rgb(accent), rgb(red300),
             AppStyle::iconFile(AppIcon::arrowDropDown, grey600), AppStyle::rgba(accent, 40));
}

void SetupPageStyle::inputDecoration(QLineEdit* field, const QString& hint,
                                     std::optional<SetupIcon> icon) {
    field->setPlaceholderText(hint);
    field->setStyleSheet(fieldStyleSheet());
    // The sheet has no rule for the hint text, so its lighter grey is set through the palette.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, grey400);
    field->setPalette(palette);
    field->setMinimumHeight(44);
    addFieldIcon(field, icon);
}

// Meant to be called once for each field: with an icon, every call adds another label on top of
// the field.
void SetupPageStyle::inputDecoration(QComboBox* field, const QString& hint,
                                     std::optional<SetupIcon> icon) {
    field->setPlaceholderText(hint);
    // The extra rule is appended because, at equal specificity, the later one wins. It replaces
    // only the left padding, 12 by 42, and the other three sides keep theirs.
    field->setStyleSheet(fieldStyleSheet() +
                         (icon ? QStringLiteral("QComboBox { padding-left: 42px; }") : QString()));
    field->setMinimumHeight(44);
    if (icon) {
        // A leading icon like the text fields', also while nothing is chosen.
        auto* leading = new QLabel(field);
        leading->setObjectName(QStringLiteral("fieldIcon"));
        leading->setPixmap(setupIconPixmap(*icon, grey500, kFieldIconSize));
        // Clicks on the symbol pass through to the field, so they open the list like clicks
        // anywhere else on it.
        leading->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The label is placed by hand. Its top is (44 - 18) / 2 = 13, which centres it at the
        // field's minimum height of 44; the two values of 44 have to change together.
        leading->setGeometry(kFieldIconX, (44 - kFieldIconSize) / 2, kFieldIconSize,
                             kFieldIconSize);
    }
    if (auto* view = field->view()) {
        view->setStyleSheet(fieldStyleSheet());
    }
}

// An empty error clears the state, so the same call serves for showing and removing a message. The
// error line is optional: with null only the border changes.
void SetupPageStyle::setFieldError(QWidget* field, QLabel* errorLine, const QString& error) {
    field->setProperty("fieldError", !error.isEmpty());
    // Qt doesn't evaluate property selectors again when a dynamic property changes. Removing and
    // reapplying the style makes the fieldError rule take effect or lapse.
    field->style()->unpolish(field);
    field->style()->polish(field);
    if (errorLine) {
        errorLine->setText(error);
        errorLine->setVisible(!error.isEmpty());
    }
}

QLabel* SetupPageStyle::errorLine() {
    auto* line = new QLabel;
    line->setObjectName(QStringLiteral("fieldError"));
    line->setStyleSheet(MyFont::regular(12, red).styleSheet() +
                        QStringLiteral("padding-left: 12px;"));
    // Hidden at first, so it takes no room in the layout until setFieldError gives it a text.
    line->setVisible(false);
    return line;
}

QLabel* SetupPageStyle::label(const QString& text) {
    auto* caption = new QLabel(text);
    caption->setStyleSheet(MyFont::semiBold(ink, 13).styleSheet());
    return caption;
}

// Whether the button can be used depends on the callback: with an empty one it starts disabled and
// shows the faded colour.
QPushButton* SetupPageStyle::primaryButton(SetupIcon icon, const QString& text,
                                           std::function<void()> onPressed) {
    auto* button = new QPushButton(setupIcon(icon, Qt::white, 18), text);
    button->setIconSize(QSize(18, 18));
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    QColor faded = accent;
    faded.setAlphaF(0.5);
    // The faded accent is written with its alpha first, as #AARRGGBB, the order Qt style sheets
    // expect; an alpha of 0.5 becomes 80. The pressed colour is the accent darkened by a factor of
    // 1.1.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 12px; padding: 0 16px; %2 }"
                                         "QPushButton:disabled { background: %3; }"
                                         "QPushButton:pressed { background: %4; }")
                              .arg(rgb(accent), MyFont::semiBold(Qt::white, 15).styleSheet(),
                                   faded.name(QColor::HexArgb), rgb(accent.darker(110))));
    auto* shadow = new QGraphicsDropShadowEffect(button);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 50));
    button->setGraphicsEffect(shadow);
    if (onPressed) {
        // The callback was tested before connecting, so the lambda can call it directly; calling
        // an empty std::function would throw.
        QObject::connect(button, &QPushButton::clicked, button,
                         [fn = std::move(onPressed)] { fn(); });
    } else {
        button->setEnabled(false);
    }
    return button;
}

// Wraps a row in a white card and takes ownership of it through the layout. The frame rule is
// bound to the object name, so frames inside the child don't get a card border of their own. The
// rules for tool buttons and tooltips are not bound, and deliberately reach those inside the
// child.
QFrame* SetupPageStyle::listCard(QWidget* child) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("listCard"));
    // No graphics effect: widgets under one paint their hover and tooltips as black boxes. A
    // slightly deeper bottom edge gives the card its lift.
    card->setStyleSheet(
        QStringLiteral("QFrame#listCard { background: white; border: 1px solid %1;"
                       " border-bottom: 2px solid %2; border-radius: 12px; }"
                       "QToolButton { background: transparent; border: none; border-radius: 8px;"
                       " padding: 6px; }"
                       "QToolButton:hover { background: %3; }"
                       "QToolButton:pressed { background: %4; }"
                       "QToolTip { background: %5; color: white; border: none; padding: 4px 8px;"
                       " font-family: 'Mulish Regular'; font-size: 12px; }")
            .arg(rgb(grey200), AppStyle::rgba(ink, 28), AppStyle::rgba(ink, 18),
                 AppStyle::rgba(ink, 32), rgb(ink)));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return card;
}

// Both parts come from one colour: the square is filled with it at a tenth of its strength and the
// symbol is drawn in full. A 22 px symbol in a 42 px square leaves 10 px on each side.
QLabel* SetupPageStyle::leadingIcon(SetupIcon icon, const QColor& color) {
    auto* square = new QLabel;
    square->setFixedSize(42, 42);
    square->setAlignment(Qt::AlignCenter);
    QColor fill = color;
    fill.setAlphaF(0.1);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;")
                              .arg(fill.name(QColor::HexArgb)));
    square->setPixmap(setupIconPixmap(icon, color, 22));
    return square;
}

QWidget* SetupPageStyle::emptyState(SetupIcon icon, const QString& message, const QString& title) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(box);
    layout->setAlignment(Qt::AlignCenter);
    auto* symbol = new QLabel;
    symbol->setPixmap(setupIconPixmap(icon, grey400, 48));
    symbol->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("emptyStateTitle"));
    heading->setStyleSheet(MyFont::semiBold(grey600, 15).styleSheet());
    heading->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("emptyStateMessage"));
    text->setStyleSheet(MyFont::regular(13, grey500).styleSheet());
    text->setAlignment(Qt::AlignCenter);
    // Only the message wraps; the title stays on one line, so a long title widens the whole block.
    text->setWordWrap(true);
    layout->addWidget(symbol);
    layout->addSpacing(8);
    layout->addWidget(heading);
    layout->addWidget(text);
    return box;
}

QWidget* SetupPageStyle::sectionDivider(const QString& caption) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 20, 0, 20);
    // Makes a new line at each call, because a widget can stand in only one place and the caption
    // needs one on either side.
    auto rule = [] {
        auto* line = new QFrame;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(rgb(grey300)));
        return line;
    };
    auto* text = new QLabel(caption);
    text->setStyleSheet(MyFont::regular(12, grey500).styleSheet());
    // Both lines have the same stretch factor, so they share the spare width equally and the
    // caption stays in the middle.
    layout->addWidget(rule(), 1);
    layout->addSpacing(10);
    layout->addWidget(text);
    layout->addSpacing(10);
    layout->addWidget(rule(), 1);
    return row;
}

QWidget* SetupPageStyle::panelIllustration(SetupIcon first, SetupIcon second) {
    return new IllustrationBadge(first, second);
}

// The corner radius of 4 is half the height: the 8 px form becomes a circle and the 24 px form a
// pill.
QWidget* SetupPageStyle::dot(bool active) {
    auto* indicator = new QFrame;
    indicator->setFixedSize(active ? 24 : 8, 8);
    indicator->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 4px;")
            .arg(active ? rgb(accent) : QStringLiteral("rgba(255,255,255,97)")));
    return indicator;
}

// Builds a stack whose pages are, in this order, the spinner, the empty state and the list. A
// QStackedWidget makes its first page current, so the area starts out loading until the caller
// switches it. The stack owns everything made here; the other pointers in the result are for
// access only and become invalid with it.
SetupPageStyle::ListArea SetupPageStyle::listArea(SetupIcon emptyIcon, const QString& emptyMessage,
                                                  int bottomMargin, const QString& emptyTitle) {
    ListArea area;
    area.stack = new QStackedWidget;
    auto* loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(spinner(36), 0, Qt::AlignCenter);
    area.stack->addWidget(loading);
    area.emptyState = emptyState(emptyIcon, emptyMessage, emptyTitle);
    area.stack->addWidget(area.emptyState);
    area.scroll = new QScrollArea;
    // The list box follows the width of the viewport, which fits with the horizontal scroll bar
    // being switched off.
    area.scroll->setWidgetResizable(true);
    area.scroll->setFrameShape(QFrame::NoFrame);
    area.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's own background shows below the last card, and the scroll bar is slim.
    area.scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") +
                               AppStyle::scrollBars());
    area.scroll->viewport()->setAutoFillBackground(false);
    area.listBox = new QWidget;
    area.listBox->setStyleSheet(QStringLiteral("background: transparent;"));
    area.listLayout = new QVBoxLayout(area.listBox);
    // The bottom margin belongs to the list box, so it scrolls with the list and appears as free
    // space after the last card.
    area.listLayout->setContentsMargins(2, 0, 2, bottomMargin);
    area.listLayout->setSpacing(10);
    // Keeps a short list at the top instead of spreading its cards over the height. Cards
    // therefore have to be inserted before this last entry, not appended after it.
    area.listLayout->addStretch();
    // The layout has to be in place before the box is handed over, as QScrollArea::setWidget
    // requires.
    area.scroll->setWidget(area.listBox);
    area.stack->addWidget(area.scroll);
    return area;
}

QWidget* SetupPageStyle::spinner(int diameter) {
    return new ui::Spinner(nullptr, accent, diameter);
}

// The texts are taken by value because the coroutine suspends while the dialog is open, and
// references to the caller's strings could be dangling by then. Both buttons close the dialog with
// a bool, which comes back here as the answer.
QCoro::Task<bool> SetupPageStyle::confirmDelete(QString message, QString title) {
    std::function<QWidget*()> build = [title, message]() -> QWidget* {
        // The id is read inside the builder, not before it, so that it can be the dialog's own.
        // This relies on the dialog's route being the current one when the builder runs.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("confirmDeleteDialog"));
        auto* layout = new QVBoxLayout(content);
        auto* heading = new QLabel(title);
        heading->setStyleSheet(MyFont::semiBold(ink, 18).styleSheet());
        auto* text = new QLabel(message);
        text->setWordWrap(true);
        text->setStyleSheet(MyFont::regular(15, QColor(0x42, 0x42, 0x42)).styleSheet());
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setFlat(true);
        cancel->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 14px; %2 }")
                .arg(rgb(grey600), MyFont::semiBold(grey600, 14).styleSheet()));
        auto* remove = new QPushButton(QStringLiteral("Delete"));
        remove->setObjectName(QStringLiteral("confirmButton"));
        remove->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                           " border-radius: 8px; padding: 8px 18px; %2 }")
                .arg(rgb(red), MyFont::semiBold(Qt::white, 14).styleSheet()));
        // The buttons capture only the route id and name that route when closing, so they don't
        // depend on which route is on top at the time of the click.
        QObject::connect(cancel, &QPushButton::clicked,
                         [route] { ui::Navigator::root().removeRoute(route, false); });
        QObject::connect(remove, &QPushButton::clicked,
                         [route] { ui::Navigator::root().removeRoute(route, true); });
        buttons->addWidget(cancel);
        buttons->addWidget(remove);
        layout->addWidget(heading);
        layout->addSpacing(8);
        layout->addWidget(text);
        layout->addSpacing(16);
        layout->addLayout(buttons);
        auto* card = ui::makeDialogCard(content, 360);
        // The rule matches the card by its object name, so it works only as long as makeDialogCard
        // gives the frame the name dialogCard.
        card->setStyleSheet(
            QStringLiteral("QFrame#dialogCard { background: white; border-radius: 16px; }"));
        return card;
    };
    // Named arguments: g++ 12 mishandles temporaries inside a co_await expression.
    ui::DialogOptions options{QStringLiteral("confirm_delete"), true};
    const QVariant answer = co_await ui::showDialog(std::move(build), std::move(options));
    // An answer without a value, as when the dialog ends without either button, counts as a
    // refusal. Only an explicit true leads to a deletion.
    co_return answer.isValid() && answer.toBool();
}

} // namespace velmora
