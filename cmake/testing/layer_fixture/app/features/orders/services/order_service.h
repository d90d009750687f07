#pragma once

#include "app/features/orders/views/order_page.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/observable.h"

#include <QLabel>
#include <QString>
#include <QtWidgets/QDialog>
