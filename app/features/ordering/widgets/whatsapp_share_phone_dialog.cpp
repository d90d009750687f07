/*
 * Asks for a mobile number and returns it normalised to an awaiting caller, or nothing when
 * cancelled. Each edit is reduced to digits and then shown in a preview line; submit() validates
 * the field and closes the route with the number, which show() receives as a QVariant. The phone
 * rules themselves come from PhoneNumberRule, so the dialog only decides when to apply them.
 */
#include "app/features/ordering/widgets/whatsapp_share_phone_dialog.h"

#include "app/core/utils/phone_number_rule.h"
#include "app/features/ordering/widgets/ordering_style.h"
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

QString WhatsAppSharePhoneDialog::normalizePhone(const QString& phone) {
    return PhoneNumberRule::normalizePhone(phone);
}

// The returned text is the message to show; nullopt means the number is accepted.
std::optional<QString> WhatsAppSharePhoneDialog::validatePhone(const QString& phone) {
    return PhoneNumberRule::validatePhone(phone);
}

QString WhatsAppSharePhoneDialog::formatForDisplay(const QString& phone) {
    return PhoneNumberRule::formatForDisplay(phone);
}

QCoro::Task<std::optional<QString>> WhatsAppSharePhoneDialog::show() {
    std::function<QWidget*()> dialogBuild = [] {
        // Taken while the dialog is being built, so that the close callback removes this dialog's
        // route by id. It relies on that route being current when the builder runs.
        const ui::RouteId route = ui::Navigator::root().currentRouteId();
        auto* dialog = new WhatsAppSharePhoneDialog(
            [route](QVariant value) { ui::Navigator::root().removeRoute(route, value); });
        return ui::makeDialogCard(dialog, 400);
    };
    const ui::DialogOptions dialogOptions{QStringLiteral("whatsapp_share_phone"), false};
    const QVariant result = co_await ui::showDialog(std::move(dialogBuild), dialogOptions);
    // Cancel closes with an invalid QVariant. submit() passes a QString, which makes a valid one.
    if (!result.isValid()) {
        co_return std::nullopt;
    }
    const QString number = result.toString();
    co_return number;
}

// The close callback is called without a null check by Cancel and submit(), so it must be
// callable.
WhatsAppSharePhoneDialog::WhatsAppSharePhoneDialog(std::function<void(QVariant)> close,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_close(std::move(close)) {
    setObjectName(QStringLiteral("whatsAppSharePhoneDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(OrderingStyle::dialogTitle(QStringLiteral("Send bill on WhatsApp"), this));
    auto* text = new QLabel(QStringLiteral("Enter the customer's 10-digit mobile. The bill PDF is "
                                           "uploaded and a download link is sent on WhatsApp."),
                            this);
    text->setWordWrap(true);
    text->setStyleSheet(OrderingStyle::bodyTextCss());
    layout->addWidget(text);

    auto* label = new QLabel(QStringLiteral("Mobile number"), this);
    label->setStyleSheet(OrderingStyle::fieldLabelCss());
    layout->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("mobileField"));
    // Input hints only suggest a keypad to an on-screen keyboard; they do not restrict what is
    // entered, so onTextChanged() does the filtering.
    m_field->setInputMethodHints(Qt::ImhDialableCharactersOnly | Qt::ImhDigitsOnly);
    m_field->setStyleSheet(OrderingStyle::lineEditCss());
    layout->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("mobileError"));
    m_error->setStyleSheet(OrderingStyle::errorTextCss());
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("mobilePreview"));
    m_preview->setStyleSheet(OrderingStyle::hintTextCss());
    m_preview->hide();
    layout->addWidget(m_preview);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = OrderingStyle::textButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_send = OrderingStyle::filledButton(QStringLiteral("Send"), this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    layout->addLayout(buttons);

    // textChanged also fires for text set from code, unlike textEdited, so such text is filtered
    // too.
    connect(m_field, &QLineEdit::textChanged, this, &WhatsAppSharePhoneDialog::onTextChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &WhatsAppSharePhoneDialog::submit);
    connect(m_send, &QPushButton::clicked, this, &WhatsAppSharePhoneDialog::submit);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_close(QVariant()); });
    m_field->setFocus();
}

void WhatsAppSharePhoneDialog::onTextChanged(const QString& text) {
    // Only digits come in, typed or pasted.
    QString digits;
    int cursor = m_field->cursorPosition();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Compares with ASCII digits, because QChar::isDigit() would also let in digits of other
        // scripts. Pasting "+91 98765" leaves "9198765".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        } else if (i < cursor) {
            --cursor;
        }
    }
    if (digits != text) {
        // Without the blocker, setText() would emit textChanged and enter this slot again. Text
        // that is already all digits is not written back.
        const QSignalBlocker block(m_field);
        m_field->setText(digits);
        m_field->setCursorPosition(std::max(cursor, 0));
    }
    // Called directly, since the blocked signal cannot bring the preview up to date.
    updatePreview();
}

// Skips the label when the formatted number has not changed. An empty result hides the line, so
// the prefix is not seen without a number after it.
void WhatsAppSharePhoneDialog::updatePreview() {
    const QString display = formatForDisplay(m_field->text());
    if (display == m_shownPreview) {
        return;
    }
    m_shownPreview = display;
    m_preview->setText(QStringLiteral("WhatsApp will open for ") + display);
    m_preview->setVisible(!display.isEmpty());
}

// Runs for both Send and the Return key. A rejected number keeps the dialog open with the reason
// shown; an accepted one is normalised before it leaves, so the caller gets that form and not the
// typed one.
void WhatsAppSharePhoneDialog::submit() {
    if (const std::optional<QString> problem = validatePhone(m_field->text())) {
        m_error->setText(*problem);
        m_error->show();
        return;
    }
    m_close(normalizePhone(m_field->text().trimmed()));
}

} // namespace velmora
