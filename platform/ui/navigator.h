#pragma once

#include "platform/ui/service_registry.h" // RouteId

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace velmora::ui {

class NavigatorHost;

enum class RouteKind {
    page,   // fills the host; the page below is hidden
    dialog, // modal, centred over the page below with a dimming barrier
};

// What to show for a route. build() runs after the route is on the stack, so everything the
// page looks up in the registry while it is built belongs to this route.
struct RouteSpec {
    QString name;
    std::function<QWidget*()> build;
    RouteKind kind = RouteKind::page;
    // Dialogs: a tap on the barrier closes the dialog with an empty result.
    bool barrierDismissible = true;
};

// The stack of routes of the application (pages and modal dialogs).
//
// A route that leaves the stack (back, replaceAll, removeRoute) is disposed: its widget is hidden
// at once and destroyed on the next event-loop pass (deleteLater, so a button handler that
// navigates can finish), and the registry releases the instances built while it was in front.
// Without a host (logic tests) the navigator owns the widgets itself.
//
// Threading: GUI thread only.
class Navigator : public QObject {
    Q_OBJECT

public:
    // The application's one navigator.
    static Navigator& root();

    explicit Navigator(QObject* parent = nullptr);
    ~Navigator() override;

    // Puts a route on top and builds it. Returns its id.
    RouteId push(RouteSpec spec);
    // Like push(); completes with the result given to back() when the route leaves, or with an
    // empty QVariant when it leaves otherwise.
    QCoro::Task<QVariant> pushForResult(RouteSpec spec);
    // Removes the top route (with a result for pushForResult). Returns false with an empty stack.
    bool back(const QVariant& result = {});
    // Removes the top route only when another one stays below it.
    bool maybeBack(const QVariant& result = {});
    bool canPop() const { return m_routes.size() > 1; }
    // Replaces the top route (if any) by a new one.
    RouteId replace(RouteSpec spec);
    // Removes every route, then pushes the new one (sign-in, sign-out).
    RouteId replaceAll(RouteSpec spec);
    // Removes the routes above the first route (from the top) for which the predicate is true.
    void popUntil(const std::function<bool(RouteId, const QString&)>& keep);
    // Removes one route wherever it is in the stack.
    bool removeRoute(RouteId id, const QVariant& result = {});
    // Removes every route (without pushing a new one).
    void clear();

    RouteId currentRouteId() const;
    QString currentRouteName() const;
    QWidget* currentWidget() const;
    RouteKind currentKind() const;
    QWidget* widgetOf(RouteId id) const;
    bool contains(RouteId id) const;
    int depth() const { return static_cast<int>(m_routes.size()); }
    QList<RouteId> routeIds() const;
    // The topmost page (not dialog) route's widget.
    QWidget* currentPage() const;
    bool isDialogOpen() const;

    void setHost(NavigatorHost* host);
    NavigatorHost* host() const;

    // A tap on a dialog's barrier: closes it with an empty result when it is dismissible.
    void dismissDialog(QWidget* dialog);

signals:
    void routePushed(velmora::ui::RouteId id);
    void routeRemoved(velmora::ui::RouteId id);
    void currentChanged();

private:
    struct Route;
    void dispose(std::unique_ptr<Route> route, const QVariant& result);

    std::vector<std::unique_ptr<Route>> m_routes;
    QPointer<NavigatorHost> m_host;
    RouteId m_nextId = 0;
};

} // namespace velmora::ui
