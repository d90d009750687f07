#pragma once

#include "app/features/zomato/controllers/add_zomato_order_controller.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

// "Add Zomato Order": a screenshot from a file ("Gallery") or the camera ("Camera", through Qt
// Multimedia where the machine has one; otherwise the button says that no camera was found),
// handed to its AddZomatoOrderController, which uploads it and makes a new delivery-platform
// order with "Create ZOMATO Order".
class AddZomatoOrderSheet : public QFrame {
    Q_OBJECT

public:
    // The name of the sheet's route.
    static constexpr QLatin1String kRouteName{"add_zomato_order_sheet"};

    explicit AddZomatoOrderSheet(QWidget* parent = nullptr);

    // Completes when the sheet closes.
    [[nodiscard]] static QCoro::Task<void> show();

    // The picked image (from either source): width at most 2000 px, kept as it came when it
    // already fits (a PNG stays a PNG), else re-encoded as JPEG of quality 85.
    void setPicked(QByteArray bytes, QString fileName) {
        m_controller->setPicked(std::move(bytes), std::move(fileName));
    }
    bool hasPicked() const { return m_controller->picked().has_value(); }
    AddZomatoOrderController& controller() { return *m_controller; }
    [[nodiscard]] QCoro::Task<void> submit() { return m_controller->submit(); }
    static bool hasCamera();

    static QByteArray fitForUpload(const QByteArray& bytes, QString* fileName) {
        return AddZomatoOrderController::fitForUpload(bytes, fileName);
    }

private:
    void pickFromGallery();
    void pickFromCamera();
    void refresh();

    AddZomatoOrderController* m_controller = nullptr;
    QVBoxLayout* m_previewSlot = nullptr;
    QWidget* m_preview = nullptr;
    QPushButton* m_gallery = nullptr;
    QPushButton* m_camera = nullptr;
    QPushButton* m_create = nullptr;
};

} // namespace velmora
