#pragma once

namespace velmora::order_card_grid {

// The grid of order cards on both boards: up to 600 px is compact; 2 columns up to 600, 3 up to
// 900, 4 up to 1200, else 5.
bool isCompactWidth(int width);
int columnCount(int width);

} // namespace velmora::order_card_grid
