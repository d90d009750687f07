#pragma once

#include "app/styles/app_style.h"

#include <QString>

class QPushButton;
class QWidget;

namespace velmora {

// A round, accent-bordered button drawing a symbol: the "Less" / "More" quantity steps of a
// bill's line.
QPushButton* quantityStepButton(AppIcon symbol, const QString& tip, int diameter, QWidget* parent);

} // namespace velmora
