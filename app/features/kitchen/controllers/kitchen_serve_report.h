#pragma once

#include "app/features/kitchen/services/kitchen_line_serve.h"

namespace velmora {

// Tells the cook what a serve of selected lines did: "Failed to update: <error>", "Could not
// mark items as served. Please try again." when nothing was marked, or that some orders changed
// and were left unmarked. A complete serve says nothing.
void reportKitchenServe(const KitchenServeResult& result);

} // namespace velmora
