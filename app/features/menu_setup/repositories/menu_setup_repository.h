#pragma once

namespace velmora {

// Registered for the menu setup screens, which read and write the menu collections themselves.
class MenuSetupRepository {};

} // namespace velmora
