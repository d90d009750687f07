#pragma once

#include "app/features/orders/models/order_line.h"
#include "platform/ui/dialogs.h"

#include <QObject>
#include <QPushButton>
