#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace velmora::ui {

struct DialogOptions {
    QString name;
    bool barrierDismissible = true;
};

// Shows a widget as a modal dialog route of the root navigator; completes with the value the
// dialog passes to Navigator::root().back(value), or an empty QVariant when it is dismissed.
QCoro::Task<QVariant> showDialog(std::function<QWidget*()> build, DialogOptions options = {});

struct ConfirmDialogOptions {
    QString title;
    QString message;
    QString confirmLabel = QStringLiteral("OK");
    QString cancelLabel = QStringLiteral("Cancel");
    // Confirm button in the warning red instead of the accent colour.
    bool destructive = false;
    // A colour of the confirm button's own ("#3498DB"); wins over destructive.
    QString confirmColor;
    bool barrierDismissible = true;
};

// A title, a message and two buttons (object names "confirmButton", "cancelButton").
// True only when the confirm button was pressed.
QCoro::Task<bool> showConfirmDialog(ConfirmDialogOptions options);

struct TextInputDialogOptions {
    QString title;
    QString label;
    QString hint;
    QString initialText;
    QString confirmLabel = QStringLiteral("OK");
    QString cancelLabel = QStringLiteral("Cancel");
    // Returns an error text for an unacceptable input (shown under the field), or empty.
    std::function<QString(const QString&)> validator;
    bool password = false;
    int maxLength = 0; // 0: no limit
};

// A one-line text field (object name "inputField") with confirm/cancel; Enter confirms. The
// entered text, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<QString>> showTextInputDialog(TextInputDialogOptions options);

// The card every dialog of the system sits on (white, rounded, padded); build() functions may
// use it as their root widget.
QWidget* makeDialogCard(QWidget* content, int width = 360);

} // namespace velmora::ui
