#pragma once

#include "platform/ui/observable.h"

#include <QObject>

#include <functional>
#include <optional>

namespace velmora::ui {

// The application's lifecycle states. On the desktop: resumed while one of the application's
// windows has the focus; inactive when the window only lost the focus; hidden when it is
// minimised or hidden; paused when the system suspends the application; detached when it quits.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

QString toString(AppLifecycleState state);

// Process-wide lifecycle events. The source is either the running QGuiApplication
// (attachToApplication, done at start-up) or a test calling setState().
class AppLifecycle : public QObject {
    Q_OBJECT

public:
    static AppLifecycle& instance();

    // The latest state reported; empty until the application (or a test) reported one.
    std::optional<AppLifecycleState> state() const { return m_state; }
    // True while resumed, or while no state was reported yet.
    bool isInForeground() const;

    // Reports a new state; observers run when it differs from the current one.
    void setState(AppLifecycleState state);

    // Observer called with every new state; RAII.
    [[nodiscard]] Subscription addObserver(std::function<void(AppLifecycleState)> observer);

    // Follows QGuiApplication's state, focus and window visibility from now on; idempotent.
    void attachToApplication();
    void detachFromApplication();

    // Forgets the state and the application link. For tests.
    void resetForTesting();

signals:
    void stateChanged(velmora::ui::AppLifecycleState state);

private:
    AppLifecycle() = default;
    void updateFromApplication();

    std::optional<AppLifecycleState> m_state;
    detail::ListenerList<AppLifecycleState> m_observers;
    QList<QMetaObject::Connection> m_connections;
};

// Runs fn after the next frame: once pending layout and paint requests are processed (on the
// next event-loop pass when nothing is shown). With a context, fn is skipped when the context
// is destroyed before then.
void runAfterFrame(QObject* context, std::function<void()> fn);
void runAfterFrame(std::function<void()> fn);

} // namespace velmora::ui

Q_DECLARE_METATYPE(velmora::ui::AppLifecycleState)
