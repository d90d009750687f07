#pragma once

namespace velmora {

// Menu stock's registrations: the repository and controller (lazy, re-created after release),
// the stock screen under the settings hub's "Stock Management" row, and the emptying of the
// selection at a restaurant switch.
class StockBinding {
public:
    static void dependencies();
};

} // namespace velmora
