/*
 * Steps a simulated time from one due moment to the next and runs the attached schedulers there,
 * after installing itself as the global clock.
 */
#include "platform/common/testing/manual_clock.h"

#include <algorithm>

namespace velmora::testing {

ManualClock::ManualClock(QDateTime start)
    : m_nowMs(start.toMSecsSinceEpoch())
    , m_previous(&Clock::instance()) {
    Clock::setInstance(this);
}

ManualClock::~ManualClock() {
    if (&Clock::instance() == this) {
        Clock::setInstance(m_previous == this ? nullptr : m_previous);
    }
}

void ManualClock::advance(qint64 ms) {
    const qint64 target = m_nowMs + std::max<qint64>(ms, 0);
    // The search restarts after each run, so a timer that rearms itself is met again: due every 10
    // ms, it runs at 10, 20 and 30 in advance(30) from 0. On equal times the scheduler attached
    // first goes first.
    while (true) {
        Scheduler* next = nullptr;
        qint64 nextDue = 0;
        for (Scheduler* scheduler : m_schedulers) {
            const auto due = scheduler->nextDueMs();
            if (due && *due <= target && (!next || *due < nextDue)) {
                next = scheduler;
                nextDue = *due;
            }
        }
        if (!next) {
            break;
        }
        // An overdue time does not turn the clock back.
        m_nowMs = std::max(m_nowMs, nextDue);
        next->runDue(m_nowMs);
    }
    m_nowMs = target;
}

void ManualClock::attach(Scheduler* scheduler) {
    m_schedulers.push_back(scheduler);
}

void ManualClock::detach(Scheduler* scheduler) {
    std::erase(m_schedulers, scheduler);
}

} // namespace velmora::testing
