/*
 * Keeps one process-wide map from type to registration, and builds, hands out and tears down the
 * instances in it. A look-up returns the stored instance or runs the lazy factory, then records
 * the owning route and a creation number before the init hook runs. Teardown goes through one
 * helper that detaches the instance, runs its close hook and returns a destroyer, which the caller
 * runs at once or queues for the event loop. The creation numbers let bulk teardown go from newest
 * to oldest.
 */
#include "platform/ui/service_registry.h"

#include "platform/common/debug_log.h"
#include "platform/ui/navigator.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace velmora::ui {

namespace detail {

namespace {

enum class Kind { eager, lazy };

struct Registration {
    // Kept so that tryFind, which receives only the type index, can still give find a name for its
    // error messages.
    QString typeName;
    Kind kind = Kind::eager;
    LazyKind lazyKind = LazyKind::reCreatable;
    Lifetime lifetime = Lifetime::longLived;
    RegistryCore::Factory factory;
    std::optional<RegistryInstance> instance;
    // 0 means that no route owns the instance; releaseRoute ignores 0, so such an instance stays
    // until it is removed explicitly.
    RouteId owner = 0;
    quint64 createdSequence = 0;
    // True only while the factory runs, so that a nested look-up of the same type throws instead
    // of recursing.
    bool building = false;
};

struct State {
    // Node-based: references stay valid while factories register further types.
    std::map<std::type_index, Registration> registrations;
    std::function<RouteId()> routeProvider;
    quint64 sequence = 0;
};

State& state() {
    // The state is never deleted, so it can still be used while other static objects are destroyed
    // at exit.
    static State* s = new State;
    return *s;
}

RouteId currentRoute() {
    auto& s = state();
    if (s.routeProvider) {
        return s.routeProvider();
    }
    return Navigator::root().currentRouteId();
}

// Destroys instances on the next event-loop pass, so that code still running inside one of
// them (a button handler that signed out) can finish.
void destroyLater(std::vector<std::function<void()>> destroyers) {
    if (destroyers.empty()) {
        return;
    }
    auto run = [destroyers = std::move(destroyers)] {
        for (const auto& destroy : destroyers) {
            destroy();
        }
    };
    // Without an application object there is no event loop to deliver a queued call, so the
    // destroyers run at once.
    if (QCoreApplication::instance()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
    } else {
        run();
    }
}

// Runs the close hook and detaches the instance; returns its destroyer.
std::function<void()> release(std::type_index type) {
    auto& regs = state().registrations;
    auto it = regs.find(type);
    if (it == regs.end() || !it->second.instance) {
        return {};
    }
    // A copy, because the reset and the possible erase below destroy the stored one while the hook
    // and the destroyer are still needed.
    RegistryInstance instance = *it->second.instance;
    it->second.instance.reset();
    it->second.owner = 0;
    if (it->second.kind == Kind::lazy && it->second.lazyKind == LazyKind::once) {
        regs.erase(it);
    }
    if (instance.service) {
        // A throwing close hook is logged and swallowed, so the destroyer is still returned and a
        // bulk teardown goes on to the next type.
        try {
            instance.service->onClose();
        } catch (...) {
            debugLog(QStringLiteral("Registry"),
                     QStringLiteral("Close hook failed: %1").arg(currentErrorMessage()));
        }
    }
    return instance.destroy;
}

void runInit(std::type_index type) {
    auto& regs = state().registrations;
    auto it = regs.find(type);
    if (it != regs.end() && it->second.instance && it->second.instance->service) {
        it->second.instance->service->onInit();
    }
}

} // namespace

bool RegistryCore::putEager(std::type_index type, const char* typeName, RegistryInstance instance) {
    auto& s = state();
    if (s.registrations.count(type) != 0) {
        instance.destroy();
        return false;
    }
    Registration& reg = s.registrations[type];
    reg.typeName = QString::fromLatin1(typeName);
    reg.kind = Kind::eager;
    reg.lifetime = Lifetime::longLived;
    reg.instance = instance;
    reg.createdSequence = ++s.sequence;
    runInit(type);
    return true;
}

bool RegistryCore::putLazy(std::type_index type, const char* typeName, Factory factory,
                           LazyKind kind, Lifetime lifetime) {
    auto& s = state();
    if (s.registrations.count(type) != 0) {
        return false;
    }
    Registration& reg = s.registrations[type];
    reg.typeName = QString::fromLatin1(typeName);
    reg.kind = Kind::lazy;
    reg.lazyKind = kind;
    reg.lifetime = lifetime;
    reg.factory = std::move(factory);
    return true;
}

void* RegistryCore::find(std::type_index type, const char* typeName) {
    auto& s = state();
    auto it = s.registrations.find(type);
    if (it == s.registrations.end()) {
        throw RegistryError(
            QStringLiteral("%1 is not registered.").arg(QString::fromLatin1(typeName)));
    }
    Registration& reg = it->second;
    if (reg.instance) {
        return reg.instance->object;
    }
    if (reg.building) {
        throw RegistryError(QStringLiteral("%1 looks itself up while being built.")
                                .arg(QString::fromLatin1(typeName)));
    }
    reg.building = true;
    RegistryInstance instance;
    try {
        instance = reg.factory();
    } catch (...) {
        // Cleared on failure too; otherwise each later look-up would report a self look-up instead
        // of trying the factory again.
        reg.building = false;
        throw;
    }
    reg.building = false;
    reg.instance = instance;
    reg.owner = reg.lifetime == Lifetime::routeScoped ? currentRoute() : 0;
    // Numbered after the factory returned, so dependencies come first: if a controller's factory
    // looks up a new repository, the repository gets 1 and the controller 2, and teardown closes
    // the controller first.
    reg.createdSequence = ++s.sequence;
    runInit(type);
    return instance.object;
}

void* RegistryCore::tryFind(std::type_index type) {
    auto& regs = state().registrations;
    auto it = regs.find(type);
    if (it == regs.end()) {
        return nullptr;
    }
    // Only a missing registration gives nullptr; an exception from the factory or a self look-up
    // still reaches the caller.
    return find(type, it->second.typeName.toLatin1().constData());
}

bool RegistryCore::isRegistered(std::type_index type) {
    return state().registrations.count(type) != 0;
}

bool RegistryCore::isCreated(std::type_index type) {
    auto& regs = state().registrations;
    auto it = regs.find(type);
    return it != regs.end() && it->second.instance.has_value();
}

bool RegistryCore::remove(std::type_index type) {
    auto& regs = state().registrations;
    if (regs.count(type) == 0) {
        return false;
    }
    auto destroy = release(type);
    // Erases by key because release() may already have erased a `once` registration, which would
    // leave an iterator dangling.
    regs.erase(type);
    if (destroy) {
        // Deletes immediately, unlike releaseRoute, so the caller must not be running inside the
        // instance it removes.
        destroy();
    }
    return true;
}

} // namespace detail

void Registry::releaseRoute(RouteId route) {
    if (route == 0) {
        return;
    }
    auto& regs = detail::state().registrations;
    // The types are collected first because release() can erase map entries, which must not happen
    // under the loop above.
    std::vector<std::pair<quint64, std::type_index>> owned;
    for (const auto& [type, reg] : regs) {
        if (reg.instance && reg.kind == detail::Kind::lazy &&
            reg.lifetime == Lifetime::routeScoped && reg.owner == route) {
            owned.emplace_back(reg.createdSequence, type);
        }
    }
    // Newest first: a controller goes before the repository it was built with.
    std::sort(owned.begin(), owned.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::function<void()>> destroyers;
    for (const auto& [sequence, type] : owned) {
        // The destroyer is empty when the close hook of a newer instance has already released this
        // type.
        if (auto destroy = detail::release(type)) {
            destroyers.push_back(std::move(destroy));
        }
    }
    detail::destroyLater(std::move(destroyers));
}

void Registry::setRouteProvider(std::function<RouteId()> provider) {
    detail::state().routeProvider = std::move(provider);
}

void Registry::resetForTesting() {
    auto& regs = detail::state().registrations;
    std::vector<std::pair<quint64, std::type_index>> all;
    for (const auto& [type, reg] : regs) {
        all.emplace_back(reg.createdSequence, type);
    }
    // Lazy types that were never built have number 0 and sort last; release() does nothing for
    // them.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [sequence, type] : all) {
        if (auto destroy = detail::release(type)) {
            destroy();
        }
    }
    regs.clear();
}

} // namespace velmora::ui
