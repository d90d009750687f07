#pragma once

namespace velmora {

// The inventory's registrations: the menu cache it reads (when none is registered yet), its
// repository, and the settings rows that open the reports hub and the add-stock page.
class InventoryReportsBinding {
public:
    static void dependencies();
};

} // namespace velmora
