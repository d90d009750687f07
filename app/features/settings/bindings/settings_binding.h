#pragma once

namespace velmora {

// The settings and back office's registrations.
class SettingsBinding {
public:
    static void dependencies();
};

} // namespace velmora
