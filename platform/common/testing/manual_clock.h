#pragma once

#include "platform/common/clock.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace velmora::testing {

// A clock that only moves when told. Creating one installs it as Clock::instance(); destroying
// it puts the previous clock back.
//
// Schedulers (e.g. ui::testing::ManualTimerBackend) attach to it: advance() then stops at each
// due time on the way and lets them run what fell due, so timers fire in time order.
class ManualClock : public Clock {
public:
    class Scheduler {
    public:
        virtual ~Scheduler() = default;
        virtual std::optional<qint64> nextDueMs() const = 0;
        virtual void runDue(qint64 nowMs) = 0;
    };

    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 1, 15), QTime(12, 0)));
    ~ManualClock() override;

    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(m_nowMs); }

    // Jumps to a time without running anything.
    void setNow(const QDateTime& time) { m_nowMs = time.toMSecsSinceEpoch(); }
    // Moves forward by ms, running what falls due on the way.
    void advance(qint64 ms);
    void advanceSeconds(qint64 seconds) { advance(seconds * 1000); }

    void attach(Scheduler* scheduler);
    void detach(Scheduler* scheduler);

private:
    qint64 m_nowMs;
    Clock* m_previous;
    std::vector<Scheduler*> m_schedulers;
};

} // namespace velmora::testing
