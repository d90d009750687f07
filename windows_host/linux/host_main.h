#pragma once

#include "platform/engine/velmora_engine.h"
#include "windows_host/runner/engine_project.h"

#include <string>
#include <vector>

namespace velmora::host {

// The process's arguments without the program name. An argument that is not valid UTF-8 is
// passed on as an empty text, in its place.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// True when an argument is "--help" or "-h": the program prints usageText() and exits with 0,
// without a window or display.
bool asksForHelp(const std::vector<std::string>& arguments);
const char* usageText();

// Normal mode once the QApplication exists: the main window with the engine of the project,
// until it is closed. 0 after the window closed, 1 when the window or its engine view could
// not be made.
int runMainWindow(const VelmoraEngineApi& api, const EngineProject& project);

// The program: link mode when an argument is a link of the URL scheme (handled without any
// window or display, exit code 0), the usage text for --help (exit code 0), else the URL
// scheme's registration, the engine from the data folder beside the executable and the main
// window. Exit code 0, or 1 when the window
// or its engine view could not be made.
int RunHost(int argc, char** argv);

} // namespace velmora::host
