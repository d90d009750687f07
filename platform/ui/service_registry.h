#pragma once

#include "platform/common/app_error.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace velmora::ui {

// Identity of a navigation route (see navigator.h). 0 means "no route".
using RouteId = quint64;

// Optional base of registered types: the registry calls onInit() right after it stored a new
// instance and onClose() just before it releases one. Plain types (without this base) are
// registered the same way and get no hooks.
class Service {
public:
    virtual ~Service() = default;
    virtual void onInit() {}
    virtual void onClose() {}
};

// What happens to a lazy registration after its instance was released.
enum class LazyKind {
    reCreatable, // the next look-up builds a fresh instance (and runs onInit again)
    once,        // the type is no longer registered
};

// Whether a lazy instance is released with the route that was in front when it was built.
enum class Lifetime {
    routeScoped, // released when that route leaves the navigation stack
    longLived,   // kept until removed explicitly (the process-wide services)
};

class RegistryError : public AppError {
public:
    using AppError::AppError;
};

namespace detail {

struct RegistryInstance {
    void* object = nullptr;
    Service* service = nullptr; // non-null when the type derives from Service
    std::function<void()> destroy;
};

template <typename T> RegistryInstance makeRegistryInstance(std::unique_ptr<T> object) {
    RegistryInstance instance;
    T* raw = object.release();
    instance.object = raw;
    if constexpr (std::is_base_of_v<Service, T>) {
        instance.service = static_cast<Service*>(raw);
    }
    instance.destroy = [raw] { delete raw; };
    return instance;
}

// The untyped core of the registry (service_registry.cpp).
class RegistryCore {
public:
    using Factory = std::function<RegistryInstance()>;

    static bool putEager(std::type_index type, const char* typeName, RegistryInstance instance);
    static bool putLazy(std::type_index type, const char* typeName, Factory factory, LazyKind kind,
                        Lifetime lifetime);
    static void* find(std::type_index type, const char* typeName);
    static void* tryFind(std::type_index type);
    static bool isRegistered(std::type_index type);
    static bool isCreated(std::type_index type);
    static bool remove(std::type_index type);
};

} // namespace detail

// The process-wide service registry: instances keyed by their type.
//
// Registration kinds:
// - put<T>(instance or factory): eager and permanent; built now, never released automatically.
// - lazyPut<T>(factory, LazyKind::reCreatable): built at the first look-up; after a release the
//   next look-up builds a new one.
// - lazyPut<T>(factory, LazyKind::once): built at the first look-up; after a release the type is
//   no longer registered.
// A lazy instance belongs to the navigation route that was in front when it was built and is
// released (onClose, then destroyed on the next event-loop pass) when that route leaves the
// stack, unless it was registered with Lifetime::longLived. An instance built while no route is
// on the stack belongs to no route and is kept.
//
// Registering a type that is already registered is ignored (returns false; an instance handed to
// put() is then destroyed without hooks, a factory is never called).
//
// Threading: GUI thread only.
class Registry {
public:
    template <typename T> static bool put(std::unique_ptr<T> instance) {
        if (isRegistered<T>()) {
            return false;
        }
        return detail::RegistryCore::putEager(typeid(T), typeid(T).name(),
                                              detail::makeRegistryInstance<T>(std::move(instance)));
    }

    // Eager registration through a factory returning std::unique_ptr<T> (or T*); the factory
    // runs now, unless T is already registered.
    template <typename T, typename Factory>
    requires std::is_invocable_v<Factory>
    static bool put(Factory&& factory) {
        if (isRegistered<T>()) {
            return false;
        }
        return put<T>(std::unique_ptr<T>(toUnique<T>(factory())));
    }

    template <typename T, typename Factory>
    requires std::is_invocable_v<Factory>
    static bool lazyPut(Factory&& factory, LazyKind kind = LazyKind::reCreatable,
                        Lifetime lifetime = Lifetime::routeScoped) {
        if (isRegistered<T>()) {
            return false;
        }
        return detail::RegistryCore::putLazy(
            typeid(T), typeid(T).name(),
            [f = std::forward<Factory>(factory)]() mutable {
                return detail::makeRegistryInstance<T>(std::unique_ptr<T>(toUnique<T>(f())));
            },
            kind, lifetime);
    }

    // The instance of T, built now for a lazy registration. Throws RegistryError when T is not
    // registered (or its factory looks itself up while being built).
    template <typename T> static T& find() {
        return *static_cast<T*>(detail::RegistryCore::find(typeid(T), typeid(T).name()));
    }

    // The instance of T (built now when lazy), or nullptr when T is not registered. For optional
    // collaborators.
    template <typename T> static T* tryFind() {
        return static_cast<T*>(detail::RegistryCore::tryFind(typeid(T)));
    }

    template <typename T> static bool isRegistered() {
        return detail::RegistryCore::isRegistered(typeid(T));
    }

    // True when T is registered and its instance exists (a lazy one was already looked up).
    template <typename T> static bool isCreated() {
        return detail::RegistryCore::isCreated(typeid(T));
    }

    // Releases the instance (onClose) and removes the registration, whatever its kind.
    template <typename T> static bool remove() { return detail::RegistryCore::remove(typeid(T)); }

    // Releases every instance built while the given route was in front (except long-lived
    // and permanent ones). The navigator calls this when a route leaves the stack.
    static void releaseRoute(RouteId route);

    // Where the registry learns which route is in front. Defaults to the root navigator.
    static void setRouteProvider(std::function<RouteId()> provider);

    // Closes and removes everything (reverse order of creation). For tests.
    static void resetForTesting();

private:
    template <typename T, typename R> static std::unique_ptr<T> toUnique(R&& result) {
        if constexpr (std::is_pointer_v<std::decay_t<R>>) {
            return std::unique_ptr<T>(result);
        } else {
            return std::unique_ptr<T>(std::move(result));
        }
    }
};

} // namespace velmora::ui
