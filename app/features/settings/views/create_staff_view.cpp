/*
 * Builds the form for a new staff login and sends it to the staff controller. The constructor lays
 * out the fields, the eye button and the submit button, whose saving state follows the
 * controller's isBusy. A click, or Return in the password field, leads to submit(), which copies
 * the texts, waits for the controller in a detached coroutine and reports the outcome in a message
 * bar. The fields are cleared only on success, so a failed attempt can be corrected and sent
 * again.
 */
#include "app/features/settings/views/create_staff_view.h"

#include "app/features/settings/controllers/staff_controller.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "CreateStaffView";

// Adds a caption and an input below it to the layout and returns the input. Both belong to the
// parent widget; the caller only keeps a pointer.
QLineEdit* labelledField(QVBoxLayout* layout, QWidget* parent, const QString& label,
                         const QString& objectName) {
    layout->addWidget(AppStyle::label(label, MyFont::semiBold(AppColors::navy, 13), parent));
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setStyleSheet(settingsFieldStyle());
    field->setMinimumHeight(40);
    layout->addWidget(field);
    return field;
}

} // namespace

CreateStaffView::CreateStaffView(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("Create Staff"), BackArrow::shown, parent)
    , m_controller(ui::Registry::find<StaffController>()) {
    setObjectName(QStringLiteral("createStaffView"));
    auto* form = new QWidget(this);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* note = AppStyle::label(
        QStringLiteral("Staff can log in to manage orders, tables, and kitchen. Only Restaurant "
                       "Admin can create staff accounts."),
        MyFont::regular(13, AppColors::muted), form);
    note->setObjectName(QStringLiteral("createStaffNote"));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addSpacing(8);
    m_name =
        labelledField(layout, form, QStringLiteral("Staff Name *"), QStringLiteral("nameField"));
    m_email = labelledField(layout, form, QStringLiteral("Email *"), QStringLiteral("emailField"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_password =
        labelledField(layout, form, QStringLiteral("Password *"), QStringLiteral("passwordField"));
    // The button is a child of the line edit and sits in a layout inside it, with a stretch
    // pushing it to the right edge.
    m_eye = new QToolButton(m_password);
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setAutoRaise(true);
    m_eye->setIconSize(QSize(20, 20));
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    auto* eyeLayout = new QHBoxLayout(m_password);
    eyeLayout->setContentsMargins(0, 0, 8, 0);
    eyeLayout->addStretch();
    eyeLayout->addWidget(m_eye);
    // Keeps typed text from running under the eye: 20 px of icon plus the 8 px right margin of its
    // layout make 28.
    m_password->setTextMargins(0, 0, 28, 0);
    connect(m_eye, &QToolButton::clicked, this, [this] { setObscured(!m_obscurePassword); });
    // Must follow the creation of both m_password and m_eye, as it sets the echo mode of one and
    // the icon and tooltip of the other.
    setObscured(true);
    layout->addSpacing(12);
    m_submit = new SettingsSaveButton(QStringLiteral("Create Staff Account"), form);
    m_submit->setObjectName(QStringLiteral("createStaffButton"));
    connect(m_submit, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
    // Called at once as well as on changes, so a page opened while the controller is already busy
    // starts with its button in the saving state.
    m_controller.isBusy.bind(
        this, [button = m_submit](bool busy) { button->setSaving(busy); },
        ui::Observable<bool>::Initial::callNow);
    layout->addWidget(m_submit);
    addToBody(new SettingsGroupedSection({form}, this));
}

ui::RouteSpec CreateStaffView::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new CreateStaffView; }};
}

// The one place that changes the flag, the echo mode, the icon and the tooltip, which keeps them
// in step. With true the text is masked and the tooltip offers "Show password"; the next click
// passes false and reverses all of it.
void CreateStaffView::setObscured(bool obscured) {
    m_obscurePassword = obscured;
    m_password->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // The open eye while the text is hidden, the crossed eye while it is shown.
    m_eye->setIcon(AppStyle::icon(obscured ? AppIcon::visibility : AppIcon::visibilityOff,
                                  AppColors::muted, 20));
    m_eye->setToolTip(obscured ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
}

void CreateStaffView::submit() {
    // Return in the password field gets here without passing through the button, so the button's
    // state alone would not stop a second request.
    if (m_controller.isBusy.value()) {
        return;
    }
    runDetached(
        [](CreateStaffView* view, LifetimeGuard::Watch alive, StaffController& controller,
           QString email, QString name, QString password) -> QCoro::Task<void> {
            // The order is e-mail, name, password, unlike the form, which has the name first. All
            // three are QString, so a swap would compile unnoticed. The inputs are not checked
            // here; a failure comes back as text to show.
            auto create = controller.createStaff(email, name, password);
            const auto failure = co_await std::move(create);
            // The view pointer may dangle after the wait. If the page is gone, nothing is shown,
            // whether the account was created or not.
            if (!alive) {
                co_return;
            }
            if (failure) {
                ui::MessageBar::showText(*failure);
                co_return;
            }
            ui::MessageBar::showText(QString::fromLatin1(kCreated));
            view->m_name->clear();
            view->m_email->clear();
            view->m_password->clear();
        }(this, m_lifetime.watch(), m_controller, m_email->text(), m_name->text(),
                                                          m_password->text()),
        QString::fromLatin1(kTag), QStringLiteral("Creating a staff account"));
}

} // namespace velmora
