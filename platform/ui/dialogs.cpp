/*
 * Builds confirm and text-input dialogs and runs them as routes of the root navigator, with a
 * coroutine waiting for the answer. Each dialog function packs its options into a builder, hands
 * it to showDialog and suspends until the route delivers a QVariant. The builder notes the id of
 * the current route, and the buttons later remove that route with their result. After the wait the
 * QVariant is turned into the typed answer, an invalid one standing for a dialog closed without a
 * value.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::ui {

namespace {

const QString kAccent = QStringLiteral("#F57C35");
const QString kDanger = QStringLiteral("#D32F2F");
const QString kText = QStringLiteral("#1F2937");

// `colour` plays two parts: the background behind white text when filled, the text colour on a
// transparent button otherwise.
QPushButton* makeButton(const QString& text, const QString& objectName, bool filled,
                        const QString& colour, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    if (filled) {
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                             " border: none; border-radius: 6px;"
                                             " padding: 8px 18px; font-weight: 700; }")
                                  .arg(colour));
    } else {
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1;"
                                             " border: none; padding: 8px 14px;"
                                             " font-weight: 600; }")
                                  .arg(colour));
    }
    return button;
}

// The dialog's bold title; nothing for an empty title.
void addTitle(QVBoxLayout* layout, const QString& text, bool wordWrap, QWidget* parent) {
    if (text.isEmpty()) {
        return;
    }
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setWordWrap(wordWrap);
    title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(kText));
    layout->addWidget(title);
}

// Handed back so that each dialog can connect its own click handlers; the parent widget passed to
// addButtonRow owns the buttons.
struct ButtonRow {
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
};

// The right-aligned "cancel" text button and the filled "confirm" button under the content.
ButtonRow addButtonRow(QVBoxLayout* layout, const QString& cancelLabel, const QString& confirmLabel,
                       const QString& confirmColour, QWidget* parent) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonRow row;
    row.cancel = makeButton(cancelLabel, QStringLiteral("cancelButton"), false,
                            QStringLiteral("#555555"), parent);
    row.confirm =
        makeButton(confirmLabel, QStringLiteral("confirmButton"), true, confirmColour, parent);
    buttons->addWidget(row.cancel);
    buttons->addWidget(row.confirm);
    layout->addLayout(buttons);
    return row;
}

// Closes the dialog route that was in front when the dialog was built.
void closeRoute(RouteId route, const QVariant& result) {
    // Naming the route by id keeps a late click from closing another route that has come to the
    // front since.
    Navigator::root().removeRoute(route, result);
}

} // namespace

// The card is created without a parent, so whoever receives it must take ownership. The layout
// makes `content` a child of the card, and deleting the card deletes everything in it. At the
// default width of 360 the side margins of 24 leave 312 pixels for the content.
QWidget* makeDialogCard(QWidget* content, int width) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("dialogCard"));
    // QLabel derives from QFrame, so without the object name in the selector the labels inside the
    // card would get this background and rounding too.
    card->setStyleSheet(
        QStringLiteral("QFrame#dialogCard { background: white; border-radius: 12px; }"));
    card->setFixedWidth(width);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(content);
    return card;
}

// Both parameters are taken by value, which puts them in the coroutine frame, where they outlast a
// suspension. The navigator's result is passed on unchanged, so callers have to handle an invalid
// QVariant themselves.
QCoro::Task<QVariant> showDialog(std::function<QWidget*()> build, DialogOptions options) {
    RouteSpec spec;
    spec.name = options.name.isEmpty() ? QStringLiteral("dialog") : options.name;
    spec.kind = RouteKind::dialog;
    spec.barrierDismissible = options.barrierDismissible;
    spec.build = std::move(build);
    co_return co_await Navigator::root().pushForResult(std::move(spec));
}

// Reduces the dialog's result to yes or no. The builder holds its own copy of the options, so it
// does not depend on this coroutine's frame when the navigator calls it.
QCoro::Task<bool> showConfirmDialog(ConfirmDialogOptions options) {
    // The builder and the options are named before the wait: g++ 12 destroys temporaries of an
    // awaited call expression twice.
    std::function<QWidget*()> build = [options]() -> QWidget* {
        // Read inside the builder because the route does not exist before the push. This relies on
        // the navigator making the new route current before it calls the builder; otherwise the
        // buttons would close the route underneath.
        const RouteId route = Navigator::root().currentRouteId();
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        addTitle(layout, options.title, true, content);
        if (!options.message.isEmpty()) {
            auto* message = new QLabel(options.message, content);
            message->setObjectName(QStringLiteral("dialogMessage"));
            message->setWordWrap(true);
            message->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(kText));
            layout->addWidget(message);
        }
        // With confirmColor empty, destructive gives kDanger and anything else kAccent; a set
        // confirmColor is used as it is.
        const ButtonRow buttons =
            addButtonRow(layout, options.cancelLabel, options.confirmLabel,
                         !options.confirmColor.isEmpty() ? options.confirmColor
                         : options.destructive           ? kDanger
                                                         : kAccent,
                         content);
        // The handlers capture only the id and no widget, so they hold no pointer that could
        // dangle while the route is being removed.
        QObject::connect(buttons.cancel, &QPushButton::clicked,
                         [route] { closeRoute(route, false); });
        QObject::connect(buttons.confirm, &QPushButton::clicked,
                         [route] { closeRoute(route, true); });
        return makeDialogCard(content);
    };
    const DialogOptions dialogOptions{QStringLiteral("confirm"), options.barrierDismissible};
    QCoro::Task<QVariant> shown = showDialog(std::move(build), dialogOptions);
    const QVariant result = co_await std::move(shown);
    // A dismissed dialog delivers an invalid QVariant, which counts as no, just like the cancel
    // button's false.
    co_return result.isValid() && result.toBool();
}

// Cancelling and dismissing both give nullopt, while confirming an empty field gives an empty
// string, so callers can tell "no answer" from "empty answer".
QCoro::Task<std::optional<QString>> showTextInputDialog(TextInputDialogOptions options) {
    // Named before the wait, as in showConfirmDialog.
    std::function<QWidget*()> build = [options]() -> QWidget* {
        const RouteId route = Navigator::root().currentRouteId();
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        addTitle(layout, options.title, false, content);
        if (!options.label.isEmpty()) {
            auto* label = new QLabel(options.label, content);
            label->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(kText));
            layout->addWidget(label);
        }
        auto* field = new QLineEdit(options.initialText, content);
        field->setObjectName(QStringLiteral("inputField"));
        field->setPlaceholderText(options.hint);
        if (options.password) {
            field->setEchoMode(QLineEdit::Password);
        }
        // Set after the initial text, so a limit of 5 cuts an initial "Terrace" to "Terra". Zero
        // or a negative value leaves QLineEdit's own default limit in place.
        if (options.maxLength > 0) {
            field->setMaxLength(options.maxLength);
        }
        field->setStyleSheet(QStringLiteral("QLineEdit { padding: 8px; border: 1px solid #CCCCCC;"
                                            " border-radius: 6px; font-size: 14px; }"));
        layout->addWidget(field);
        auto* error = new QLabel(content);
        error->setObjectName(QStringLiteral("inputError"));
        error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kDanger));
        error->setWordWrap(true);
        // Hidden, the label takes no room in the layout until a validator's message has to be
        // shown.
        error->hide();
        layout->addWidget(error);
        const ButtonRow buttons =
            addButtonRow(layout, options.cancelLabel, options.confirmLabel, kAccent, content);
        // A QPointer turns null when its widget is deleted, so a submit that arrives after the
        // field is gone returns early.
        QPointer<QLineEdit> fieldRef = field;
        QPointer<QLabel> errorRef = error;
        auto submit = [route, fieldRef, errorRef, validator = options.validator] {
            if (!fieldRef) {
                return;
            }
            const QString text = fieldRef->text();
            if (validator) {
                // A non-empty message keeps the dialog open and the text editable; each further
                // attempt validates again, and the first accepted text closes the route.
                const QString problem = validator(text);
                if (!problem.isEmpty()) {
                    errorRef->setText(problem);
                    errorRef->show();
                    return;
                }
            }
            closeRoute(route, text);
        };
        QObject::connect(buttons.cancel, &QPushButton::clicked, [route] { closeRoute(route, {}); });
        QObject::connect(buttons.confirm, &QPushButton::clicked, submit);
        // Enter runs the same handler as the confirm button, so it cannot get past the validator.
        QObject::connect(field, &QLineEdit::returnPressed, submit);
        field->setFocus();
        return makeDialogCard(content);
    };
    // A tap beside this dialog may always dismiss it; unlike the confirm dialog, its options offer
    // no switch for that.
    const DialogOptions dialogOptions{QStringLiteral("input"), true};
    QCoro::Task<QVariant> shown = showDialog(std::move(build), dialogOptions);
    const QVariant result = co_await std::move(shown);
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    co_return result.toString();
}

} // namespace velmora::ui
