/*
 * Runs the import of a preset menu and keeps the state that a screen shows of it. A preset comes
 * from the constructor's id or from the injected picker, and seedMenu() then hands it to
 * MenuSeeder, whose callbacks feed the log and counters back as signals. Each coroutine takes a
 * lifetime watch before it waits and checks it before touching members again.
 */
#include "app/features/menu_setup/controllers/menu_seeder_controller.h"

#include "app/features/menu_setup/services/menu_seeder.h"

#include <exception>

namespace velmora {

// An unknown id leaves the preset null, which is the state pickMenuIfNeeded() acts on.
MenuSeederController::MenuSeederController(QString presetId, PickPreset pickPreset, QObject* parent)
    : QObject(parent)
    , m_pickPreset(std::move(pickPreset))
    , m_preset(presetMenuById(presetId)) {}

QString MenuSeederController::title() const {
    return m_preset ? QStringLiteral("Import ") + m_preset->title : QStringLiteral("Menu Seeder");
}

void MenuSeederController::choosePreset(const PresetMenu* preset) {
    m_preset = preset;
    m_done = false;
    m_log.clear();
    m_status = QStringLiteral("Press the button to start.");
    emit changed();
}

QCoro::Task<void> MenuSeederController::pickMenuIfNeeded() {
    if (m_preset || m_running) {
        co_return;
    }
    const LifetimeGuard::Watch alive = m_guard.watch();
    QCoro::Task<std::optional<QString>> picking = m_pickPreset();
    const std::optional<QString> chosen = co_await std::move(picking);
    if (!alive) {
        co_return;
    }
    if (!chosen) {
        emit leaveRequested();
        co_return;
    }
    m_preset = presetMenuById(*chosen);
    emit changed();
}

QCoro::Task<void> MenuSeederController::changePreset() {
    if (m_running) {
        co_return;
    }
    const LifetimeGuard::Watch alive = m_guard.watch();
    QCoro::Task<std::optional<QString>> picking = m_pickPreset();
    const std::optional<QString> chosen = co_await std::move(picking);
    if (!alive || !chosen) {
        co_return;
    }
    // An unknown id leaves the current preset, its log and its status as they were.
    if (const PresetMenu* preset = presetMenuById(*chosen)) {
        choosePreset(preset);
    }
}

void MenuSeederController::writeLog(const QString& line) {
    m_log.append(line);
    m_status = line;
    emit logged(line);
}

QCoro::Task<void> MenuSeederController::seedMenu() {
    if (!m_preset || m_running) {
        co_return;
    }
    // Set before the first wait, so a second call made during the import returns at once.
    m_running = true;
    m_done = false;
    m_categoryCount = 0;
    m_itemCount = 0;
    m_log.clear();
    m_status = QStringLiteral("Starting...");
    emit changed();
    const LifetimeGuard::Watch alive = m_guard.watch();
    MenuSeeder::Progress progress;
    // The watch is captured by value and tested first, because the seeder may still report after
    // the controller is gone.
    progress.log = [this, alive](const QString& line) {
        if (alive) {
            writeLog(line);
        }
    };
    progress.counters = [this, alive](int categories, int items) {
        if (alive) {
            m_categoryCount = categories;
            m_itemCount = items;
            emit countersChanged();
        }
    };
    QString failure;
    bool failed = false;
    try {
        co_await MenuSeeder::run(*m_preset, progress);
    } catch (const std::exception& error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    }
    // Checked after the catch, so neither outcome writes to a destroyed controller.
    if (!alive) {
        co_return;
    }
    // A failure leaves m_done false and its message as the status.
    if (failed) {
        writeLog(QStringLiteral("Error: ") + failure);
    } else {
        m_done = true;
    }
    m_running = false;
    emit changed();
}

} // namespace velmora
