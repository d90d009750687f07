#pragma once

#include "platform/docstore/docstore.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// Listens to the restaurant's menu categories (`menus` in the scope in use). A failed snapshot
// shows as an empty one; a listener that cannot start is logged under the tag, shows an empty
// snapshot at once and gives nothing.
std::optional<docstore::ListenerRegistration>
watchMenuCategories(std::function<void(const docstore::QuerySnapshot&)> show,
                    const QString& logTag);

} // namespace velmora
