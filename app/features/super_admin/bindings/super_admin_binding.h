#pragma once

namespace velmora {

// The super-admin console's registrations and the builder through which the access gate opens
// the console. Run at start-up and again before the console opens; a type registered twice keeps
// its first registration.
class SuperAdminBinding {
public:
    static void dependencies();
};

} // namespace velmora
