#pragma once

#include "app/features/menu/models/menu_line.h"
#include "app/features/orders/models/order_line.h"
#include "app/features/till/models/till_line.h"
