#pragma once

#include "app/core/services/notice.h"

namespace velmora {

// Shows the notice in the application's message bar (replacing the one showing).
void showNotice(const Notice& notice);

} // namespace velmora
