/*
 * Folds the GUI application's state, its focus window and the visibility of its windows into one
 * lifecycle value. Attaching connects three application signals to this object, and each path ends
 * in setState(), which drops repeats, stores the value, tells the observers and then emits the
 * signal. Tests can call setState() directly and skip the application. The two runAfterFrame()
 * functions stand apart from this and only queue a call on the event loop.
 */
#include "platform/ui/app_lifecycle.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

namespace velmora::ui {

QString toString(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::resumed:
        return QStringLiteral("resumed");
    case AppLifecycleState::inactive:
        return QStringLiteral("inactive");
    case AppLifecycleState::hidden:
        return QStringLiteral("hidden");
    case AppLifecycleState::paused:
        return QStringLiteral("paused");
    case AppLifecycleState::detached:
        return QStringLiteral("detached");
    }
    return {};
}

AppLifecycle& AppLifecycle::instance() {
    // Allocated once and never deleted, so no destructor runs during static teardown, after the
    // application object is gone.
    static AppLifecycle* lifecycle = new AppLifecycle;
    return *lifecycle;
}

bool AppLifecycle::isInForeground() const {
    return !m_state || *m_state == AppLifecycleState::resumed;
}

void AppLifecycle::setState(AppLifecycleState state) {
    if (m_state == state) {
        return;
    }
    // Stored before anyone is told, so an observer that asks for state() or isInForeground()
    // already gets the new answer.
    m_state = state;
    m_observers.notify(state);
    emit stateChanged(state);
}

Subscription AppLifecycle::addObserver(std::function<void(AppLifecycleState)> observer) {
    const int id = m_observers.add(std::move(observer));
    // A Subscription may outlive this object; the guarded pointer then reads null and the removal
    // is skipped.
    QPointer<AppLifecycle> self = this;
    return Subscription([self, id] {
        if (self) {
            self->m_observers.remove(id);
        }
    });
}

void AppLifecycle::attachToApplication() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // A non-empty connection list doubles as the "already attached" mark, which keeps a second
    // call from connecting everything twice.
    if (!app || !m_connections.isEmpty()) {
        return;
    }
    m_connections.append(connect(app, &QGuiApplication::applicationStateChanged, this,
                                 [this] { updateFromApplication(); }));
    // A window that only loses the focus makes the application inactive.
    m_connections.append(connect(app, &QGuiApplication::focusWindowChanged, this,
                                 [this] { updateFromApplication(); }));
    m_connections.append(connect(app, &QCoreApplication::aboutToQuit, this,
                                 [this] { setState(AppLifecycleState::detached); }));
    // The signals report changes only, so the present state is read once here.
    updateFromApplication();
}

void AppLifecycle::detachFromApplication() {
    for (const auto& connection : m_connections) {
        disconnect(connection);
    }
    m_connections.clear();
}

void AppLifecycle::resetForTesting() {
    detachFromApplication();
    // Observers stay registered and are not told about the reset.
    m_state.reset();
}

void AppLifecycle::updateFromApplication() {
    switch (QGuiApplication::applicationState()) {
    case Qt::ApplicationSuspended:
        setState(AppLifecycleState::paused);
        return;
    case Qt::ApplicationHidden:
        setState(AppLifecycleState::hidden);
        return;
    case Qt::ApplicationInactive:
        setState(AppLifecycleState::inactive);
        return;
    case Qt::ApplicationActive:
        break;
    }
    // An active application can still have all its windows minimised, so the windows decide
    // between hidden, inactive and resumed. With no windows at all the hidden case is skipped and
    // the missing focus window gives inactive.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    bool anyShown = false;
    for (QWindow* window : windows) {
        if (window->isVisible() && window->visibility() != QWindow::Minimized) {
            anyShown = true;
        }
    }
    if (!windows.isEmpty() && !anyShown) {
        setState(AppLifecycleState::hidden);
    } else if (!QGuiApplication::focusWindow()) {
        setState(AppLifecycleState::inactive);
    } else {
        setState(AppLifecycleState::resumed);
    }
}

void runAfterFrame(QObject* context, std::function<void()> fn) {
    // Without a context the application object carries the call; without an application there is
    // no event loop to wait for, so fn runs at once.
    QObject* target = context ? context : QCoreApplication::instance();
    if (!target) {
        fn();
        return;
    }
    // Layout and paint requests already posted run first; the call is dropped when the context
    // is destroyed before it runs.
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

void runAfterFrame(std::function<void()> fn) {
    runAfterFrame(nullptr, std::move(fn));
}

} // namespace velmora::ui
