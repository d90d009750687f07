#pragma once

namespace velmora {

// The menu catalogue's registrations: the menu cache, the automatic re-stock, the (empty)
// menu setup repository and controller, and the permanent menu sync coordinator. Also hands
// the restaurant session the cache's pause, rebind and reset steps.
class MenuSetupBinding {
public:
    static void dependencies();
};

} // namespace velmora
