#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// The small dialog that asks for a customer's mobile number before a bill is sent on WhatsApp,
// and the system's phone rule (PhoneNumberRule) under the names the billing screens use.
class WhatsAppSharePhoneDialog : public QWidget {
    Q_OBJECT

public:
    static QString normalizePhone(const QString& phone);
    static std::optional<QString> validatePhone(const QString& phone);
    static QString formatForDisplay(const QString& phone);

    // Opens the dialog modal over the root navigator (a tap outside does nothing). The
    // normalised number on "Send", nothing on "Cancel".
    [[nodiscard]] static QCoro::Task<std::optional<QString>> show();

    // close(result): an empty QVariant for "Cancel", the normalised number for an accepted Send.
    explicit WhatsAppSharePhoneDialog(std::function<void(QVariant)> close,
                                      QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* preview() const { return m_preview; }
    QLabel* error() const { return m_error; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void onTextChanged(const QString& text);
    void updatePreview();
    void submit();

    std::function<void(QVariant)> m_close;
    QLineEdit* m_field = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_shownPreview;
};

} // namespace velmora
