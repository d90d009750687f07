/*
 * Builds a fixed-size round icon button with its own style sheet. The caller connects its click,
 * and the given parent owns it.
 */
#include "app/features/transactions/widgets/quantity_step_button.h"

#include "app/styles/app_colors.h"

#include <QPushButton>

namespace velmora {

QPushButton* quantityStepButton(AppIcon symbol, const QString& tip, int diameter, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(diameter, diameter);
    button->setIcon(AppStyle::icon(symbol, AppColors::accent, 18));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    // %1 and %2 are filled by the two-string arg(), then %3 by the number. Half the diameter
    // rounds the square into a circle: 32 gives a radius of 16.
    button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1;"
                                         " border-radius: %3px; padding: 0; text-align: center; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(AppColors::accent.name(), AppStyle::rgba(AppColors::accent, 24))
                              .arg(diameter / 2));
    return button;
}

} // namespace velmora
