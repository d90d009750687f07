/*
 * Runs the dashboard's loads and turns its figures into display text. Each reload() signals once
 * on entering the loading state and again with figures or an error, unless a newer load or the
 * controller's destruction overtakes it. The static helpers use no state and need no load.
 */
#include "app/features/admin_dashboard/controllers/admin_dashboard_controller.h"

#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "platform/dates/date_format.h"
#include "platform/dates/number_format.h"

#include <algorithm>
#include <cmath>

namespace velmora {

QCoro::Task<void> AdminDashboardController::reload() {
    const quint64 generation = ++m_generation;
    // Taken before the wait, so that the check afterwards can tell whether the controller still
    // exists before it reads m_generation.
    std::weak_ptr<int> alive = m_alive;
    m_state = State::loading;
    m_lastLoaded.reset();
    notify();
    std::optional<AdminDashboardData> data;
    QString error;
    try {
        QCoro::Task<AdminDashboardData> loading = m_repository.load();
        data = co_await std::move(loading);
    } catch (...) {
        error = currentErrorMessage();
    }
    // Only the newest load is shown, and nothing after the screen closed.
    if (alive.expired() || generation != m_generation) {
        co_return;
    }
    if (data) {
        m_data = *data;
        m_state = State::ready;
        m_lastLoaded = Clock::instance().now().toLocalTime();
    } else {
        // m_data keeps the figures of the last good load, so state() must be checked before they
        // are shown as current.
        m_error = error;
        m_state = State::failed;
    }
    notify();
}

QString AdminDashboardController::updatedLabel() const {
    if (!m_lastLoaded) {
        return QStringLiteral("Updating\u2026");
    }
    return QStringLiteral("Updated ") + dates::formatDate(*m_lastLoaded, QStringLiteral("hh:mm a"));
}

int AdminDashboardController::ringPercent(int reserved, int total) {
    if (total <= 0) {
        return 0;
    }
    // 3 of 8 tables is 37.5, plus 0.5 and floored gives 38.
    return static_cast<int>(std::floor(100.0 * reserved / total + 0.5));
}

int AdminDashboardController::availableTables(int reserved, int total) {
    // With 5 reserved of 4 this gives 0, not -1.
    return std::clamp(total - reserved, 0, 999);
}

QString AdminDashboardController::money(double amount) {
    return dates::formatCurrency(amount, 0, QStringLiteral("en_IN"), QString());
}

QString AdminDashboardController::countText(int count, const QString& word) {
    return QStringLiteral("%1 %2%3").arg(count).arg(word,
                                                    count == 1 ? QString() : QStringLiteral("s"));
}

double AdminDashboardController::netThisMonth() const {
    return m_data.transactionsThisMonth.total - m_data.expensesThisMonth.total;
}

} // namespace velmora
