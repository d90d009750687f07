/*
 * Supplies the settings pages with their frame, rows, switch, save button and messages. A page
 * creates a scaffold, groups its rows into sections and adds these to the body; the rows are put
 * together from the same icon circle and text block. Rows and switches report what the user asked
 * for through callbacks and keep no setting themselves, so the page must write the accepted value
 * back with setValue. Saving runs as a detached task that reports its result in the message bar,
 * provided the page is still there.
 */
#include "app/core/widgets/settings_rows.h"

#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/debug_log.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Diameter in px of the icon circle in a row. The indent in settingsDivider is worked out from it
// and must change with it.
constexpr int kCircle = 40;

// Makes the widget and all its descendants invisible to the mouse. It reaches the children that
// exist at the time of the call, so it has to run after the last one is created, and a caller that
// wants clicks itself must clear the attribute on its own widget afterwards.
void passClicksThrough(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    for (auto* child : widget->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
}

} // namespace

// A tone other than success or failure leaves the background untouched, so the message bar's
// default colour applies.
void showSettingsMessage(const QString& message, SettingsMessageTone tone, const QString& title,
                         int durationMs) {
    ui::MessageBarOptions options;
    options.title = title;
    options.message = message;
    options.durationMs = durationMs;
    if (tone == SettingsMessageTone::success) {
        options.background = QColor(0x2E, 0x7D, 0x32);
    } else if (tone == SettingsMessageTone::failure) {
        options.background = AppColors::error;
    }
    ui::MessageBar::show(options);
}

// Starts the save and returns to the caller without waiting for its end. A save that returns false
// and one that throws lead to the same failure message; the exception's text goes to the log
// alone.
void runSettingsSave(QCoro::Task<bool> save, LifetimeGuard::Watch page, QString savedText,
                     QString failedText, QString tag) {
    // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
    // coroutine's frame, whereas captures would die with the temporary lambda at the first
    // suspension. The tag is copied, not moved, because it is used again as the next argument.
    runDetached(
        [](QCoro::Task<bool> running, LifetimeGuard::Watch alive, QString saved, QString failed,
           QString logTag) -> QCoro::Task<void> {
            bool ok = false;
            try {
                ok = co_await std::move(running);
            } catch (...) {
                debugLog(logTag, QStringLiteral("Saving failed: ") + currentErrorMessage());
            }
            // The page may have been closed while the save was running. The save has still been
            // carried through, but its message would now appear over some other page, so it is
            // dropped.
            if (!alive) {
                co_return;
            }
            showSettingsMessage(ok ? saved : failed,
                                ok ? SettingsMessageTone::success : SettingsMessageTone::failure);
        }(std::move(save), page, std::move(savedText), std::move(failedText), tag),
        tag, QStringLiteral("Saving"));
}

QWidget* settingsHeading(const QString& title, const QString& line, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(AppStyle::label(title, MyFont::bold(AppColors::navy, 15), block));
    auto* text = AppStyle::label(line, MyFont::regular(12, AppColors::muted), block);
    text->setWordWrap(true);
    layout->addWidget(text);
    return block;
}

// Character 8226 is the round bullet, used when a field hides its input. The first placeholder
// takes whole font and colour declarations, the other two take colour names.
QString settingsFieldStyle() {
    return QStringLiteral("QLineEdit { %1 border: 1px solid %2; border-radius: 8px; "
                          "padding: 8px 10px; background: white; "
                          "lineedit-password-character: 8226; }"
                          "QLineEdit:focus { border: 1px solid %3; }")
        .arg(MyFont::regular(14, AppColors::bodyText).styleSheet(), AppColors::border.name(),
             AppColors::accent.name());
}

QWidget* settingsDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setObjectName(QStringLiteral("settingsDivider"));
    divider->setFixedHeight(1);
    // The 68 px indent is the row's left margin of 16, the circle of 40 and the spacing of 12, so
    // the line starts where the row's texts start.
    divider->setStyleSheet(QStringLiteral("QFrame#settingsDivider { background: %1; "
                                          "border: none; margin-left: 68px; }")
                               .arg(AppColors::divider.name()));
    return divider;
}

QWidget* settingsRowLead(AppIcon icon, const QColor& accent, QWidget* parent) {
    auto* circle = new QLabel(parent);
    circle->setObjectName(QStringLiteral("rowIcon"));
    circle->setFixedSize(kCircle, kCircle);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(AppStyle::iconPixmap(icon, accent, 22));
    // A radius of half the side, 20 for 40 px, turns the square label into a circle.
    circle->setStyleSheet(QStringLiteral("QLabel#rowIcon { background: %1; border-radius: %2px; }")
                              .arg(AppStyle::rgba(accent, 30))
                              .arg(kCircle / 2));
    // Stored as a dynamic property so that the colour can be read back from the label, which
    // otherwise holds just a finished pixmap.
    circle->setProperty("accent", accent);
    return circle;
}

QWidget* settingsRowTexts(const QString& title, const QString& subtitle, QWidget* parent) {
    auto* texts = new QWidget(parent);
    auto* layout = new QVBoxLayout(texts);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* titleLabel = AppStyle::label(title, MyFont::semiBold(AppColors::navy, 15), texts);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    // Without a subtitle no label is made, so the title is centred alone against the icon with no
    // gap below it.
    if (!subtitle.isEmpty()) {
        auto* subtitleLabel =
            AppStyle::label(subtitle, MyFont::regular(13, AppColors::muted), texts);
        subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
        subtitleLabel->setWordWrap(true);
        layout->addWidget(subtitleLabel);
    }
    return texts;
}

// The bar keeps its height at the top while the body below scrolls. Pages fill the body through
// addToBody.
SettingsSectionScaffold::SettingsSectionScaffold(const QString& title, BackArrow back,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_bodyLayout(nullptr) {
    setObjectName(QStringLiteral("settingsScaffold"));
    // A QWidget subclass does not paint its style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#settingsScaffold { background: %1; }")
                      .arg(AppColors::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(56);
    bar->setStyleSheet(
        QStringLiteral("QFrame#appBar { background: %1; }").arg(AppColors::navy.name()));
    auto* barLayout = new QHBoxLayout(bar);
    // The back button brings 8 px of padding, so a margin of 8 puts the arrow 16 px from the edge,
    // the same place where the title starts when there is no arrow.
    barLayout->setContentsMargins(back == BackArrow::shown ? 8 : 16, 0, 16, 0);
    if (back == BackArrow::shown) {
        auto* backButton = new QToolButton(bar);
        backButton->setObjectName(QStringLiteral("backButton"));
        backButton->setIcon(AppStyle::icon(AppIcon::arrowBack, Qt::white, 24));
        backButton->setIconSize(QSize(24, 24));
        backButton->setAutoRaise(true);
        backButton->setCursor(Qt::PointingHandCursor);
        backButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 8px; }"));
        connect(backButton, &QToolButton::clicked, this, [] { ui::Navigator::root().maybeBack(); });
        barLayout->addWidget(backButton);
    }
    auto* titleLabel = AppStyle::label(title, MyFont::bold(Qt::white, 18), bar);
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    barLayout->addWidget(titleLabel);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") +
                          AppStyle::scrollBars());
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsBodyContent"));
    content->setStyleSheet(QStringLiteral("QWidget#settingsBodyContent { background: %1; }")
                               .arg(AppColors::background.name()));
    // The body keeps a comfortable reading width on wide windows.
    auto* centering = new QHBoxLayout(content);
    centering->setContentsMargins(16, 16, 16, 24);
    // The column has the only stretch factor and grows first, up to its maximum; what is left goes
    // to the two empty stretches. A body 1000 px wide has 968 px inside its margins: the column
    // gets 760 and each side 104.
    centering->addStretch(0);
    auto* column = new QWidget(content);
    column->setMaximumWidth(760);
    m_bodyLayout = new QVBoxLayout(column);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(16);
    // Pushes the widgets to the top when they do not fill the body. addToBody counts on this
    // stretch being the last item.
    m_bodyLayout->addStretch(1);
    centering->addWidget(column, 1);
    centering->addStretch(0);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

// Widgets appear in the order of the calls: with two present the count is 3, and the new one goes
// in at index 2, behind both.
void SettingsSectionScaffold::addToBody(QWidget* widget) {
    // Before the closing stretch.
    m_bodyLayout->insertWidget(m_bodyLayout->count() - 1, widget);
}

// Takes over the rows as children and draws a divider between neighbours, so three rows get two
// dividers. No entry may be null.
SettingsGroupedSection::SettingsGroupedSection(const QList<QWidget*>& rows, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsGroup"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#settingsGroup { background: white; border: 1px solid "
                                 "%1; border-radius: 12px; }")
                      .arg(AppColors::divider.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    bool first = true;
    for (QWidget* row : rows) {
        if (!first) {
            layout->addWidget(settingsDivider(this));
        }
        first = false;
        row->setParent(this);
        layout->addWidget(row);
    }
    // An empty group would otherwise leave its border and padding on the page as a thin strip. The
    // zero height holds even if the group is shown later.
    if (rows.isEmpty()) {
        hide();
        setFixedHeight(0);
    }
}

// The whole row is one button: icon, texts and chevron are child widgets that let the mouse
// through to it.
SettingsTapRow::SettingsTapRow(AppIcon icon, const QString& title, const QString& subtitle,
                               std::function<void()> onTap, std::optional<QColor> accent,
                               QWidget* parent)
    : QAbstractButton(parent)
    , m_accent(accent.value_or(AppColors::accent)) {
    setCursor(Qt::PointingHandCursor);
    // paintEvent does not draw this text, since the title label already shows it; it still gives
    // the button a name for assistive tools.
    setText(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(settingsRowLead(icon, m_accent, this), 0, Qt::AlignVCenter);
    layout->addWidget(settingsRowTexts(title, subtitle, this), 1);
    auto* chevron = new QLabel(this);
    chevron->setObjectName(QStringLiteral("rowChevron"));
    chevron->setPixmap(AppStyle::iconPixmap(AppIcon::chevronRight, AppColors::hint, 22));
    layout->addWidget(chevron, 0, Qt::AlignVCenter);
    // Must come after all children are added. It covers the row too, so the next line has to
    // switch the row back on, or no click would arrive.
    passClicksThrough(this);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Makes Qt repaint the row when the mouse enters or leaves, which the hover colour in
    // paintEvent needs.
    setAttribute(Qt::WA_Hover, true);
    // An empty callback is allowed; the click then does nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(onTap)] {
        if (action) {
            action();
        }
    });
}

// A plain button knows nothing of its child widgets, so the size has to come from the layout that
// holds them.
QSize SettingsTapRow::sizeHint() const {
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

// Paints just the backdrop for hover and press, with press taking precedence; the child labels
// draw themselves on top. At rest nothing is filled and the group's white shows.
void SettingsTapRow::paintEvent(QPaintEvent*) {
    if (!underMouse() && !isDown()) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), isDown() ? AppColors::chip : AppColors::background);
}

// Passes no accent, so the row falls back to the application's accent colour.
SettingsHubRow::SettingsHubRow(AppIcon icon, const QString& title, const QString& subtitle,
                               std::function<void()> onTap, QWidget* parent)
    : SettingsTapRow(icon, title, subtitle, std::move(onTap), std::nullopt, parent) {}

SettingsNavRow::SettingsNavRow(AppIcon icon, const QString& title, const QString& subtitle,
                               std::function<void()> onTap, std::optional<QColor> accent,
                               QWidget* parent)
    : SettingsTapRow(icon, title, subtitle, std::move(onTap), accent, parent) {}

// A click does not move the switch. It emits the opposite of the current value as a request, and
// the owner answers with setValue; until then, further clicks ask for the same value again.
SettingsSwitch::SettingsSwitch(bool value, QWidget* parent)
    : QAbstractButton(parent)
    , m_value(value) {
    setCursor(Qt::PointingHandCursor);
    // The button's own checked state stays unused, so m_value is the one place that holds the
    // position.
    setCheckable(false);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!m_value); });
}

// Emits no signal, so it can be called from a handler of toggleRequested without starting a loop.
void SettingsSwitch::setValue(bool value) {
    if (m_value != value) {
        m_value = value;
        update();
    }
}

QSize SettingsSwitch::sizeHint() const {
    return {48, 28};
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted 48 by 28 the track is 44 by 20, starting at 2, 4, with a radius of 10. The
    // knob is 24 px wide and overhangs the track by 2 px: it spans 0 to 24 when off and 24 to 48
    // when on, so it just stays inside the widget.
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    QColor trackColor = AppColors::accent;
    trackColor.setAlpha(110);
    painter.setBrush(m_value ? trackColor : QColor(0xBD, 0xBD, 0xBD));
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() + 4;
    const qreal x = m_value ? track.right() - knob + 2 : track.left() - 2;
    const QRectF knobRect(x, track.center().y() - knob / 2, knob, knob);
    painter.setBrush(m_value ? AppColors::accent : QColor(0xFA, 0xFA, 0xFA));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawEllipse(knobRect);
}

// Clicks count on the switch itself, not on the icon or texts. The callback gets the requested
// value, and the switch stays put until the owner calls setValue, so a refused change needs no
// undoing.
SettingsSwitchRow::SettingsSwitchRow(AppIcon icon, const QString& title, const QString& subtitle,
                                     bool value, std::function<void(bool)> onChange,
                                     QWidget* parent)
    : QWidget(parent)
    , m_switch(nullptr) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(settingsRowLead(icon, AppColors::accent, this), 0, Qt::AlignVCenter);
    layout->addWidget(settingsRowTexts(title, subtitle, this), 1);
    m_switch = new SettingsSwitch(value, this);
    m_switch->setObjectName(QStringLiteral("rowSwitch"));
    // QAbstractButton paints into whatever size it gets; fixing it keeps the layout from
    // distorting the track.
    m_switch->setFixedSize(m_switch->sizeHint());
    layout->addWidget(m_switch, 0, Qt::AlignVCenter);
    connect(m_switch, &SettingsSwitch::toggleRequested, this,
            [action = std::move(onChange)](bool newValue) {
                if (action) {
                    action(newValue);
                }
            });
}

void SettingsSwitchRow::setValue(bool value) {
    m_switch->setValue(value);
}

SettingsSaveButton::SettingsSaveButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_spinner(new ui::Spinner(this, Qt::white, 18)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(40);
    m_spinner->setObjectName(QStringLiteral("saveSpinner"));
    m_spinner->hide();
}

// Disabling the button keeps a second click from starting another save. The caller must pass false
// when the save ends, whether it worked or not, or the button stays locked.
void SettingsSaveButton::setSaving(bool saving) {
    m_saving = saving;
    setEnabled(!saving);
    m_spinner->setVisible(saving);
    if (saving) {
        const QSize size = m_spinner->sizeHint();
        // The spinner is in no layout, so it is centred by hand from the button's size at this
        // moment. A spinner of 18 by 18 in a button of 96 by 40 goes to 39, 11.
        m_spinner->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2,
                               size.width(), size.height());
    }
    update();
}

// Uses the same font as paintEvent, so the measured width fits the drawn label. A text of 80 px
// gives 120; one of 50 gives 90 and is raised to 96.
QSize SettingsSaveButton::sizeHint() const {
    const QFont font = MyFont::bold(Qt::white, 14).font();
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    return {std::max(textWidth + 40, 96), 40};
}

void SettingsSaveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? (isDown() ? AppColors::accent.darker(110) : AppColors::accent)
                                 : AppColors::accentDisabled);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    // The label is left out while saving because the spinner sits in its place.
    if (m_saving) {
        return;
    }
    painter.setPen(Qt::white);
    painter.setFont(MyFont::bold(Qt::white, 14).font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace velmora
