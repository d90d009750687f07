#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace velmora::zomato_sheet {

// The sheets' frame inside `owner`: a white card with the drag handle and a header of a symbol,
// a title and a line below it. Gives the card's layout, for the sheet's own parts.
QVBoxLayout* frame(QWidget* owner, const QString& cardName, const QString& symbol,
                   const QString& title, const QString& subtitle);
// The picked or pasted image, across the sheet and cropped to fill; a click opens the viewer.
QLabel* imagePreview(const QByteArray& bytes, int height, QWidget* parent);
// A full-width accent button that shows a spinner instead of its text while busy.
QPushButton* primaryButton(const QString& text, const QString& objectName, QWidget* parent);
void setBusy(QPushButton* button, bool busy, const QString& text);
// A message with an action that opens the ImageKit settings; it stays until used or replaced.
void showWithSettingsAction(const QString& message, const QString& actionLabel);
void showSuccess(const QString& message);

} // namespace velmora::zomato_sheet
