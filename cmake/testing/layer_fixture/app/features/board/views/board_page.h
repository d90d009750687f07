#pragma once

#include "app/features/menu/views/menu_page.h"
#include "app/features/orders/widgets/order_row.h"
