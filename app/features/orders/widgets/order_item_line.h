#pragma once

#include "app/records/table_order.h"

class QWidget;

namespace velmora {

// The two looks of an order line: the dashboard's cards and the kitchen's cards.
enum class OrderItemRowStyle { dashboard, kitchen };

// The layout of one order line inside OrderItemRow: a leading mark (a ticked or empty check box
// while its card selects and the box is shown, else a small tick for a served line), the quantity
// badge ("×2" on the dashboard, a bordered "2x" in the kitchen; green when served, orange while
// waiting), the portion-aware name and, under it, "* " and the remarks.
QWidget* buildOrderItemLine(const OrderLine& item, OrderItemRowStyle style, bool showCheckbox,
                            bool lineSelected, QWidget* parent = nullptr);

} // namespace velmora
