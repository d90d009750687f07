#pragma once

#include "app/core/models/order_name.h"
#include "app/records/record_fields.h"
#include <QString>
#include <QtGui/QColor>
