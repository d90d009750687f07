#pragma once

#include "platform/ui/service_registry.h"

namespace velmora {

// The tables feature's controller: registered with the feature, with no state and no operations.
class TablesController : public ui::Service {};

} // namespace velmora
