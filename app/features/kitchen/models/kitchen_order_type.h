#pragma once

namespace velmora {

// The kinds of order the kitchen board can be narrowed to, in the order-type bar's order (the
// position is what the device stores).
enum class KitchenOrderType { all, table, takeAway, zomato };

} // namespace velmora
