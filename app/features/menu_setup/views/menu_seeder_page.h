#pragma once

#include "app/features/menu_setup/models/preset_menu.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QTextEdit;
class QPushButton;

namespace velmora {

// The import screen of a preset menu: it deletes the whole menu of the restaurant in scope and
// writes the preset in its place, showing counters and a running log.
class MenuSeederPage : public QWidget {
    Q_OBJECT

public:
    explicit MenuSeederPage(QString presetId, QWidget* parent = nullptr);
    ~MenuSeederPage() override;

    static void open(const QString& presetId);
    // The preset picker dialog: the chosen preset's id, or none when it was cancelled.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> showPresetMenuPicker();

    QString title() const;

    [[nodiscard]] QCoro::Task<void> seedMenu();
    void choosePreset(const PresetMenu* preset);

private:
    void showLogEnd();
    [[nodiscard]] QCoro::Task<void> pickMenuIfNeeded();
    [[nodiscard]] QCoro::Task<void> changePreset();
    void writeLog(const QString& line);
    void refresh();

    QString m_presetId;
    const PresetMenu* m_preset = nullptr;
    bool m_running = false;
    bool m_done = false;
    QString m_status = QStringLiteral("Press the button to start.");
    int m_categoryCount = 0;
    int m_itemCount = 0;
    QStringList m_log;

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
