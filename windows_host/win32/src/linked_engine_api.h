#pragma once

#include "platform/engine/velmora_engine.h"

namespace velmora::host {

// The engine the program is linked to, as a table of its functions.
const VelmoraEngineApi& linkedEngineApi();

} // namespace velmora::host
