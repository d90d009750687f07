/*
 * Asks for a mobile number in a modal card and hands it back through a coroutine. show() builds
 * the widget with a close action that removes the dialog's route. Typing runs through a digit
 * filter and then refreshes the preview, while Enter and Send both go to submit(), which closes
 * only with a number that passes the rule. The value given to the close action becomes the result
 * of show(), where an invalid QVariant stands for Cancel.
 */
#include "app/core/widgets/whatsapp_share_phone_dialog.h"

#include "app/core/utils/phone_number_rule.h"
#include "app/styles/app_colors.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

namespace velmora {

namespace {

const QString kText = QStringLiteral("#1F2937");
const QString kMutedText = QStringLiteral("#6B7280");

QPushButton* dialogButton(const QString& label, const QString& css, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(css);
    return button;
}

} // namespace

QString WhatsAppSharePhoneDialog::normalizePhone(const QString& phone) {
    return PhoneNumberRule::normalizePhone(phone);
}

// A returned value is the text of the problem, which submit() shows as it stands; nullopt means
// the number is accepted.
std::optional<QString> WhatsAppSharePhoneDialog::validatePhone(const QString& phone) {
    return PhoneNumberRule::validatePhone(phone);
}

QString WhatsAppSharePhoneDialog::formatForDisplay(const QString& phone) {
    return PhoneNumberRule::formatForDisplay(phone);
}

QCoro::Task<std::optional<QString>> WhatsAppSharePhoneDialog::show() {
    std::function<QWidget*()> dialogBuild = [] {
        // The id is read while the dialog is being built and kept by value, so the close action
        // removes this route and not whichever one is on top later. It relies on the dialog's
        // route already being the current one when the build function runs.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* dialog = new WhatsAppSharePhoneDialog(
            [route](QVariant value) { ui::Navigator::root().removeRoute(route, value); });
        return ui::makeDialogCard(dialog, 400);
    };
    const ui::DialogOptions dialogOptions{QStringLiteral("whatsapp_share_phone"), false};
    const QVariant result = co_await ui::showDialog(std::move(dialogBuild), dialogOptions);
    // Validity separates Cancel from Send, not emptiness: a QVariant holding an empty QString is
    // still valid and would come back as a number.
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    const QString number = result.toString();
    co_return number;
}

// The widget never closes itself; it calls the close action, which in show() removes the route the
// widget lives in. Code added after a call of m_close should therefore not count on the dialog
// still being there.
WhatsAppSharePhoneDialog::WhatsAppSharePhoneDialog(std::function<void(QVariant)> close,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("whatsAppSharePhoneDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Send bill on WhatsApp"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(kText));
    layout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Enter the customer's 10-digit mobile. The bill PDF is "
                                           "uploaded and a download link is sent on WhatsApp."),
                            this);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(kText));
    layout->addWidget(text);

    auto* label = new QLabel(QStringLiteral("Mobile number"), this);
    label->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(kMutedText));
    layout->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("mobileField"));
    m_field->setInputMethodHints(Qt::ImhDialableCharactersOnly | Qt::ImhDigitsOnly);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 8px; border: 1px solid #CCCCCC; border-radius: 6px;"
                       " font-size: 14px; background: white; }"));
    layout->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("mobileError"));
    m_error->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1;").arg(AppColors::error.name()));
    m_error->setWordWrap(true);
    // The error and the preview both start hidden, and a hidden widget takes no room in the
    // layout, so the card grows only when one of them has something to say.
    m_error->hide();
    layout->addWidget(m_error);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("mobilePreview"));
    m_preview->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(kMutedText));
    m_preview->hide();
    layout->addWidget(m_preview);

    auto* buttons = new QHBoxLayout;
    // The stretch takes up the free width and pushes both buttons to the right edge.
    buttons->addStretch(1);
    m_cancel = dialogButton(QStringLiteral("Cancel"),
                            QStringLiteral("QPushButton { background: transparent; color: #555555;"
                                           " border: none; padding: 8px 14px; font-weight: 600; }"),
                            this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_send = dialogButton(QStringLiteral("Send"),
                          QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 6px; padding: 8px 18px;"
                                         " font-weight: 700; }")
                              .arg(AppColors::accent.name()),
                          this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    layout->addLayout(buttons);

    // textChanged also fires for text set by code, not just for typing, so the filter sees every
    // way text gets in. That is also why the filter has to block the signal while it writes.
    connect(m_field, &QLineEdit::textChanged, this, &WhatsAppSharePhoneDialog::onTextChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &WhatsAppSharePhoneDialog::submit);
    connect(m_send, &QPushButton::clicked, this, &WhatsAppSharePhoneDialog::submit);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_close(QVariant()); });
    m_field->setFocus();
}

// Runs after the text is already in the field and corrects it there: "98a7" is replaced by "987".
void WhatsAppSharePhoneDialog::onTextChanged(const QString& text) {
    // Only digits come in, typed or pasted.
    QString digits;
    int cursor = m_field->cursorPosition();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The comparison admits just the ASCII digits; QChar::isDigit() would also let in the
        // digits of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        } else if (i < cursor) {
            --cursor;
        }
    }
    // Text that is already clean is left alone, since setText() would throw away the field's undo
    // history.
    if (digits != text) {
        // Without the blocker setText() would emit textChanged and enter this method a second
        // time.
        const QSignalBlocker block(m_field);
        m_field->setText(digits);
        m_field->setCursorPosition(std::max(cursor, 0));
    }
    // The preview reads the field and not the argument, so it has to come after the filtered text
    // has been written back.
    updatePreview();
}

// Shows the number as the phone rule formats it and skips the label when that text is unchanged.
// m_shownPreview starts as a null string, which compares equal to an empty one, so an empty first
// result returns early and the label stays hidden.
void WhatsAppSharePhoneDialog::updatePreview() {
    const QString display = formatForDisplay(m_field->text());
    if (display == m_shownPreview) {
        return;
    }
    m_shownPreview = display;
    m_preview->setText(QStringLiteral("WhatsApp will open for ") + display);
    // An empty result hides the whole line; otherwise the lead-in would stand there without a
    // number.
    m_preview->setVisible(!display.isEmpty());
}

// Shared by Enter and the Send button, so both obey the same rule.
void WhatsAppSharePhoneDialog::submit() {
    if (const std::optional<QString> problem = validatePhone(m_field->text())) {
        m_error->setText(*problem);
        m_error->show();
        // The dialog stays open with the typed number in place, ready to be corrected.
        return;
    }
    m_close(normalizePhone(m_field->text().trimmed()));
}

} // namespace velmora
