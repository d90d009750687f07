/*
 * Supplies the colours, style sheet fragments and ready-made widgets that the ordering dialogs
 * build themselves from. The text helpers splice a colour from the functions above them into a CSS
 * fragment, so changing one colour function reaches every fragment built on it. Everything is
 * static and keeps no state.
 */
#include "app/features/ordering/widgets/ordering_style.h"

#include "app/styles/app_colors.h"

#include <QLabel>
#include <QPushButton>

namespace velmora {

QString OrderingStyle::accent() {
    return AppColors::accent.name();
}
QString OrderingStyle::darkAccent() {
    return AppColors::navy.name();
}
QString OrderingStyle::error() {
    return AppColors::error.name();
}
QString OrderingStyle::text() {
    return QStringLiteral("#1F2937");
}
QString OrderingStyle::mutedText() {
    return QStringLiteral("#6B7280");
}

QString OrderingStyle::bodyTextCss() {
    return QStringLiteral("font-size: 14px; color: %1;").arg(text());
}
QString OrderingStyle::hintTextCss() {
    return QStringLiteral("font-size: 13px; color: %1;").arg(mutedText());
}
QString OrderingStyle::fieldLabelCss() {
    return QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(mutedText());
}
QString OrderingStyle::errorTextCss() {
    return QStringLiteral("font-size: 12px; color: %1;").arg(error());
}
// The QLineEdit selector confines the border and padding to line edits, since Qt style sheets also
// cascade to child widgets.
QString OrderingStyle::lineEditCss() {
    return QStringLiteral("QLineEdit { padding: 8px; border: 1px solid #CCCCCC; border-radius: 6px;"
                          " font-size: 14px; background: white; }");
}

// The parent owns the label. The object name is the same in each dialog, so look it up from within
// one dialog.
QLabel* OrderingStyle::dialogTitle(const QString& title, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(text()));
    return label;
}

// There are no hover, pressed or disabled rules, so the button looks the same in each state. The
// caller sets the object name and connects the click.
QPushButton* OrderingStyle::filledButton(const QString& label, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 6px; padding: 8px 18px;"
                                         " font-weight: 700; }")
                              .arg(accent()));
    return button;
}

QPushButton* OrderingStyle::textButton(const QString& label, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: #555555;"
                                         " border: none; padding: 8px 14px; font-weight: 600; }"));
    return button;
}

} // namespace velmora
