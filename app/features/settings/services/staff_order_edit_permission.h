#pragma once

// The order-edit and mark-as-delivered permissions live with the core services, where the
// dashboard, the ordering screen and the settings screens all reach them.
#include "app/core/services/staff_order_edit_permission.h"
