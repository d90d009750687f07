#pragma once

#include "app/features/zomato/controllers/imagekit_settings_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QAction;

namespace velmora {

// "ImageKit Settings", for admins: draws what its ImageKitSettingsController holds of the
// restaurant's media-service configuration (URL endpoint, public key, private key with a
// show/hide eye), its status as typed, "Save", and "Use default keys" where the operator provides
// a default configuration.
class ImageKitSettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit ImageKitSettingsPage(QWidget* parent = nullptr);

    // Pushes the page for an admin; others are told that only an admin can change it.
    static void open();

    ImageKitSettingsController& controller() { return *m_controller; }
    [[nodiscard]] QCoro::Task<void> load() { return m_controller->load(); }
    [[nodiscard]] QCoro::Task<void> save() { return m_controller->save(); }
    [[nodiscard]] QCoro::Task<void> restoreDefaults() { return m_controller->restoreDefaults(); }
    bool isLoading() const { return m_controller->loading(); }

private:
    void updateStatus();
    void setPrivateKeyShown(bool shown);
    void refreshButtons();
    void showLoaded();

    ImageKitSettingsController* m_controller = nullptr;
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
