#pragma once

#include "app/features/admin_dashboard/repositories/admin_dashboard_repository.h"
#include "platform/ui/observable.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace velmora {

// What the admin dashboard shows: the state of the newest load, its figures or its error, and
// when the last load of the screen finished.
//
// Threading: GUI thread only.
class AdminDashboardController {
public:
    enum class State { loading, failed, ready };

    AdminDashboardController() = default;
    AdminDashboardController(const AdminDashboardController&) = delete;
    AdminDashboardController& operator=(const AdminDashboardController&) = delete;

    ui::Signal& changed() { return m_changed; }
    State state() const { return m_state; }
    const AdminDashboardData& data() const { return m_data; }
    const QString& error() const { return m_error; }
    const std::optional<QDateTime>& lastLoaded() const { return m_lastLoaded; }

    // Starts a new load, which replaces any load still running.
    [[nodiscard]] QCoro::Task<void> reload();

    // "Updating…" before the first load finished, then "Updated 02:07 PM".
    QString updatedLabel() const;
    // "38%": round(100 × reserved ÷ total), halves up; 0 without tables.
    static int ringPercent(int reserved, int total);
    // total − reserved, held within 0 to 999.
    static int availableTables(int reserved, int total);
    // Money as the dashboard writes it: en_IN currency, no decimals.
    static QString money(double amount);
    // "1 order", "0 orders", "2 expenses".
    static QString countText(int count, const QString& word);
    double netThisMonth() const;

private:
    void notify() { m_changed.emitNow(); }

    AdminDashboardRepository m_repository;
    State m_state = State::loading;
    AdminDashboardData m_data;
    QString m_error;
    std::optional<QDateTime> m_lastLoaded;
    quint64 m_generation = 0;
    ui::Signal m_changed;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace velmora
