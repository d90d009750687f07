/*
 * Shows a modal dialog that takes a new password twice and hands it, together with a reset code,
 * to a PasswordResetController. The button, the Return key and submit() all lead to save(), which
 * reads both fields and waits for the controller in a coroutine. A failure leaves the form open
 * for another try; success sets m_done, which blocks further saves, turns the form into a
 * confirmation and changes the dialog's result from rejected to accepted.
 */
#include "app/features/authentication/views/set_new_password_page.h"

#include "app/features/authentication/controllers/password_reset_controller.h"
#include "app/features/authentication/repositories/auth_repository.h"
#include "app/styles/app_colors.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString fieldStyle() {
    return QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: "
                          "10px; padding: 10px 12px; font-size: 15px; color: %2; }"
                          "QLineEdit:focus { border: 2px solid %3; }")
        .arg(AppColors::border.name(), AppColors::bodyText.name(), AppColors::accent.name());
}

} // namespace

// The controller is shared, not owned by the dialog alone: a running save holds a second
// reference, so closing the dialog does not destroy it in the middle of a request. The code is
// moved into it and not kept here.
SetNewPasswordPage::SetNewPasswordPage(QString code, QWidget* parent)
    : QDialog(parent)
    , m_controller(std::make_shared<PasswordResetController>(ui::Registry::find<AuthRepository>(),
                                                             std::move(code))) {
    setObjectName(QStringLiteral("SetNewPasswordPage"));
    setWindowTitle(QStringLiteral("Set a new password"));
    setModal(true);
    setMinimumWidth(380);
    setStyleSheet(QStringLiteral("#SetNewPasswordPage { background: %1; }")
                      .arg(AppColors::background.name()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 24);
    layout->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Set a new password"), this);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: %1;")
                             .arg(AppColors::navy.name()));
    auto* hint = new QLabel(QStringLiteral("Choose a new password for your account. It must be "
                                           "at least 6 characters long."),
                            this);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(AppColors::muted.name()));

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("newPasswordField"));
    m_password->setPlaceholderText(QStringLiteral("New password"));
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QStringLiteral("confirmPasswordField"));
    m_confirm->setPlaceholderText(QStringLiteral("Confirm new password"));
    // Both fields get the same masking, style and Return handling, so neither can drift from the
    // other.
    for (QLineEdit* field : {m_password, m_confirm}) {
        field->setEchoMode(QLineEdit::Password);
        field->setStyleSheet(fieldStyle());
        connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
    }

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("resetMessage"));
    m_message->setWordWrap(true);
    m_message->hide();

    m_save = new QPushButton(QStringLiteral("Save password"), this);
    m_save->setObjectName(QStringLiteral("savePasswordButton"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(46);
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                       "10px; font-size: 16px; font-weight: 700; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(AppColors::accent.name(), AppColors::accentDisabled.name()));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    m_close = new QPushButton(QStringLiteral("Cancel"), this);
    m_close->setObjectName(QStringLiteral("closeResetButton"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFlat(true);
    m_close->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 14px; border: "
                                          "none; padding: 6px; }")
                               .arg(AppColors::navy.name()));
    // The same button cancels before success and confirms after it. The caller can tell from the
    // dialog's result whether the password was changed.
    connect(m_close, &QPushButton::clicked, this, [this] { m_done ? accept() : reject(); });

    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addWidget(m_password);
    layout->addWidget(m_confirm);
    layout->addWidget(m_message);
    layout->addSpacing(4);
    layout->addWidget(m_save);
    layout->addWidget(m_close, 0, Qt::AlignHCenter);

    // Bound last, because the immediate first call already writes to m_save.
    m_controller->isLoading.bind(
        this, [this](bool busy) { renderBusy(busy); }, ui::Observable<bool>::Initial::callNow);
}

SetNewPasswordPage::~SetNewPasswordPage() = default;

// isHidden() tells whether the label itself was hidden, whatever the state of the dialog.
// isVisible() would be false in a dialog not yet on the screen, and a message already set would be
// lost.
QString SetNewPasswordPage::messageText() const {
    return m_message->isHidden() ? QString() : m_message->text();
}

// Goes through the fields, so a call from code takes the same path as typed input. setText() does
// not emit returnPressed, so save() runs once.
void SetNewPasswordPage::submit(const QString& password, const QString& confirm) {
    m_password->setText(password);
    m_confirm->setText(confirm);
    save();
}

void SetNewPasswordPage::save() {
    if (m_done) {
        return;
    }
    QPointer<SetNewPasswordPage> self(this);
    // Everything needed across the wait is a parameter and lives in the coroutine's frame. The
    // passwords are copies from this moment, so later edits do not affect the request. The
    // returned task is dropped; a QCoro task starts at once and carries on without it.
    [](QPointer<SetNewPasswordPage> page, std::shared_ptr<PasswordResetController> controller,
       QString password, QString confirm) -> QCoro::Task<void> {
        const std::optional<QString> failure =
            co_await controller->submit(std::move(password), std::move(confirm));
        // If the dialog was closed during the wait, the outcome is dropped and no message appears.
        if (!page) {
            co_return;
        }
        // m_done stays false and the fields keep their text, so the user can correct it and save
        // again.
        if (failure) {
            page->showMessage(*failure, false);
            co_return;
        }
        // Set first, so from here on save() returns early and the close button accepts. The fields
        // are emptied before they are hidden, so the password does not stay in widgets nobody
        // sees.
        page->m_done = true;
        page->m_password->clear();
        page->m_confirm->clear();
        page->m_password->hide();
        page->m_confirm->hide();
        page->m_save->hide();
        page->m_close->setText(QStringLiteral("Sign In"));
        page->showMessage(QStringLiteral("Your password has been changed. Sign in with your new "
                                         "password."),
                          true);
        ui::MessageBar::showText(QStringLiteral("Password changed."));
    }(self, m_controller, m_password->text(), m_confirm->text());
}

void SetNewPasswordPage::showMessage(const QString& text, bool success) {
    m_message->setText(text);
    // The style is set anew on each call, because one label serves both outcomes: after a failed
    // try it has to change from the error colours to the success colours.
    m_message->setStyleSheet(
        QStringLiteral("font-size: 14px; color: %1; background: %2; border-radius: 8px; "
                       "padding: 10px;")
            .arg(success ? AppColors::success.name() : AppColors::error.name(),
                 success ? AppColors::successFill.name() : QStringLiteral("#FDECEA")));
    m_message->show();
}

// Changes only the enabled state and the text, not the visibility. When loading ends after a
// success, the button gets its normal text back but stays hidden.
void SetNewPasswordPage::renderBusy(bool busy) {
    m_save->setEnabled(!busy);
    m_save->setText(busy ? QStringLiteral("Saving…") : QStringLiteral("Save password"));
}

} // namespace velmora
