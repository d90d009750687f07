/*
 * Picks the grid's column count by width; a limit belongs to the narrower step, so 900 gives 3 and
 * 901 gives 4.
 */
#include "app/features/orders/models/order_card_grid.h"

namespace velmora::order_card_grid {

bool isCompactWidth(int width) {
    return width <= 600;
}

int columnCount(int width) {
    if (width > 1200) {
        return 5;
    }
    if (width > 900) {
        return 4;
    }
    if (width > 600) {
        return 3;
    }
    return 2;
}

} // namespace velmora::order_card_grid
