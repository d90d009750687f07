#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QAction;

namespace velmora {

// "ImageKit Settings", for admins: the restaurant's media-service configuration (URL endpoint,
// public key, private key with a show/hide eye), its status as typed, "Save", and "Use default
// keys" where the operator provides a default configuration.
class ImageKitSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit ImageKitSettingsPage(QWidget* parent = nullptr);

    // Pushes the page for an admin; others are told that only an admin can change it.
    static void open();

    [[nodiscard]] QCoro::Task<void> load();
    [[nodiscard]] QCoro::Task<void> save();
    [[nodiscard]] QCoro::Task<void> restoreDefaults();
    bool isLoading() const { return m_loading; }

private:
    void updateStatus();
    void setPrivateKeyShown(bool shown);
    void refreshButtons();

    bool m_loading = true;
    bool m_saving = false;
    bool m_restoring = false;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_endpoint = nullptr;
    QLineEdit* m_publicKey = nullptr;
    QLineEdit* m_privateKey = nullptr;
    QAction* m_eye = nullptr; // the eye at the end of the private key
    QPushButton* m_save = nullptr;
    QPushButton* m_defaults = nullptr;
};

} // namespace velmora
