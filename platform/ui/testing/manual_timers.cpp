#include "platform/ui/testing/manual_timers.h"

namespace velmora::ui::testing {

ManualTimerBackend::ManualTimerBackend(velmora::testing::ManualClock& clock)
    : m_clock(clock) {
    m_clock.attach(this);
    Timer::setBackend(this);
}

ManualTimerBackend::~ManualTimerBackend() {
    if (&Timer::backend() == this) {
        Timer::setBackend(nullptr);
    }
    m_clock.detach(this);
}

quint64 ManualTimerBackend::start(qint64 intervalMs, bool repeating,
                                  std::function<void()> callback) {
    const quint64 id = ++m_nextId;
    const qint64 interval = std::max<qint64>(intervalMs, 0);
    m_timers.emplace(id,
                     Entry{m_clock.nowMs() + interval, interval, repeating, std::move(callback)});
    return id;
}

void ManualTimerBackend::cancel(quint64 id) {
    m_timers.erase(id);
}

bool ManualTimerBackend::isActive(quint64 id) const {
    return m_timers.count(id) != 0;
}

std::optional<qint64> ManualTimerBackend::nextDueMs() const {
    std::optional<qint64> next;
    for (const auto& [id, entry] : m_timers) {
        if (!next || entry.dueMs < *next) {
            next = entry.dueMs;
        }
    }
    return next;
}

void ManualTimerBackend::runDue(qint64 nowMs) {
    // One timer per call (the earliest, then the lowest id), so the clock can stop again before
    // the next one and callbacks may start or cancel timers.
    auto earliest = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.dueMs <= nowMs &&
            (earliest == m_timers.end() || it->second.dueMs < earliest->second.dueMs)) {
            earliest = it;
        }
    }
    if (earliest == m_timers.end()) {
        return;
    }
    const quint64 id = earliest->first;
    std::function<void()> callback = earliest->second.callback;
    if (earliest->second.repeating) {
        // A zero interval would fire forever within one advance; treat it as 1 ms.
        earliest->second.dueMs += std::max<qint64>(earliest->second.intervalMs, 1);
    } else {
        m_timers.erase(earliest);
    }
    Q_UNUSED(id);
    callback();
}

} // namespace velmora::ui::testing
