#pragma once

namespace velmora {

// The tables feature's registrations: the open-order repository, the shared open-order query, the
// serve bell and the order-completion alert. Also hands the restaurant
// session the shared query's pause and resume steps for a restaurant switch, and gives the shell
// its dashboard page.
class TablesBinding {
public:
    static void dependencies();
};

} // namespace velmora
