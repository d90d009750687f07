#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QBoxLayout;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace velmora::ui {
class Spinner;
}

namespace velmora {

class LoginController;

// The sign-in screen: e-mail and password, remember-me, "Forgot Password?" and "Sign In".
// Wider than 700 px it shows a brand panel beside the form, otherwise a banner above it.
class LoginPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideLayoutMinWidth = 701;

    explicit LoginPage(QWidget* parent = nullptr);
    ~LoginPage() override;

    void setRememberMe(bool on);
    void togglePasswordHidden();

signals:
    // Emitted when a sign-in attempt has ended (successfully or with a message).
    void signInFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm(QWidget* panel);
    void applyLayout(bool wide);
    void loadRememberedCredentials();
    void showPendingSessionMessage();
    void dismissSessionNotice();
    void startEntryAnimation();
    void signIn();
    void forgotPassword();
    void renderBusy(bool busy);

    LoginController& m_controller;
    bool m_wide = true;
    bool m_layoutApplied = false;
    bool m_rememberMe = false;
    bool m_passwordHidden = true;

    QBoxLayout* m_root;
    QWidget* m_brand;
    QWidget* m_formArea;
    QWidget* m_formPanel;
    QLabel* m_logo;
    // Why this device was signed out (another sign-in of the account); shown until the user
    // edits a field or signs in.
    QLabel* m_sessionNotice = nullptr;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QToolButton* m_eye;
    QToolButton* m_rememberBox;
    QToolButton* m_forgot;
    QPushButton* m_signIn;
    ui::Spinner* m_spinner;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace velmora
