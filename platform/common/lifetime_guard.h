#pragma once

#include <memory>

namespace velmora {

// Tells code that resumes later (a coroutine after an await, a queued callback) whether the
// object it works for still exists. The object keeps a LifetimeGuard as a member; the waiting
// code keeps a Watch taken before it waits and checks alive() before touching the object.
// Declare the guard as the last member, so that it ends before the members the waiting code
// uses. A destructor that still makes waiting code run (aborting a download resumes its
// coroutine) calls release() first.
//
// Threading: the object's thread (the guard is destroyed with the object there).
class LifetimeGuard {
public:
    class Watch {
    public:
        Watch() = default; // watches nothing: never alive
        bool alive() const { return !m_token.expired(); }
        explicit operator bool() const { return alive(); }

    private:
        friend class LifetimeGuard;
        explicit Watch(std::weak_ptr<const int> token)
            : m_token(std::move(token)) {}
        std::weak_ptr<const int> m_token;
    };

    LifetimeGuard() = default;
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    Watch watch() const { return Watch(m_token); }
    // Ends every watch taken; watches taken afterwards are never alive either.
    void release() { m_token.reset(); }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

} // namespace velmora
