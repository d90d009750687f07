#pragma once

#include <QDateTime>

namespace velmora {

// The one source of the current time. Production code asks Clock::instance(); tests install a
// ManualClock (platform/common/testing) and move time themselves.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    static Clock& instance();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setInstance(Clock* clock);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace velmora
