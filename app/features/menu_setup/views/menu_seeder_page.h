#pragma once

#include "app/features/menu_setup/controllers/menu_seeder_controller.h"
#include "app/features/menu_setup/models/preset_menu.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QTextEdit;
class QPushButton;

namespace velmora {

// The import screen of a preset menu: draws what its MenuSeederController holds (the preset, the
// counters and the running log of deleting the restaurant's menu and writing the preset in its
// place) and forwards its buttons to it.
class MenuSeederPage : public QWidget {
    Q_OBJECT

public:
    explicit MenuSeederPage(QString presetId, QWidget* parent = nullptr);
    ~MenuSeederPage() override;

    static void open(const QString& presetId);
    // The preset picker dialog: the chosen preset's id, or none when it was cancelled.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> showPresetMenuPicker();

    MenuSeederController& controller() { return *m_controller; }
    QString title() const { return m_controller->title(); }

    [[nodiscard]] QCoro::Task<void> seedMenu() { return m_controller->seedMenu(); }
    void choosePreset(const PresetMenu* preset) { m_controller->choosePreset(preset); }

private:
    void showLogEnd();
    void appendLog(const QString& line);
    void showCounters();
    void refresh();

    MenuSeederController* m_controller = nullptr;

    QLabel* m_title = nullptr;
    QWidget* m_change = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_warning = nullptr;
    QWidget* m_counters = nullptr;
    QLabel* m_categoriesValue = nullptr;
    QLabel* m_itemsValue = nullptr;
    QWidget* m_runningRow = nullptr;
    QLabel* m_runningStatus = nullptr;
    QLabel* m_doneBox = nullptr;
    QTextEdit* m_logView = nullptr;
    QPushButton* m_button = nullptr;
};

} // namespace velmora
