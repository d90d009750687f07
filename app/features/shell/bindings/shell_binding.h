#pragma once

namespace velmora {

// The shell's registration: its controller, created afresh for every shell, and the builder
// through which the access gate opens the shell.
class ShellBinding {
public:
    static void dependencies();
};

} // namespace velmora
