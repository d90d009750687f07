#pragma once

namespace velmora {

// The shell's registration: its controller, created afresh for every shell.
class ShellBinding {
public:
    static void dependencies();
};

} // namespace velmora
