#pragma once

#include "app/features/menu_setup/models/preset_menu.h"
#include "platform/common/lifetime_guard.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

// The import of a preset menu apart from its screen: which preset, whether the import runs or
// is done, its counters, status and log. The preset picker is injected, so that tests answer
// it. GUI thread only.
class MenuSeederController : public QObject {
    Q_OBJECT

public:
    // The preset picker: the chosen preset's id, or none when it was cancelled.
    using PickPreset = std::function<QCoro::Task<std::optional<QString>>()>;

    MenuSeederController(QString presetId, PickPreset pickPreset, QObject* parent = nullptr);

    const PresetMenu* preset() const { return m_preset; }
    // "Import <title>", or "Menu Seeder" before a preset is chosen.
    QString title() const;
    bool running() const { return m_running; }
    bool done() const { return m_done; }
    // The latest log line, or what to do next.
    const QString& status() const { return m_status; }
    int categoryCount() const { return m_categoryCount; }
    int itemCount() const { return m_itemCount; }
    const QStringList& log() const { return m_log; }

    // Another preset, as if none had run yet.
    void choosePreset(const PresetMenu* preset);
    // Without a preset: the picker; cancelled, leaveRequested() follows.
    [[nodiscard]] QCoro::Task<void> pickMenuIfNeeded();
    // "Change": the picker, unless an import runs.
    [[nodiscard]] QCoro::Task<void> changePreset();
    // Deletes the menu and imports the preset (MenuSeeder), logging as it goes; a failure ends
    // it with "Error: <reason>" in the log.
    [[nodiscard]] QCoro::Task<void> seedMenu();

signals:
    void changed();
    // One more log line while an import runs.
    void logged(const QString& line);
    void countersChanged();
    // The picker was cancelled before any preset was chosen: the screen leaves.
    void leaveRequested();

private:
    void writeLog(const QString& line);

    PickPreset m_pickPreset;
    const PresetMenu* m_preset = nullptr;
    bool m_running = false;
    bool m_done = false;
    QString m_status = QStringLiteral("Press the button to start.");
    int m_categoryCount = 0;
    int m_itemCount = 0;
    QStringList m_log;
    LifetimeGuard m_guard;
};

} // namespace velmora
