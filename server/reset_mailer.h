#pragma once

#include "server/account_backend.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace velmora::server {

// The SMTP relay through which velmora-server mails password-reset links.
struct MailRelaySettings {
    enum class Security {
        starttls, // plain connection upgraded with STARTTLS (refused when the relay cannot)
        tls,      // TLS from the first byte (usually port 465)
        none,     // no encryption: only for a relay on this machine
    };

    QString host; // empty: no relay, nothing is mailed
    quint16 port = 587;
    Security security = Security::starttls;
    QString user; // empty: no authentication
    QString password;
    QString from;

    bool configured() const { return !host.isEmpty(); }

    // Reads the [relay] group of an INI file (host, port, security = starttls | tls | none,
    // user, password, from); the environment variable VELMORA_SMTP_PASSWORD, when set, gives
    // the password instead. Throws AppError naming what is wrong.
    static MailRelaySettings fromFile(const QString& path);
    // Throws AppError when the settings cannot be used (no sender, no encryption to a relay
    // elsewhere).
    void validate() const;
};

struct MailMessage {
    QString recipient;
    QString subject;
    QString body;
};

// Sends one message through the relay (blocking; run it off the event loop). Returns the
// error when it could not be delivered. The password never appears in it.
std::optional<QString> sendMail(const MailRelaySettings& relay, const MailMessage& message);

// The mail with the link for one reset token.
MailMessage passwordResetMail(const QString& recipient, const QByteArray& token);

// The link a reset mail carries.
QString passwordResetLink(const QByteArray& token);

// Delivers the account tables' outbox through the relay: each password-reset message gets a
// fresh reset token when it is written, so the token itself is never stored. A message that
// could not be sent stays in the outbox and is tried again later, each wait twice the last
// (from retryDelay up to maxRetryDelay).
class ResetMailer final : public QObject {
public:
    struct Options {
        MailRelaySettings relay;
        std::chrono::milliseconds pollInterval = std::chrono::seconds(5);
        std::chrono::milliseconds retryDelay = std::chrono::seconds(30);
        std::chrono::milliseconds maxRetryDelay = std::chrono::hours(1);
    };

    ResetMailer(Options options, AccountFactory accounts, QObject* parent = nullptr);
    ~ResetMailer() override;

    // Looks at the outbox now (e.g. right after a request was queued).
    void deliverDue();

    // The wait after the given number of failed attempts.
    static std::chrono::milliseconds retryDelay(const Options& options, int failures);

private:
    void runPass();

    Options m_options;
    AccountFactory m_accounts;
    QTimer m_timer;
    bool m_running = false;
    bool m_again = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora::server
