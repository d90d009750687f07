#pragma once

namespace velmora {

// The sign-in registrations: the authentication repository and the sign-in controller. Also
// installs the builders of the sign-in screen and the access gate for the stack-replacing
// navigations of the core.
class AuthBinding {
public:
    static void dependencies();
};

} // namespace velmora
