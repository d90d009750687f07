#pragma once

namespace velmora {

// The activity log's registrations: its screen among the settings screens. (The audit-log
// service registers itself on first use.)
class ActivityLogBinding {
public:
    static void dependencies();
};

} // namespace velmora
