#pragma once

namespace velmora {

// The core's registrations: the user repository, the device session (eager, permanent), the
// restaurant session, the print profile and the sync status (long-lived).
class CoreBinding {
public:
    static void dependencies();
};

} // namespace velmora
