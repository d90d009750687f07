#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace velmora {

// The look shared by the ordering screen, the cart and their dialogs, on the system's colours.
class OrderingStyle {
public:
    static QString accent();     // orange: quantities, primary buttons
    static QString darkAccent(); // navy: selected category, stepper, title bar
    static QString error();
    static QString text();
    static QString mutedText();

    static QString bodyTextCss();
    static QString hintTextCss();
    static QString fieldLabelCss();
    static QString errorTextCss();
    static QString lineEditCss();

    static QLabel* dialogTitle(const QString& text, QWidget* parent);
    static QPushButton* filledButton(const QString& text, QWidget* parent);
    static QPushButton* textButton(const QString& text, QWidget* parent);
};

} // namespace velmora
