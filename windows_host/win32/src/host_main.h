#pragma once

namespace velmora::host {

// The program from its entry point to its exit code: console, COM, link mode or the main window
// and its message loop. 0 for a normal end and for link mode, 1 when the main window or its
// engine view could not be made.
int RunHost();

} // namespace velmora::host
