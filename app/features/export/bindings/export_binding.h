#pragma once

namespace velmora {

// Registers the "Export to Excel" screen and the item sales report as the settings hub's
// "Export" and "Item Sales Report" rows.
class ExportBinding {
public:
    static void dependencies();
};

} // namespace velmora
