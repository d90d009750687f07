#pragma once

#include "platform/common/testing/manual_clock.h"
#include "platform/ui/timer.h"

#include <functional>
#include <map>

namespace velmora::ui::testing {

// Timers driven by a ManualClock: installed as the ui::Timer backend for its lifetime. Moving
// the clock (ManualClock::advance) fires every timer that falls due on the way, in time order,
// with the clock set to each timer's due time while it runs.
class ManualTimerBackend : public TimerBackend, private velmora::testing::ManualClock::Scheduler {
public:
    explicit ManualTimerBackend(velmora::testing::ManualClock& clock);
    ~ManualTimerBackend() override;

    quint64 start(qint64 intervalMs, bool repeating, std::function<void()> callback) override;
    void cancel(quint64 id) override;
    bool isActive(quint64 id) const override;

    int pendingCount() const { return static_cast<int>(m_timers.size()); }

private:
    std::optional<qint64> nextDueMs() const override;
    void runDue(qint64 nowMs) override;

    struct Entry {
        qint64 dueMs;
        qint64 intervalMs;
        bool repeating;
        std::function<void()> callback;
    };
    velmora::testing::ManualClock& m_clock;
    std::map<quint64, Entry> m_timers;
    quint64 m_nextId = 0;
};

} // namespace velmora::ui::testing
