#pragma once

#include "platform/engine/velmora_engine.h"

#include <string>
#include <vector>

// A small engine of our own behind velmora_engine.h, for the Win32 build of the host where
// the application module's engine is not available: its view is a child window that paints a
// plain frame, it reports its first frame after drawing it (also while the host window is
// hidden), and it records what the host asked of it. With the environment variable
// VELMORA_STANDIN_ENGINE_LOG set to a file path it appends one line per event to that file,
// so that tests can follow a program run from outside the process.
namespace velmora::standin {

// A message that the stand-in handles itself when a host offers it, with this result.
inline constexpr unsigned kEngineHandledMessage = 0x8000 + 0x0123; // WM_APP + 0x123
inline constexpr long kEngineHandledResult = 42;

const std::vector<std::string>& registeredPlugins(VelmoraEngineRef engine);
const std::vector<std::string>& entrypointArguments(VelmoraEngineRef engine);
int fontReloads(VelmoraEngineRef engine);
int framesDrawn(VelmoraViewRef view);
int liveViews();

// The next view controller gets no view, as when the application does not start.
void failNextView();

} // namespace velmora::standin
