#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace velmora::ui {

// Where timers run: QTimer in production; tests install ManualTimerBackend
// (platform/ui/testing/manual_timers.h) and move a ManualClock.
class TimerBackend {
public:
    virtual ~TimerBackend() = default;

    // Starts a timer; the callback runs on the GUI thread after intervalMs (and every intervalMs
    // when repeating). Returns an id for cancel/isActive.
    virtual quint64 start(qint64 intervalMs, bool repeating, std::function<void()> callback) = 0;
    virtual void cancel(quint64 id) = 0;
    virtual bool isActive(quint64 id) const = 0;

    // Alive as long as the backend; handles check it before cancelling.
    std::weak_ptr<void> lifetimeToken() const { return m_lifetime; }

private:
    std::shared_ptr<void> m_lifetime = std::make_shared<int>(0);
};

// A running timer; cancels it when destroyed. Move-only. A default-constructed handle holds no
// timer.
class TimerHandle {
public:
    TimerHandle() = default;
    TimerHandle(TimerBackend* backend, quint64 id);
    TimerHandle(TimerHandle&& other) noexcept;
    TimerHandle& operator=(TimerHandle&& other) noexcept;
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle();

    void cancel();
    // True until a single-shot timer fired or the timer was cancelled.
    bool isActive() const;

private:
    TimerBackend* m_backend = nullptr;
    std::weak_ptr<void> m_backendAlive;
    quint64 m_id = 0;
};

class Timer {
public:
    [[nodiscard]] static TimerHandle singleShot(qint64 ms, std::function<void()> callback);
    [[nodiscard]] static TimerHandle periodic(qint64 ms, std::function<void()> callback);

    static TimerBackend& backend();
    // Installs a backend (not owned); nullptr restores the QTimer backend.
    static void setBackend(TimerBackend* backend);
};

} // namespace velmora::ui
