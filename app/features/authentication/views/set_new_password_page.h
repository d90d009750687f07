#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class PasswordResetController;

// "Set a new password": opened by a password-reset link. Two password fields and "Save
// password"; once saved it says so and offers "Sign In", which closes it over the sign-in
// screen (every session of the account has ended).
class SetNewPasswordPage : public QDialog {
    Q_OBJECT

public:
    explicit SetNewPasswordPage(QString code, QWidget* parent = nullptr);
    ~SetNewPasswordPage() override;

    // Fills both fields and saves (what a click on "Save password" does with typed text).
    void submit(const QString& password, const QString& confirm);
    bool isDone() const { return m_done; }
    QString messageText() const;

private:
    void save();
    void showMessage(const QString& text, bool success);
    void renderBusy(bool busy);

    // Shared with a save that is running, which may outlive the page.
    std::shared_ptr<PasswordResetController> m_controller;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
    bool m_done = false;
};

} // namespace velmora
