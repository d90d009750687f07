#pragma once

namespace velmora {

// The inventory's registrations: the menu cache it reads (when none is registered yet) and its
// repository.
class InventoryReportsBinding {
public:
    static void dependencies();
};

} // namespace velmora
