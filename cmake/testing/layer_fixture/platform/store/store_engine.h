#pragma once

#include "app/core/services/restaurant_session.h"
#include "platform/common/app_error.h"
