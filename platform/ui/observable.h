#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace velmora::ui {

// A live subscription. Unsubscribes when destroyed or cancelled; move-only. Safe to outlive the
// thing it subscribed to.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel)
        : m_cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(m_cancel, {})) {
            cancel();
        }
    }
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// Several subscriptions dropped together (a page's listeners).
class SubscriptionBag {
public:
    void add(Subscription subscription) { m_subscriptions.push_back(std::move(subscription)); }
    SubscriptionBag& operator+=(Subscription subscription) {
        add(std::move(subscription));
        return *this;
    }
    void clear() { m_subscriptions.clear(); }
    bool isEmpty() const { return m_subscriptions.empty(); }

private:
    std::vector<Subscription> m_subscriptions;
};

namespace detail {

// Keeps a subscription alive as long as a QObject lives.
class SubscriptionHolder : public QObject {
public:
    SubscriptionHolder(QObject* parent, Subscription subscription)
        : QObject(parent)
        , m_subscription(std::move(subscription)) {}

private:
    Subscription m_subscription;
};

template <typename Arg> class ListenerList {
public:
    using Listener = std::function<void(const Arg&)>;

    int add(Listener listener) {
        const int id = ++m_nextId;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void remove(int id) { m_listeners.erase(id); }
    bool isEmpty() const { return m_listeners.empty(); }
    std::size_t size() const { return m_listeners.size(); }

    // Calls every listener registered now; one removed by an earlier listener is skipped, one
    // added by a listener waits for the next notification.
    void notify(const Arg& value) {
        std::vector<int> ids;
        ids.reserve(m_listeners.size());
        for (const auto& [id, listener] : m_listeners) {
            ids.push_back(id);
        }
        for (int id : ids) {
            auto it = m_listeners.find(id);
            if (it != m_listeners.end()) {
                Listener listener = it->second; // a listener may unsubscribe itself
                listener(value);
            }
        }
    }

private:
    int m_nextId = 0;
    std::map<int, Listener> m_listeners;
};

} // namespace detail

// A value whose readers rebuild on change. set() notifies only on a real change (operator==;
// a type without one notifies on every set());
// listeners run synchronously, in subscription order, on the thread that changed the value
// (the GUI thread). Not copyable: hold it as a member and expose a reference.
//
//   Observable<bool> isSwitching{false};
//   auto sub = isSwitching.listen([](bool v) { ... });        // RAII handle
//   isSwitching.bind(widget, [widget](bool v) { ... });        // lives as long as widget
template <typename T> class Observable {
public:
    using Listener = std::function<void(const T&)>;

    Observable()
        : m_value() {}
    explicit Observable(T initial)
        : m_value(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& value() const { return m_value; }
    const T& operator()() const { return m_value; }

    // Stores the value; notifies and returns true when it differs from the current one.
    bool set(T value) {
        if (sameValue(value, m_value)) {
            return false;
        }
        m_value = std::move(value);
        notify();
        return true;
    }

    // Changes the value in place (fn receives T&); notifies when the result differs.
    template <typename Fn> bool modify(Fn&& fn) {
        if constexpr (std::equality_comparable<T>) {
            T before = m_value;
            std::forward<Fn>(fn)(m_value);
            if (before == m_value) {
                return false;
            }
        } else {
            std::forward<Fn>(fn)(m_value);
        }
        notify();
        return true;
    }

    // Notifies every listener with the current value, changed or not.
    void refresh() { notify(); }

    // Listener called after every change with the new value.
    [[nodiscard]] Subscription listen(Listener listener) {
        const int id = m_listeners->add(std::move(listener));
        return Subscription([weak = std::weak_ptr(m_listeners), id] {
            if (auto list = weak.lock()) {
                list->remove(id);
            }
        });
    }

    // Listener that only needs to know something changed.
    [[nodiscard]] Subscription onChanged(std::function<void()> listener) {
        return listen([l = std::move(listener)](const T&) { l(); });
    }

    // Listener kept until `context` is destroyed. With callNow the listener also runs at once
    // with the current value (convenient for "bind and render").
    enum class Initial { skip, callNow };
    void bind(QObject* context, Listener listener, Initial initial = Initial::skip) {
        if (initial == Initial::callNow) {
            listener(m_value);
        }
        new detail::SubscriptionHolder(context, listen(std::move(listener)));
    }

    std::size_t listenerCount() const { return m_listeners->size(); }

private:
    // Types without operator== count every set() as a change.
    static bool sameValue(const T& a, const T& b) {
        if constexpr (std::equality_comparable<T>) {
            return a == b;
        } else {
            return false;
        }
    }
    void notify() { m_listeners->notify(m_value); }

    T m_value;
    std::shared_ptr<detail::ListenerList<T>> m_listeners =
        std::make_shared<detail::ListenerList<T>>();
};

// Controllers' lists, sets and maps: ordinary observables of Qt containers; change them with
// set() or modify().
template <typename T> using ObservableList = Observable<QList<T>>;
template <typename T> using ObservableSet = Observable<QSet<T>>;
template <typename K, typename V> using ObservableMap = Observable<QHash<K, V>>;

// A notification without a value (for "something happened" streams).
class Signal {
public:
    [[nodiscard]] Subscription listen(std::function<void()> listener) {
        const int id = m_listeners->add([l = std::move(listener)](const bool&) { l(); });
        return Subscription([weak = std::weak_ptr(m_listeners), id] {
            if (auto list = weak.lock()) {
                list->remove(id);
            }
        });
    }
    void emitNow() { m_listeners->notify(true); }

private:
    std::shared_ptr<detail::ListenerList<bool>> m_listeners =
        std::make_shared<detail::ListenerList<bool>>();
};

} // namespace velmora::ui
