#pragma once

#include "platform/ui/service_registry.h"

namespace velmora {

// Images shared into the application from other programs would arrive here; the desktop build
// receives none, so the service has no operations. Registered once, permanently.
class ZomatoShareIntentService : public ui::Service {};

} // namespace velmora
