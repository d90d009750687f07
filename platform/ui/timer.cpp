/*
 * Starts timers through a replaceable backend and ties each one to a move-only handle. Timer asks
 * for the current backend at every start, and the handle remembers the one that started it, so a
 * later setBackend does not redirect running timers. Handles reach the backend only while its
 * lifetime token is alive.
 */
#include "platform/ui/timer.h"

#include <QPointer>
#include <QTimer>

#include <map>

namespace velmora::ui {

namespace {

class QtTimerBackend final : public TimerBackend {
public:
    quint64 start(qint64 intervalMs, bool repeating, std::function<void()> callback) override {
        const quint64 id = ++m_nextId;
        auto* timer = new QTimer;
        timer->setSingleShot(!repeating);
        timer->setTimerType(Qt::PreciseTimer);
        // QTimer takes an int: negative intervals become 0, and longer ones than INT_MAX are cut
        // to it.
        timer->setInterval(static_cast<int>(std::clamp<qint64>(intervalMs, 0, INT_MAX)));
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeating, callback] {
            if (!repeating) {
                // The id is gone before the callback runs, so a cancel from inside it finds
                // nothing and returns.
                cancel(id); // inactive while its callback runs
            }
            callback();
        });
        m_timers.emplace(id, timer);
        timer->start();
        return id;
    }

    void cancel(quint64 id) override {
        auto it = m_timers.find(id);
        if (it == m_timers.end()) {
            return;
        }
        if (QTimer* timer = it->second) {
            timer->stop();
            // cancel may run inside this timer's own timeout, where deleting at once would destroy
            // the lambda still executing.
            timer->deleteLater();
        }
        m_timers.erase(it);
    }

    bool isActive(quint64 id) const override { return m_timers.count(id) != 0; }

private:
    std::map<quint64, QPointer<QTimer>> m_timers;
    quint64 m_nextId = 0;
};

QtTimerBackend& qtBackend() {
    // Never deleted, so handles destroyed during program exit still find it.
    static QtTimerBackend* backend = new QtTimerBackend;
    return *backend;
}

TimerBackend* g_backend = nullptr;

} // namespace

TimerHandle::TimerHandle(TimerBackend* backend, quint64 id)
    : m_backend(backend)
    , m_backendAlive(backend->lifetimeToken())
    , m_id(id) {}

TimerHandle::TimerHandle(TimerHandle&& other) noexcept
    : m_backend(std::exchange(other.m_backend, nullptr))
    , m_backendAlive(std::move(other.m_backendAlive))
    , m_id(std::exchange(other.m_id, 0)) {}

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept {
    if (this != &other) {
        // The timer held so far is cancelled first; otherwise it would run on with no handle to
        // stop it.
        cancel();
        m_backend = std::exchange(other.m_backend, nullptr);
        m_backendAlive = std::move(other.m_backendAlive);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

TimerHandle::~TimerHandle() {
    cancel();
}

void TimerHandle::cancel() {
    // An expired token means the backend was destroyed and the pointer dangles, so the handle only
    // forgets its timer.
    if (m_backend && !m_backendAlive.expired()) {
        m_backend->cancel(m_id);
    }
    m_backend = nullptr;
    m_id = 0;
}

bool TimerHandle::isActive() const {
    return m_backend && !m_backendAlive.expired() && m_backend->isActive(m_id);
}

TimerHandle Timer::singleShot(qint64 ms, std::function<void()> callback) {
    TimerBackend& b = backend();
    return TimerHandle(&b, b.start(ms, false, std::move(callback)));
}

TimerHandle Timer::periodic(qint64 ms, std::function<void()> callback) {
    TimerBackend& b = backend();
    return TimerHandle(&b, b.start(ms, true, std::move(callback)));
}

TimerBackend& Timer::backend() {
    return g_backend ? *g_backend : qtBackend();
}

void Timer::setBackend(TimerBackend* backend) {
    g_backend = backend;
}

} // namespace velmora::ui
