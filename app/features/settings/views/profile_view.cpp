/*
 * Shows the signed-in user's details and, for admins, a form to change the password. A stack holds
 * a spinner page and a content page; render() picks between them from the controller's state and
 * builds the content anew each time loading is over. The password fields and the update button
 * therefore last only until the next render(), and their pointers are null when no form exists.
 * changePassword() sends the three texts to the controller in a detached coroutine and has to
 * allow for a render() that happens during the wait.
 */
#include "app/features/settings/views/profile_view.h"

#include "app/features/settings/controllers/profile_controller.h"
#include "app/styles/app_colors.h"
#include "app/styles/my_font.h"
#include "platform/common/detached_task.h"
#include "platform/ui/busy_overlay.h"
#include "platform/ui/service_registry.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr auto kTag = "ProfileView";

// The border rule is tied to the object name, so it frames the card and not the widgets placed
// inside it. Several cards share the name, and each carries its own copy of the rule.
QWidget* card(QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("profileCard"));
    widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setStyleSheet(QStringLiteral("QWidget#profileCard { background: white; border: 1px "
                                         "solid %1; border-radius: 12px; }")
                              .arg(AppColors::divider.name()));
    return widget;
}

// Puts a muted caption above its value, which can be selected with the mouse for copying. The
// object name goes to the value label, not to the line.
QWidget* detailLine(const QString& label, const QString& value, const QString& objectName,
                    QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = new QVBoxLayout(line);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    layout->addWidget(AppStyle::label(label, MyFont::regular(12, AppColors::muted), line));
    auto* text = AppStyle::label(value, MyFont::semiBold(AppColors::navy, 15), line);
    text->setObjectName(objectName);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    return line;
}

} // namespace

ProfileView::ProfileView(QWidget* parent)
    : SettingsSectionScaffold(QStringLiteral("My Profile"), BackArrow::shown, parent)
    , m_controller(ui::Registry::find<ProfileController>())
    , m_stack(new QStackedWidget(this)) {
    auto* spinnerPage = new QWidget(m_stack);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new ui::Spinner(spinnerPage);
    spinner->setObjectName(QStringLiteral("profileSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // Has to be the first page added, since render() selects the spinner by index 0.
    m_stack->addWidget(spinnerPage);
    addToBody(m_stack);
    // Both bindings ignore the delivered value and let render() read the controller afresh, so the
    // order in which loading and profile change does not matter. The direct call below draws the
    // first state.
    m_controller.isLoading.bind(this, [this](bool) { render(); });
    m_controller.profile.bind(this, [this](const auto&) { render(); });
    render();
}

ui::RouteSpec ProfileView::route() {
    return ui::RouteSpec{QString::fromLatin1(kRouteName), [] { return new ProfileView; }};
}

// While loading, only the visible page changes: the old content stays in the stack with its fields
// intact. Otherwise the old content is replaced by a new one, which also discards passwords typed
// but not yet sent. The stack thus holds the spinner and at most one content page.
void ProfileView::render() {
    if (m_controller.isLoading.value()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (m_content) {
        // removeWidget() takes the page out of the stack but does not delete it. Deletion is left
        // to the event loop, because render() may be running inside a signal from one of the
        // page's own widgets.
        m_stack->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
        // Cleared because the old fields are about to be deleted and the staff variant below
        // creates none; changePassword() relies on null meaning that there is no form.
        m_current = m_new = m_confirm = nullptr;
        m_updateButton = nullptr;
    }
    m_content = new QWidget(m_stack);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    const QString name = m_controller.displayName();
    const bool admin = m_controller.isAdmin();
    const auto& profile = m_controller.profile.value();
    // The role is only the badge's text, with "Staff" standing in when there is no profile. The
    // badge colour and the password form depend on isAdmin() instead.
    const QString role = profile ? profile->role : QStringLiteral("Staff");

    // The profile card: avatar, name and role badge.
    auto* top = card(m_content);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(16, 16, 16, 16);
    topLayout->setSpacing(14);
    // The avatar shows the first letter in upper case, so "asha" gives "A"; an empty name gives
    // "U".
    const QString letter = name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper();
    auto* avatar = AppStyle::label(letter, MyFont::bold(Qt::white, 22), top);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    avatar->setFixedSize(56, 56);
    avatar->setAlignment(Qt::AlignCenter);
    // Appended to the existing sheet, because setStyleSheet() replaces the whole text and would
    // drop any styling the label already carries. The 28 px radius is half of the 56 px side,
    // which makes a circle.
    avatar->setStyleSheet(avatar->styleSheet() +
                          QStringLiteral("QLabel#profileAvatar { background: %1; border-radius: "
                                         "28px; }")
                              .arg(AppColors::navy.name()));
    topLayout->addWidget(avatar);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(6);
    auto* nameLabel = AppStyle::label(name, MyFont::bold(AppColors::navy, 18), top);
    nameLabel->setObjectName(QStringLiteral("profileName"));
    nameColumn->addWidget(nameLabel);
    // One colour serves twice: in full for the text and through rgba() for the badge's background.
    const QColor badgeColor = admin ? QColor(0x0D, 0x47, 0xA1) : QColor(0xEF, 0x6C, 0x00);
    auto* badge = AppStyle::label(role, MyFont::semiBold(badgeColor, 12), top);
    badge->setObjectName(QStringLiteral("roleBadge"));
    badge->setStyleSheet(badge->styleSheet() +
                         QStringLiteral("QLabel#roleBadge { background: %1; border-radius: 10px; "
                                        "padding: 3px 10px; }")
                             .arg(AppStyle::rgba(badgeColor, 30)));
    nameColumn->addWidget(badge, 0, Qt::AlignLeft);
    topLayout->addLayout(nameColumn, 1);
    layout->addWidget(top);

    // The details card.
    auto* details = card(m_content);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(16, 12, 16, 12);
    detailsLayout->addWidget(
        detailLine(QStringLiteral("Name"), name, QStringLiteral("detailName"), details));
    detailsLayout->addWidget(detailLine(QStringLiteral("Email"), m_controller.displayEmail(),
                                        QStringLiteral("detailEmail"), details));
    layout->addWidget(details);

    // The three password fields are created together or not at all, so testing one of them is
    // enough elsewhere.
    if (admin) {
        layout->addWidget(AppStyle::label(QStringLiteral("Change password"),
                                          MyFont::bold(AppColors::navy, 16), m_content));
        auto* form = card(m_content);
        auto* formLayout = new QVBoxLayout(form);
        formLayout->setContentsMargins(16, 14, 16, 16);
        formLayout->setSpacing(6);
        m_current = passwordField(QStringLiteral("currentPasswordField"),
                                  QStringLiteral("Current password"), form, formLayout);
        m_new = passwordField(QStringLiteral("newPasswordField"), QStringLiteral("New password"),
                              form, formLayout);
        m_confirm = passwordField(QStringLiteral("confirmPasswordField"),
                                  QStringLiteral("Confirm new password"), form, formLayout);
        formLayout->addSpacing(8);
        m_updateButton = new SettingsSaveButton(QStringLiteral("Update password"), form);
        m_updateButton->setObjectName(QStringLiteral("updatePasswordButton"));
        connect(m_updateButton, &QAbstractButton::clicked, this, [this] { changePassword(); });
        // Bound to the button rather than to the page, because the lambda holds the button's
        // pointer and render() replaces the button while the page lives on. The immediate call
        // gives a button built during a running save the right state from the start.
        m_controller.isSaving.bind(
            m_updateButton, [button = m_updateButton](bool saving) { button->setSaving(saving); },
            ui::Observable<bool>::Initial::callNow);
        formLayout->addWidget(m_updateButton);
        layout->addWidget(form);
    } else {
        auto* hint = AppStyle::label(QString::fromLatin1(kStaffHint),
                                     MyFont::regular(14, AppColors::muted), m_content);
        hint->setObjectName(QStringLiteral("staffPasswordHint"));
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }
    m_stack->addWidget(m_content);
    // Needed after a load too, when the spinner is still the current page.
    m_stack->setCurrentWidget(m_content);
}

// Adds a caption and a masked input to the layout and returns the input, which its parent owns.
// Each field gets its own eye, so showing one password leaves the other two masked.
QLineEdit* ProfileView::passwordField(const QString& objectName, const QString& label,
                                      QWidget* parent, QVBoxLayout* layout) {
    layout->addWidget(AppStyle::label(label, MyFont::semiBold(AppColors::navy, 12), parent));
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(settingsFieldStyle());
    auto* eye = field->addAction(AppStyle::icon(AppIcon::visibility, AppColors::muted, 20),
                                 QLineEdit::TrailingPosition);
    eye->setObjectName(objectName + QStringLiteral("Eye"));
    // The echo mode is itself the state, so no separate flag is kept. "hidden" is the mode before
    // the click: a masked field becomes readable and gets the crossed eye, a readable one is
    // masked and gets the open eye. The field is the connection's context, so the connection ends
    // with it.
    connect(eye, &QAction::triggered, field, [field, eye] {
        const bool hidden = field->echoMode() == QLineEdit::Password;
        field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        eye->setIcon(AppStyle::icon(hidden ? AppIcon::visibilityOff : AppIcon::visibility,
                                    AppColors::muted, 20));
    });
    layout->addWidget(field);
    layout->addSpacing(4);
    return field;
}

// Does nothing while a save is running or when no form exists. The texts are copied into the
// coroutine's parameters before the first wait, so later edits or a rebuilt form do not affect the
// request.
void ProfileView::changePassword() {
    if (m_controller.isSaving.value() || !m_current) {
        return;
    }
    auto watch = m_lifetime.watch();
    runDetached(
        [](ProfileView* view, LifetimeGuard::Watch alive, ProfileController& controller,
           QString current, QString fresh, QString confirmation) -> QCoro::Task<void> {
            // The new password and its repetition are both passed on; they are not compared here.
            // A result with a value is the failure text, an empty one means success.
            auto change = controller.changePassword(current, fresh, confirmation);
            const auto failure = co_await std::move(change);
            if (!alive) {
                co_return;
            }
            if (failure) {
                showSettingsMessage(*failure, SettingsMessageTone::failure);
                co_return;
            }
            // render() may have run during the wait, so the members are read again through the
            // view: they are null if the form is gone, or point to the new fields if it was
            // rebuilt. After a failure the fields are left as they are.
            if (view->m_current) {
                view->m_current->clear();
                view->m_new->clear();
                view->m_confirm->clear();
            }
            showSettingsMessage(QString::fromLatin1(kOtherSessionsEnded),
                                SettingsMessageTone::success, QString::fromLatin1(kUpdated));
        }(this, watch, m_controller, m_current->text(), m_new->text(), m_confirm->text()),
        QString::fromLatin1(kTag), QStringLiteral("Changing the password"));
}

} // namespace velmora
