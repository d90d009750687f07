#pragma once

namespace velmora {

// The settings and back office's registrations, and the settings hub as the shell's Settings
// tab.
class SettingsBinding {
public:
    static void dependencies();
};

} // namespace velmora
