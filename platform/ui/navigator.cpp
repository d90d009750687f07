/*
 * Keeps an ordered vector of routes, last one in front, and mirrors it into a host widget when one
 * is attached. Routes enter through push() and, while the navigator lives, leave through
 * dispose(), which the callers run after taking the route out of the vector, so signal handlers
 * already see the shorter stack. A caller awaiting a result shares a small state object with its
 * route; dispose() fills it and posts the resumption. Widgets are held by QPointer because a host
 * may destroy them first.
 */
#include "platform/ui/navigator.h"

#include "platform/common/thread_contract.h"
#include "platform/ui/navigator_host.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>

namespace velmora::ui {

namespace {

// Shared by the route and the suspended coroutine. The route dies at the end of dispose(), before
// a posted resumption reads the value, so the awaiter's own reference keeps it alive.
struct ResultState {
    bool done = false;
    QVariant value;
    std::coroutine_handle<> waiting;
};

struct RouteResultAwaiter {
    std::shared_ptr<ResultState> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiting = handle; }
    QVariant await_resume() const { return state->value; }
};

// With an application object, fn runs on a later event-loop pass, in posting order. Without one it
// runs inside the call, so callers must have finished their own state changes first.
void runQueued(std::function<void()> fn) {
    if (QCoreApplication::instance()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn),
                                  Qt::QueuedConnection);
    } else {
        fn();
    }
}

} // namespace

struct Navigator::Route {
    RouteId id = 0;
    QString name;
    RouteKind kind = RouteKind::page;
    bool barrierDismissible = true;
    QPointer<QWidget> widget;
    std::shared_ptr<ResultState> result;
};

// Held by a plain pointer, so no destructor runs at program exit and no widget is deleted after
// the application object is gone.
Navigator& Navigator::root() {
    static Navigator* navigator = new Navigator;
    return *navigator;
}

Navigator::Navigator(QObject* parent)
    : QObject(parent) {
    assertGuiThread();
}

// A widget that died earlier with its host leaves a null QPointer, and deleting null does nothing.
Navigator::~Navigator() {
    for (auto& route : m_routes) {
        delete route->widget.data();
    }
}

RouteId Navigator::push(RouteSpec spec) {
    auto route = std::make_unique<Route>();
    // Incremented before use, so the first id is 1 and 0 stays free to mean "no route" in
    // currentRouteId().
    route->id = ++m_nextId;
    route->name = spec.name;
    route->kind = spec.kind;
    route->barrierDismissible = spec.barrierDismissible;
    // Points at the heap object, not the vector slot, so it stays valid when a nested push from
    // the builder reallocates the vector.
    Route* raw = route.get();
    m_routes.push_back(std::move(route));
    // The route is in front while it is built, so its look-ups belong to it.
    QWidget* widget = nullptr;
    try {
        widget = spec.build ? spec.build() : new QWidget;
    } catch (...) {
        // Searched again by address, since the builder may have pushed or removed routes and the
        // failed one need not be last. Disposing it releases what the registry recorded for it
        // before the exception goes on.
        auto it = std::find_if(m_routes.begin(), m_routes.end(),
                               [raw](const auto& r) { return r.get() == raw; });
        if (it != m_routes.end()) {
            auto failed = std::move(*it);
            m_routes.erase(it);
            dispose(std::move(failed), {});
        }
        throw;
    }
    if (!widget) {
        widget = new QWidget;
    }
    raw->widget = widget;
    if (m_host) {
        if (raw->kind == RouteKind::page) {
            m_host->addPage(widget);
            // Asks for the topmost page rather than this widget: a page pushed by the builder
            // itself lies above this one and must stay visible.
            m_host->showTopPage(currentPage());
        } else {
            m_host->addDialog(widget, raw->barrierDismissible);
        }
    }
    // Copied before the signals, because a handler may remove the route and free the object behind
    // raw.
    const RouteId id = raw->id;
    emit routePushed(id);
    emit currentChanged();
    return id;
}

// The task starts eagerly, so the route is already on the stack when the caller gets the task
// back. The state is attached only after push() returns.
QCoro::Task<QVariant> Navigator::pushForResult(RouteSpec spec) {
    auto state = std::make_shared<ResultState>();
    const RouteId id = push(std::move(spec));
    for (auto& route : m_routes) {
        if (route->id == id) {
            route->result = state;
        }
    }
    // A handler of push()'s signals may already have removed the route. Nothing would then
    // complete the state, so waiting would never end.
    if (!contains(id)) {
        co_return QVariant();
    }
    // A named awaiter: g++ 12 destroys a temporary awaiter with members twice.
    RouteResultAwaiter awaiter{state};
    QVariant result = co_await awaiter;
    co_return result;
}

bool Navigator::back(const QVariant& result) {
    if (m_routes.empty()) {
        return false;
    }
    auto route = std::move(m_routes.back());
    m_routes.pop_back();
    dispose(std::move(route), result);
    if (m_host) {
        m_host->showTopPage(currentPage());
    }
    emit currentChanged();
    return true;
}

// With one route the depth is 1, canPop() is false and that route stays; with two, the upper one
// leaves.
bool Navigator::maybeBack(const QVariant& result) {
    if (!canPop()) {
        return false;
    }
    return back(result);
}

// The old route is disposed before the new one is built, so the two never coexist. currentChanged
// comes once, from push().
RouteId Navigator::replace(RouteSpec spec) {
    if (!m_routes.empty()) {
        auto route = std::move(m_routes.back());
        m_routes.pop_back();
        dispose(std::move(route), {});
    }
    return push(std::move(spec));
}

RouteId Navigator::replaceAll(RouteSpec spec) {
    clear();
    return push(std::move(spec));
}

// With ids 1, 2, 3 and a predicate true only for 1, routes 3 and 2 go in that order and
// currentChanged fires once at the end. A predicate that never holds empties the stack.
void Navigator::popUntil(const std::function<bool(RouteId, const QString&)>& keep) {
    bool changed = false;
    while (!m_routes.empty() && !keep(m_routes.back()->id, m_routes.back()->name)) {
        auto route = std::move(m_routes.back());
        m_routes.pop_back();
        dispose(std::move(route), {});
        changed = true;
    }
    if (changed) {
        if (m_host) {
            m_host->showTopPage(currentPage());
        }
        emit currentChanged();
    }
}

// Emits currentChanged even when the removed route was below the top. An unknown id changes
// nothing and returns false.
bool Navigator::removeRoute(RouteId id, const QVariant& result) {
    auto it =
        std::find_if(m_routes.begin(), m_routes.end(), [id](const auto& r) { return r->id == id; });
    if (it == m_routes.end()) {
        return false;
    }
    auto route = std::move(*it);
    m_routes.erase(it);
    dispose(std::move(route), result);
    if (m_host) {
        m_host->showTopPage(currentPage());
    }
    emit currentChanged();
    return true;
}

void Navigator::clear() {
    if (m_routes.empty()) {
        return;
    }
    // Top first, like a sequence of back() calls.
    while (!m_routes.empty()) {
        auto route = std::move(m_routes.back());
        m_routes.pop_back();
        dispose(std::move(route), {});
    }
    emit currentChanged();
}

// Takes ownership of a route that is already off the stack. The host lets go of the widget before
// its deletion is posted, and the waiter is posted after that, so with an event loop the coroutine
// resumes once the page is gone.
void Navigator::dispose(std::unique_ptr<Route> route, const QVariant& result) {
    QPointer<QWidget> widget = route->widget;
    if (widget) {
        widget->hide();
        if (m_host) {
            m_host->removeRouteWidget(widget);
        }
    }
    emit routeRemoved(route->id);
    Registry::releaseRoute(route->id);
    // Destroyed on the next pass, so a handler inside the page that navigated can finish.
    runQueued([widget] { delete widget.data(); });
    if (auto state = route->result) {
        state->done = true;
        state->value = result;
        // Taking the handle out leaves null behind, so the coroutine can be resumed only once. It
        // is null when nobody has suspended on the state.
        if (auto handle = std::exchange(state->waiting, {})) {
            runQueued([handle] { handle.resume(); });
        }
    }
}

RouteId Navigator::currentRouteId() const {
    return m_routes.empty() ? 0 : m_routes.back()->id;
}

QString Navigator::currentRouteName() const {
    return m_routes.empty() ? QString() : m_routes.back()->name;
}

QWidget* Navigator::currentWidget() const {
    return m_routes.empty() ? nullptr : m_routes.back()->widget.data();
}

// An empty stack reports page, so callers that must tell the cases apart need depth() or
// currentRouteId().
RouteKind Navigator::currentKind() const {
    return m_routes.empty() ? RouteKind::page : m_routes.back()->kind;
}

QWidget* Navigator::widgetOf(RouteId id) const {
    for (const auto& route : m_routes) {
        if (route->id == id) {
            return route->widget.data();
        }
    }
    return nullptr;
}

bool Navigator::contains(RouteId id) const {
    return std::any_of(m_routes.begin(), m_routes.end(),
                       [id](const auto& r) { return r->id == id; });
}

QList<RouteId> Navigator::routeIds() const {
    QList<RouteId> ids;
    for (const auto& route : m_routes) {
        ids.append(route->id);
    }
    return ids;
}

// Dialogs are skipped: with page A under dialog B the answer is A, the page that stays visible
// behind the barrier. Null when the stack holds no page.
QWidget* Navigator::currentPage() const {
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if ((*it)->kind == RouteKind::page) {
            return (*it)->widget.data();
        }
    }
    return nullptr;
}

// Looks at the whole stack, so a dialog covered by a later page still counts.
bool Navigator::isDialogOpen() const {
    return std::any_of(m_routes.begin(), m_routes.end(),
                       [](const auto& r) { return r->kind == RouteKind::dialog; });
}

void Navigator::dismissDialog(QWidget* dialog) {
    for (const auto& route : m_routes) {
        if (route->kind == RouteKind::dialog && route->widget == dialog) {
            if (route->barrierDismissible) {
                removeRoute(route->id, {});
            }
            // Must leave the loop here: removeRoute() erases from the vector being iterated. A
            // dialog that is not dismissible simply ignores the tap.
            return;
        }
    }
}

NavigatorHost* Navigator::host() const {
    return m_host.data();
}

// Attaching replays the existing stack into the host, so routes may be pushed before a host
// exists. Null only detaches.
void Navigator::setHost(NavigatorHost* host) {
    if (m_host == host) {
        return;
    }
    m_host = host;
    if (!host) {
        return;
    }
    // Bottom to top, so later dialogs are raised over earlier ones. A null widget belongs to a
    // route still being built, which push() hands over itself, or to one whose widget was
    // destroyed.
    for (const auto& route : m_routes) {
        if (!route->widget) {
            continue;
        }
        if (route->kind == RouteKind::page) {
            host->addPage(route->widget);
        } else {
            host->addDialog(route->widget, route->barrierDismissible);
        }
    }
    host->showTopPage(currentPage());
}

} // namespace velmora::ui
