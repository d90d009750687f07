/*
 * Builds a sign-in form next to a painted brand panel and connects both to a LoginController that
 * outlives the page. Text flows from the fields into the controller on each change, so login() is
 * called without arguments; the controller's isLoading flows back and swaps the button for a
 * spinner. The constructor builds the widgets first, because the layout, busy binding, remembered
 * values, notice and fade that follow write to them. Remembered values, sign-in and password reset
 * run as detached coroutines, and those that use the page after a wait hold it in a QPointer and
 * test it again.
 */
#include "app/features/authentication/views/login_page.h"

#include "app/core/navigation/auth_navigation.h"
#include "app/core/services/device_session_settings.h"
#include "app/features/authentication/controllers/login_controller.h"
#include "app/features/authentication/services/login_remember_me_settings.h"
#include "app/styles/app_colors.h"
#include "app/styles/app_fonts.h"
#include "app/styles/app_style.h"
#include "app/styles/my_font.h"
#include "platform/auth/auth_service.h"
#include "platform/common/detached_task.h"
#include "platform/ui/app_lifecycle.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <QBoxLayout>
#include <QDate>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>

namespace velmora {

namespace {

const QColor kGrey(0x80, 0x89, 0x96);
// Used as the effect's first opacity, as the animation's start value and as the point where the
// slide's progress is 0. The three have to agree, or the form would jump when the animation
// starts.
constexpr double kFirstOpacity = 0.3;
const QColor kGradientStart = AppColors::navy;
const QColor kGradientEnd = AppColors::panelEnd;

// The navy brand area: a diagonal gradient with faint circles and the logo on a white card.
class BrandPanel : public QWidget {
public:
    BrandPanel(QWidget* parent, int logoHeight, int bottomRadius)
        : QWidget(parent)
        , m_bottomRadius(bottomRadius) {
        setObjectName(QStringLiteral("brandPanel"));
        // Paints every pixel of itself: nothing behind it needs to show first.
        setAttribute(Qt::WA_OpaquePaintEvent, bottomRadius == 0);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        m_card = new QLabel(this);
        m_card->setObjectName(QStringLiteral("logoCard"));
        m_card->setAlignment(Qt::AlignCenter);
        m_card->setStyleSheet(
            QStringLiteral("#logoCard { background: white; border-radius: 20px; padding: 18px; }"));
        // Needs m_card, so it comes after the label is created.
        setLogoHeight(logoHeight);
        layout->addWidget(m_card, 0, Qt::AlignCenter);
    }

    // The wide layout's panel (logo 230 px, square corners) or the narrow layout's banner (logo
    // 150 px, bottom corners rounded by 32).
    void configure(int logoHeight, int bottomRadius) {
        m_bottomRadius = bottomRadius;
        // Opaque painting may be promised only for square corners. With a radius, paintEvent()
        // leaves the areas outside the curves untouched, so Qt has to draw the page background
        // there first. The flag therefore changes together with the radius.
        setAttribute(Qt::WA_OpaquePaintEvent, bottomRadius == 0);
        setLogoHeight(logoHeight);
        update();
    }

    // Reads the image again on each call and scales from its full size, so switching between 230
    // and 150 px does not blur it step by step. A missing or unreadable file gives a null pixmap
    // and leads to the drawn sign below.
    void setLogoHeight(int height) {
        const QString path = QDir(bundledAssetsDir()).filePath(QStringLiteral("images/logo.png"));
        QPixmap logo(path);
        if (!logo.isNull()) {
            m_card->setPixmap(logo.scaledToHeight(height, Qt::SmoothTransformation));
            return;
        }
        // Without the logo image: a restaurant sign in the accent colour at 40 % of its height.
        const int size = static_cast<int>(height * 0.4);
        // Twice the pixels with a pixel ratio of 2: the drawing below stays in logical units and
        // is sharp on dense screens. For a height of 230, size is 92, the pixmap has 184 by 184
        // device pixels and the pen is about 7.7 wide.
        QPixmap fallback(size * 2, size * 2);
        fallback.setDevicePixelRatio(2);
        fallback.fill(Qt::transparent);
        QPainter f(&fallback);
        f.setRenderHint(QPainter::Antialiasing);
        f.setPen(QPen(AppColors::accent, size / 12.0));
        // Fork and knife, drawn so no font is needed.
        const double w = size, h = size;
        f.drawLine(QPointF(w * 0.32, h * 0.12), QPointF(w * 0.32, h * 0.88));
        f.drawLine(QPointF(w * 0.22, h * 0.12), QPointF(w * 0.22, h * 0.38));
        f.drawLine(QPointF(w * 0.42, h * 0.12), QPointF(w * 0.42, h * 0.38));
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
        // 180 degrees and spanning 180 gives the lower half of the ellipse, which joins the two
        // outer tines to the handle.
        f.drawArc(QRectF(w * 0.22, h * 0.24, w * 0.20, h * 0.22), 180 * 16, 180 * 16);
        QPainterPath blade;
        // No brush is set, so the knife is an outline: one line runs up the full length, and the
        // curve returns to it at 52 % of the height, leaving the part below as the handle.
        blade.moveTo(w * 0.68, h * 0.88);
        blade.lineTo(w * 0.68, h * 0.12);
        blade.cubicTo(w * 0.84, h * 0.2, w * 0.84, h * 0.46, w * 0.68, h * 0.52);
        f.drawPath(blade);
        // The painter has to release the pixmap before the label takes it.
        f.end();
        m_card->setPixmap(fallback);
        // Keeps the card near the size it has with a real logo: 184 px for a height of 230, 120 px
        // for 150.
        m_card->setMinimumSize(height * 0.8, height * 0.8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, kGradientStart);
        gradient.setColorAt(1, kGradientEnd);
        QPainterPath shape;
        if (m_bottomRadius > 0) {
            // QRectF::right() is x plus width, while QRect::right() is one less, so the conversion
            // makes the outline reach the real edge. Each bottom corner is a curve pulled towards
            // the true corner: on a 600 by 210 banner with radius 32, the right one runs from
            // (600, 178) to (568, 210).
            const QRectF r = rect();
            const double radius = m_bottomRadius;
            shape.moveTo(r.topLeft());
            shape.lineTo(r.topRight());
            shape.lineTo(r.right(), r.bottom() - radius);
            shape.quadTo(r.bottomRight(), QPointF(r.right() - radius, r.bottom()));
            shape.lineTo(r.left() + radius, r.bottom());
            shape.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - radius));
            shape.closeSubpath();
        } else {
            shape.addRect(rect());
        }
        p.fillPath(shape, gradient);
        // The circles reach beyond the panel's outline. Without the clip they would also tint the
        // rounded corners, where the page background should show.
        p.setClipPath(shape);
        p.setPen(Qt::NoPen);
        const double w = width(), h = height();
        const QColor faint(255, 255, 255, 14);
        p.setBrush(faint);
        // Centres follow the width and height, but radii follow the height alone, so the shapes
        // stay round at any width. In a 210 px high banner this one has a radius of 58.8 px.
        p.drawEllipse(QPointF(w * 0.9, h * 0.08), h * 0.28, h * 0.28);
        p.drawEllipse(QPointF(w * 0.05, h * 0.95), h * 0.32, h * 0.32);
        p.setBrush(QColor(255, 255, 255, 10));
        p.drawEllipse(QPointF(w * 0.15, h * 0.18), h * 0.1, h * 0.1);
        p.drawEllipse(QPointF(w * 0.82, h * 0.78), h * 0.14, h * 0.14);
    }

private:
    QLabel* m_card;
    int m_bottomRadius;
};

QLabel* label(const QString& text, const ui::TextStyle& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(style.styleSheet() + QStringLiteral("; background: transparent;"));
    return l;
}

// The placeholders are numbered by argument, not by position in the text: %1 is the font and text
// colour, %2 the focus border and %3 the normal border. Keep the argument order when changing the
// style.
QString fieldStyle() {
    return QStringLiteral("QLineEdit { background: white; border: 1px solid %3; "
                          "border-radius: 10px; padding: 10px 12px 10px 6px; %1 } "
                          "QLineEdit:focus { border: 1.5px solid %2; }")
        .arg(MyFont::regular(14, AppColors::navy).styleSheet(), AppColors::accent.name(),
             AppColors::border.name());
}

// A leading symbol inside a field.
void addLeadingIcon(QLineEdit* field, AppIcon icon) {
    // 20 px, 12 px from the edge; the text starts 10 px after it (the field pads 6 px and its
    // border takes 1).
    AppStyle::addLeadingIcon(field, AppStyle::iconPixmap(icon, kGrey, 20), 12, 12 + 20 + 10 - 7);
}

} // namespace

// The controller is borrowed from the registry and held by reference, so it must be obtainable
// before a page is made and must outlive it.
LoginPage::LoginPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(ui::Registry::find<LoginController>()) {
    setObjectName(QStringLiteral("LoginPage"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("#LoginPage { background: %1; }").arg(AppColors::background.name()));
    m_root = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    m_brand = new BrandPanel(this, 230, 0);

    auto* scroll = new QScrollArea(this);
    // Lets the holder grow with the viewport, so that its two stretches centre the form
    // vertically. When the window is lower than the form, the holder keeps its minimum height and
    // the area scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_formArea = scroll;
    auto* holder = new QWidget(scroll);
    holder->setObjectName(QStringLiteral("formHolder"));
    holder->setStyleSheet(
        QStringLiteral("#formHolder { background: %1; }").arg(AppColors::background.name()));
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(24, 24, 24, 24);
    m_formPanel = new QWidget(holder);
    m_formPanel->setMaximumWidth(400);
    buildForm(m_formPanel);
    holderLayout->addStretch();
    holderLayout->addWidget(m_formPanel, 0, Qt::AlignHCenter);
    holderLayout->addStretch();
    scroll->setWidget(holder);

    // This first call is also what puts the brand panel and the form area into the root layout.
    // The limit matches the one in resizeEvent(): 700 px is narrow, 701 px is wide.
    applyLayout(width() > 700 || width() == 0 ? true : false);

    // Calling back at once sets the button and spinner to the controller's present state, also
    // when a sign-in is already running as the page opens. It must follow buildForm(), which
    // creates both.
    m_controller.isLoading.bind(
        this, [this](bool busy) { renderBusy(busy); }, ui::Observable<bool>::Initial::callNow);

    loadRememberedCredentials();
    showPendingSessionMessage();
    startEntryAnimation();
}

LoginPage::~LoginPage() {
    // The animation is a child of the page and is deleted only in the base class destructor.
    // Stopping it here keeps its callbacks from running while the page is being taken apart.
    if (m_animation) {
        m_animation->stop();
    }
}

void LoginPage::buildForm(QWidget* panel) {
    auto* form = new QVBoxLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    form->addWidget(
        label(QStringLiteral("Welcome Back \U0001F44B"), MyFont::bold(AppColors::navy, 24), panel));
    form->addWidget(label(QStringLiteral("Sign in to your restaurant dashboard"),
                          MyFont::regular(13, kGrey), panel));
    form->addSpacing(22);

    m_sessionNotice = label(QString(), MyFont::semiBold(AppColors::error, 13), panel);
    m_sessionNotice->setObjectName(QStringLiteral("sessionNotice"));
    m_sessionNotice->setWordWrap(true);
    m_sessionNotice->setStyleSheet(
        m_sessionNotice->styleSheet() +
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 10px; "
                       "padding: 10px 12px; }")
            .arg(AppStyle::rgba(AppColors::error, 24), AppStyle::rgba(AppColors::error, 90)));
    m_sessionNotice->hide();
    form->addWidget(m_sessionNotice);
    form->addSpacing(4);

    form->addWidget(
        label(QStringLiteral("Email Address"), MyFont::semiBold(AppColors::navy, 13), panel));
    m_email = new QLineEdit(panel);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setPlaceholderText(QStringLiteral("you@restaurant.example"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->setStyleSheet(fieldStyle());
    m_email->setMinimumHeight(42);
    // The field starts with what the controller already holds. The connection is made afterwards,
    // so this first fill is not written back.
    m_email->setText(m_controller.emailController().text());
    addLeadingIcon(m_email, AppIcon::mail);
    // textChanged also fires for setText() and clear(), so remembered values reach the controller
    // just as typed ones do.
    connect(m_email, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_controller.emailController().setText(text); });
    // textEdited fires for the user's edits only. With textChanged, filling in the remembered
    // e-mail would hide the sign-out notice before anyone had read it.
    connect(m_email, &QLineEdit::textEdited, this, &LoginPage::dismissSessionNotice);
    form->addWidget(m_email);
    form->addSpacing(12);

    form->addWidget(
        label(QStringLiteral("Password"), MyFont::semiBold(AppColors::navy, 13), panel));
    m_password = new QLineEdit(panel);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setPlaceholderText(
        QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(fieldStyle());
    m_password->setMinimumHeight(42);
    m_password->setText(m_controller.passwordController().text());
    addLeadingIcon(m_password, AppIcon::lock);
    connect(m_password, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_controller.passwordController().setText(text); });
    connect(m_password, &QLineEdit::textEdited, this, &LoginPage::dismissSessionNotice);
    m_eye = new QToolButton(m_password);
    m_eye->setObjectName(QStringLiteral("passwordToggle"));
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
    m_eye->setIconSize(QSize(20, 20));
    connect(m_eye, &QToolButton::clicked, this, &LoginPage::togglePasswordHidden);
    // A layout inside the line edit keeps the eye button 8 px from the right edge whatever the
    // field's width.
    auto* eyeLayout = new QHBoxLayout(m_password);
    eyeLayout->setContentsMargins(0, 0, 8, 0);
    eyeLayout->addStretch();
    eyeLayout->addWidget(m_eye);
    form->addWidget(m_password);
    form->addSpacing(10);

    auto* row = new QHBoxLayout();
    m_rememberBox = new QToolButton(panel);
    m_rememberBox->setObjectName(QStringLiteral("rememberMe"));
    m_rememberBox->setCursor(Qt::PointingHandCursor);
    m_rememberBox->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_rememberBox, &QToolButton::clicked, this, [this] { setRememberMe(!m_rememberMe); });
    row->addWidget(m_rememberBox);
    row->addStretch();
    m_forgot = new QToolButton(panel);
    m_forgot->setObjectName(QStringLiteral("forgotPassword"));
    m_forgot->setText(QStringLiteral("Forgot Password?"));
    m_forgot->setCursor(Qt::PointingHandCursor);
    m_forgot->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; %1 }")
            .arg(MyFont::semiBold(AppColors::accent, 13).styleSheet()));
    connect(m_forgot, &QToolButton::clicked, this, &LoginPage::forgotPassword);
    row->addWidget(m_forgot);
    form->addLayout(row);
    form->addSpacing(16);

    m_signIn = new QPushButton(AppStyle::icon(AppIcon::login, Qt::white, 20),
                               QStringLiteral("Sign In"), panel);
    m_signIn->setIconSize(QSize(20, 20));
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setCursor(Qt::PointingHandCursor);
    m_signIn->setMinimumHeight(48);
    m_signIn->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 12px; %2 } QPushButton:hover { background: "
                       "%3; }")
            .arg(AppColors::accent.name(), MyFont::bold(Qt::white, 16).styleSheet(),
                 AppColors::accent.darker(108).name()));
    connect(m_signIn, &QPushButton::clicked, this, &LoginPage::signIn);
    form->addWidget(m_signIn);
    // Sits directly below the button and takes its place while busy, see renderBusy().
    m_spinner = new ui::Spinner(panel, AppColors::accent, 32);
    m_spinner->hide();
    form->addWidget(m_spinner, 0, Qt::AlignHCenter);
    form->addSpacing(18);

    auto* note =
        label(QStringLiteral(
                  "Restaurant staff and admins are created by Super Admin or Restaurant Admin."),
              MyFont::regular(12, kGrey), panel);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    form->addWidget(note);
    form->addSpacing(10);
    auto* footer = label(QStringLiteral("Velmora \u00A9 %1").arg(QDate::currentDate().year()),
                         MyFont::regular(11, kGrey), panel);
    footer->setAlignment(Qt::AlignCenter);
    form->addWidget(footer);

    // Draws the empty box now, so the row is complete before the stored choice has been loaded.
    setRememberMe(false);
    // Set to shown and then toggled, so the page starts hidden and the echo mode, icon and tooltip
    // are all set by the one method that keeps them in step.
    m_passwordHidden = false;
    togglePasswordHidden();
}

void LoginPage::applyLayout(bool wide) {
    // resizeEvent() calls this for each size change, so the work is done only when the layout kind
    // really changes. The extra flag lets the first call through, although m_wide already starts
    // as true.
    if (m_layoutApplied && wide == m_wide) {
        return;
    }
    const bool first = !m_layoutApplied;
    m_layoutApplied = true;
    m_wide = wide;
    // The panel is made once and only reconfigured: a widget made anew inside a resize of a
    // window that is not yet on the screen is never painted on some X servers.
    auto* brand = static_cast<BrandPanel*>(m_brand);
    // The widgets are added once, brand first. The stretch calls below rely on that order: index 0
    // is the brand, index 1 the form.
    if (first) {
        m_root->addWidget(m_brand);
        m_root->addWidget(m_formArea);
    }
    if (wide) {
        m_root->setDirection(QBoxLayout::LeftToRight);
        brand->configure(230, 0);
        // setFixedHeight() in the narrow branch sets both the minimum and the maximum. Both are
        // released here, or the side panel would stay 210 px high after the window is widened.
        brand->setMinimumHeight(0);
        brand->setMaximumHeight(QWIDGETSIZE_MAX);
        // Five parts to six give the brand 5/11 of the width, about 620 px of 1366. In the narrow
        // layout the weights 0 and 1 leave the form all the height below the banner.
        m_root->setStretch(0, 5);
        m_root->setStretch(1, 6);
    } else {
        m_root->setDirection(QBoxLayout::TopToBottom);
        brand->configure(150, 32);
        brand->setFixedHeight(210);
        m_root->setStretch(0, 0);
        m_root->setStretch(1, 1);
    }
    update();
}

void LoginPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout(event->size().width() > 700);
}

// Changes the state and redraws the box, but stores nothing: the choice is saved only after a
// successful sign-in. Clicks and the loaded settings both come through here, so the picture and
// m_rememberMe agree.
void LoginPage::setRememberMe(bool on) {
    m_rememberMe = on;
    // A 20 px box: filled orange with a white check when on, empty with a grey border when off.
    QPixmap box(40, 40);
    // 40 device pixels at a ratio of 2 make a 20 px box. The rectangle starts at 1 and is 18 wide,
    // which leaves room for the 1.5 px border on each side.
    box.setDevicePixelRatio(2);
    box.fill(Qt::transparent);
    QPainter p(&box);
    p.setRenderHint(QPainter::Antialiasing);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::accent);
        p.drawRoundedRect(QRectF(1, 1, 18, 18), 5, 5);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5.5, 10), QPointF(8.5, 13), QPointF(14.5, 7)}));
    } else {
        p.setPen(QPen(AppColors::hint, 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(1, 1, 18, 18), 5, 5);
    }
    p.end();
    m_rememberBox->setIcon(QIcon(box));
    m_rememberBox->setIconSize(QSize(20, 20));
    m_rememberBox->setText(QStringLiteral("Remember me"));
    m_rememberBox->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; %1 }")
            .arg(MyFont::regular(13, AppColors::navy).styleSheet()));
}

void LoginPage::togglePasswordHidden() {
    m_passwordHidden = !m_passwordHidden;
    m_password->setEchoMode(m_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
    // A crossed-out eye while hidden, a plain eye while shown.
    m_eye->setIcon(
        AppStyle::icon(m_passwordHidden ? AppIcon::visibilityOff : AppIcon::visibility, kGrey, 20));
    m_eye->setToolTip(m_passwordHidden ? QStringLiteral("Show password")
                                       : QStringLiteral("Hide password"));
}

void LoginPage::renderBusy(bool busy) {
    // The two are opposites, so exactly one of them is shown, and a running sign-in offers no
    // button to click.
    m_signIn->setVisible(!busy);
    m_spinner->setVisible(busy);
}

void LoginPage::loadRememberedCredentials() {
    QPointer<LoginPage> self(this);
    // The lambda captures nothing and takes the page as a parameter. Parameters are kept in the
    // coroutine's frame across the wait, whereas captures would go with the temporary lambda
    // object.
    runDetached(
        [](QPointer<LoginPage> page) -> QCoro::Task<void> {
            const LoginRememberedCredentials remembered = co_await LoginRememberMeSettings::load();
            // The page may have been closed while the settings were loading.
            if (!page) {
                co_return;
            }
            page->setRememberMe(remembered.rememberMe);
            if (remembered.rememberMe) {
                // Only the e-mail is filled in; the password field is left alone. A missing e-mail
                // gives an empty field.
                page->m_email->setText(remembered.email.value_or(QString()));
            } else {
                // With remember-me off, both fields are emptied, and through textChanged the
                // controller's copies too, so text from an earlier page does not come back.
                page->m_email->clear();
                page->m_password->clear();
            }
        }(self),
        QStringLiteral("LoginPage"));
}

void LoginPage::showPendingSessionMessage() {
    const auto message = DeviceSessionSettings::takePendingLoginMessage();
    // Without a message, or with an empty one, the notice stays hidden as buildForm() left it.
    if (!message || message->isEmpty()) {
        return;
    }
    m_sessionNotice->setText(*message);
    m_sessionNotice->show();
}

void LoginPage::dismissSessionNotice() {
    m_sessionNotice->hide();
}

void LoginPage::showEvent(QShowEvent* event) {
    // Stopped at time 0 means not yet started. After a full run the time is 800 ms, so hiding and
    // showing the page again does not replay the entry.
    QWidget::showEvent(event);
    // The entry runs from the first frame on the screen, not from the page's creation.
    if (m_animation && m_animation->state() == QAbstractAnimation::Stopped &&
        m_animation->currentTime() == 0) {
        m_animation->start();
    }
}

void LoginPage::startEntryAnimation() {
    // The fade starts from a faint form (kFirstOpacity), so that its first frame is not an
    // empty page.
    m_opacity = new QGraphicsOpacityEffect(m_formPanel);
    m_opacity->setOpacity(kFirstOpacity);
    m_formPanel->setGraphicsEffect(m_opacity);
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(kFirstOpacity);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(800);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Drives the fade and the slide from one value. At 0.3 the progress is 0 and the top margin is
    // the full 12 %; at 0.65 it is one half, so a 500 px high panel is moved down by about 30 px;
    // at 1.0 the margin is 0.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        if (m_opacity) {
            m_opacity->setOpacity(t);
        }
        // Slides up from 12 % of the panel's height.
        const double progress = (t - kFirstOpacity) / (1.0 - kFirstOpacity);
        const int offset = static_cast<int>((1.0 - progress) * 0.12 * m_formPanel->height());
        m_formPanel->setContentsMargins(0, offset, 0, 0);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_formPanel->setGraphicsEffect(nullptr); // the effect is deleted with it
        // Cleared because the object is gone; the value callback tests this pointer before using
        // it.
        m_opacity = nullptr;
        m_formPanel->setContentsMargins(0, 0, 0, 0);
    });
    // From the constructor the page is not visible yet and showEvent() starts the animation; this
    // covers a page that is already on the screen.
    if (isVisible()) {
        m_animation->start();
    }
}

void LoginPage::signIn() {
    // Signals and direct calls can arrive during a running attempt, so the state is tested here as
    // well as by hiding the button.
    if (m_controller.isLoading.value()) {
        return;
    }
    dismissSessionNotice();
    QPointer<LoginPage> self(this);
    // The controller is passed separately from the page, because login() has to finish even if the
    // page is destroyed meanwhile.
    runDetached(
        [](QPointer<LoginPage> page, LoginController* controller) -> QCoro::Task<void> {
            // An empty result means success; otherwise it holds the text to show.
            const std::optional<QString> failure = co_await controller->login();
            if (!failure) {
                // Remember-me is saved only on success, so a mistyped e-mail is not stored. If the
                // page is gone there is nothing to read, and the app is opened all the same.
                if (page) {
                    co_await LoginRememberMeSettings::save(page->m_email->text(),
                                                           page->m_rememberMe);
                }
                AuthNavigation::openAuthenticatedApp();
            } else {
                ui::MessageBar::showText(*failure);
            }
            // Tested again, since the page can disappear during the save or when the app opens.
            // The signal comes last, after either outcome has been handled.
            if (page) {
                emit page->signInFinished();
            }
        }(self, &m_controller),
        QStringLiteral("LoginPage"));
}

void LoginPage::forgotPassword() {
    const QString email = m_email->text().trimmed();
    // The address is copied into the coroutine, so the request depends neither on the page nor on
    // later edits of the field.
    runDetached(
        [](QString address) -> QCoro::Task<void> {
            if (!address.isEmpty() && auth::Auth::hasInstance()) {
                try {
                    co_await auth::Auth::instance().sendPasswordResetEmail(address);
                } catch (...) {
                    // The outcome is never told: the same message shows either way.
                }
            }
        }(email),
        QStringLiteral("LoginPage"));
    // Shown at once, without waiting for the request, and also for an empty field or when no auth
    // instance exists. The text therefore tells nothing about whether an account exists.
    ui::MessageBar::showText(QStringLiteral("Reset email sent (if exists)."));
}

} // namespace velmora
