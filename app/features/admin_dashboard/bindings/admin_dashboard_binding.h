#pragma once

namespace velmora {

// Registers the admin dashboard as the settings hub's "Dashboard" row.
class AdminDashboardBinding {
public:
    static void dependencies();
};

} // namespace velmora
