#pragma once

#include "app/styles/app_style.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <functional>

namespace velmora::ui {
struct BottomSheetOptions;
}
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace velmora::zomato_sheet {

// The bottom sheet the two sheets are shown in (their width, a close button, Escape and a tap
// above it close them).
ui::BottomSheetOptions sheetOptions(const QString& routeName);
// The sheets' frame inside `owner`: a white card with a header of a symbol, a title and a line
// below it. Gives the card's layout, for the sheet's own parts.
QVBoxLayout* frame(QWidget* owner, const QString& cardName, AppIcon symbol, const QString& title,
                   const QString& subtitle);
// The picked or pasted image, across the sheet and cropped to fill; a click opens the viewer.
QLabel* imagePreview(const QByteArray& bytes, int height, QWidget* parent);
// A full-width accent button.
QPushButton* primaryButton(const QString& text, const QString& objectName, QWidget* parent);
// While busy the button is disabled and shows a spinner ("busySpinner") in place of its text.
void setBusy(QPushButton* button, bool busy, const QString& text,
             const QColor& spinnerColor = Qt::white);
// A message with an action that opens the ImageKit settings; it stays until used or replaced.
void showWithSettingsAction(const QString& message, const QString& actionLabel);
void showSuccess(const QString& message);
// An upload failure as the sheets show it: the authentication failure sends the user to
// "Use default keys" only where the operator provided default keys (the button shows only then).
QString uploadErrorText(const QString& text);

} // namespace velmora::zomato_sheet
