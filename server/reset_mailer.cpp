/*
 * Sends the password-reset messages that wait in the account outbox through an SMTP relay, using
 * libcurl. Relay settings come from an INI file and are checked once loaded. A timer or deliverDue
 * starts a pass, which runs as a coroutine: it reads the due messages, asks for a token for each,
 * writes the mail and hands it to sendMail on a thread pool, then records the outcome in the
 * outbox. One pass runs at a time, guarded by m_running and m_again. While a mail is under way the
 * mailer may be destroyed, so the coroutine checks the shared m_alive flag before it touches the
 * mailer again.
 */
#include "server/reset_mailer.h"

#include "platform/auth/local_auth.h"
#include "platform/auth/password_hash.h"
#include "platform/common/app_error.h"
#include "platform/common/clock.h"
#include "server/server_private.h"

#include <QDateTime>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace velmora::server {

namespace {

// Outbox messages of another kind are passed over by runPass and left unmarked.
constexpr auto kPasswordResetKind = "password-reset";
constexpr auto kPasswordVariable = "VELMORA_SMTP_PASSWORD";

// libcurl's global setup must be complete before several threads use the library. The mailer's
// constructor and sendMail both call this, so sendMail also works without a mailer, and call_once
// makes the repeated calls harmless.
void initializeCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Text that goes into a mail header or an SMTP command: one line, no angle brackets.
bool isHeaderSafe(const QString& text) {
    // A CR or LF would let the value begin a further header or command, and an angle bracket would
    // end the <...> that sendMail puts around addresses.
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) &&
           !text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('>'));
}

bool isLoopback(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QString bare = host;
    // A URL needs brackets around an IPv6 address, but QHostAddress parses it without them, so
    // [::1] is tested as ::1.
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']'))) {
        bare = bare.mid(1, bare.size() - 2);
    }
    const QHostAddress address(bare);
    return !address.isNull() && address.isLoopback();
}

// The mail text and how far libcurl has read it; offset stays between 0 and data.size().
struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

// Read callback for libcurl, called repeatedly until it returns 0, which marks the end of the
// mail. With 100 bytes left and room for 64, successive calls return 64, 36 and 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype n = std::min(room, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.constData() + upload->offset, static_cast<size_t>(n));
    upload->offset += n;
    return static_cast<size_t>(n);
}

// SMTP lines end in CRLF. Existing pairs are first reduced to a single LF, since otherwise the
// second step would turn "\r\n" into "\r\r\n".
QByteArray crlf(const QString& text) {
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return normalized.toUtf8();
}

} // namespace

MailRelaySettings MailRelaySettings::fromFile(const QString& path) {
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        throw AppError(QStringLiteral("The mail settings file %1 cannot be read.").arg(path));
    }
    file.beginGroup(QStringLiteral("relay"));
    // Starts from the struct's defaults, starttls on port 587, which is why the chain below has no
    // branch that sets them.
    MailRelaySettings settings;
    settings.host = file.value(QStringLiteral("host")).toString().trimmed();
    const QString port = file.value(QStringLiteral("port")).toString().trimmed();
    const QString security =
        file.value(QStringLiteral("security"), QStringLiteral("starttls")).toString().trimmed();
    // The security mode is settled before the port because it also picks the default port. With
    // tls and no port the result is 465; with tls and port=2465 it is 2465. The comparison is
    // case-sensitive, so "TLS" is refused.
    if (security == QLatin1String("tls")) {
        settings.security = Security::tls;
        settings.port = 465;
    } else if (security == QLatin1String("none")) {
        settings.security = Security::none;
        settings.port = 25;
    } else if (security != QLatin1String("starttls")) {
        throw AppError(QStringLiteral("Mail settings: security must be starttls, tls or none, "
                                      "not \"%1\".")
                           .arg(security));
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        // The range is checked before the cast to 16 bits, where 70000 would wrap to 4464. Text
        // that is no number, or is negative, clears ok.
        if (!ok || value == 0 || value > 65535) {
            throw AppError(QStringLiteral("Mail settings: \"%1\" is not a port number.").arg(port));
        }
        settings.port = static_cast<quint16>(value);
    }
    settings.user = file.value(QStringLiteral("user")).toString();
    settings.password = file.value(QStringLiteral("password")).toString();
    settings.from = file.value(QStringLiteral("from")).toString().trimmed();
    const QByteArray fromEnvironment = qgetenv(kPasswordVariable);
    // An empty variable counts as unset and leaves the password from the file in place.
    if (!fromEnvironment.isEmpty()) {
        settings.password = QString::fromUtf8(fromEnvironment);
    }
    // Runs last, when every value including the environment's password is in place, so a caller
    // gets either usable settings or an exception.
    settings.validate();
    return settings;
}

void MailRelaySettings::validate() const {
    // No host means that mail is switched off, which is valid whatever the other fields hold.
    if (!configured()) {
        return;
    }
    // sendMail puts the host into a URL without escaping, so a slash, an @ or a space must not get
    // through. A colon is accepted only inside brackets, which keeps an IPv6 address apart from
    // the port that follows it.
    static const QRegularExpression hostPattern(
        QStringLiteral("^[A-Za-z0-9.\\-]+$|^\\[[0-9A-Fa-f:.]+\\]$"));
    if (!hostPattern.match(host).hasMatch()) {
        throw AppError(QStringLiteral("Mail settings: \"%1\" is not a host name.").arg(host));
    }
    if (from.isEmpty() || !from.contains(QLatin1Char('@')) || !isHeaderSafe(from) ||
        from.contains(QLatin1Char(' '))) {
        throw AppError(QStringLiteral("Mail settings: give the sender address (from)."));
    }
    if (security == Security::none && !isLoopback(host)) {
        throw AppError(QStringLiteral("Mail settings: a relay on another machine needs starttls "
                                      "or tls (passwords and reset links would travel in "
                                      "the clear)."));
    }
}

// The token is inserted without percent-encoding, so it must consist of URL-safe ASCII characters.
QString passwordResetLink(const QByteArray& token) {
    return QStringLiteral("velmora://reset-password?token=") + QString::fromLatin1(token);
}

MailMessage passwordResetMail(const QString& recipient, const QByteArray& token) {
    MailMessage mail;
    mail.recipient = recipient;
    mail.subject = QStringLiteral("Reset your Velmora password");
    // Both values go into one arg call, which replaces the markers in a single pass; a "%2" inside
    // the recipient would stay as it is. The hour named here is fixed text and has to be kept in
    // step with the token's real lifetime.
    mail.body = QStringLiteral("Hello,\n\n"
                               "Someone asked to reset the Velmora password of %1.\n"
                               "To set a new password, open this link on a computer with "
                               "Velmora:\n\n%2\n\n"
                               "The link works once, for one hour. If you did not ask for it, "
                               "you can ignore this mail; your password stays as it is.\n")
                    .arg(recipient, passwordResetLink(token));
    return mail;
}

std::optional<QString> sendMail(const MailRelaySettings& relay, const MailMessage& message) {
    // Checked before the curl handle exists, so this return has nothing to release.
    if (!isHeaderSafe(message.recipient) || !isHeaderSafe(message.subject) ||
        message.recipient.contains(QLatin1Char(' ')) ||
        !message.recipient.contains(QLatin1Char('@'))) {
        return QStringLiteral("The recipient or subject is not a single line.");
    }
    initializeCurl();
    CURL* curl = curl_easy_init();
    if (!curl) {
        return QStringLiteral("The mail library could not start.");
    }
    // smtps starts TLS at once. The other two modes both use smtp, and CURLOPT_USE_SSL below
    // decides whether the connection is then upgraded.
    const QByteArray url =
        (relay.security == MailRelaySettings::Security::tls ? QByteArrayLiteral("smtps://")
                                                            : QByteArrayLiteral("smtp://")) +
        relay.host.toUtf8() + ':' + QByteArray::number(relay.port);
    const QByteArray from = '<' + relay.from.toUtf8() + '>';
    const QByteArray to = '<' + message.recipient.toUtf8() + '>';
    const QByteArray user = relay.user.toUtf8();
    const QByteArray password = relay.password.toUtf8();
    Upload upload;
    // The empty line after the last header separates the headers from the body. The Message-ID
    // gets a random token of its own, unrelated to the one in the link.
    upload.data = "Date: " + QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toLatin1() +
                  "\r\nFrom: Velmora " + from + "\r\nTo: " + to +
                  "\r\nSubject: " + message.subject.toUtf8() + "\r\nMessage-ID: <" +
                  auth::crypto::randomToken() + '@' + relay.host.toUtf8() +
                  ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                  "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                  crlf(message.body);
    // libcurl copies string options but keeps mere pointers to this list, the upload and
    // errorBuffer, so all three must live until the transfer is over.
    curl_slist* recipients = curl_slist_append(nullptr, to.constData());
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // CURLUSESSL_ALL makes the transfer fail when the relay offers no TLS, instead of going on in
    // plain text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     relay.security == MailRelaySettings::Security::none ? long(CURLUSESSL_NONE)
                                                                         : long(CURLUSESSL_ALL));
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // This runs on a pool thread, where libcurl must not use signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // Limits the whole transfer. Mails of a pass go out one after another, so a relay that hangs
    // delays the next one by about a minute at most.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    if (result == CURLE_OK) {
        return std::nullopt;
    }
    // The buffer holds the more precise text but can be empty, in which case the general text for
    // the code is used.
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail;
}

ResetMailer::ResetMailer(Options options, AccountFactory accounts, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_accounts(std::move(accounts)) {
    initializeCurl();
    m_timer.setInterval(m_options.pollInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { runPass(); });
    m_timer.start();
}

// A pass that waits for a mail is not cancelled. It holds its own reference to the flag and ends
// when it sees false. The flag is a plain bool, so the mailer must be destroyed on the thread
// where its passes resume.
ResetMailer::~ResetMailer() {
    *m_alive = false;
}

void ResetMailer::deliverDue() {
    runPass();
}

// Doubles the first wait once for each failure after the first. With the defaults, 1 failure gives
// 30 s, 7 give 1920 s, and 8 give 3840 s, which is cut to 3600 s. The loop stops once the cap is
// reached, so a high count does not keep doubling.
std::chrono::milliseconds ResetMailer::retryDelay(const Options& options, int failures) {
    std::chrono::milliseconds delay = options.retryDelay;
    for (int i = 1; i < failures && delay < options.maxRetryDelay; ++i) {
        delay *= 2;
    }
    return std::min(delay, options.maxRetryDelay);
}

void ResetMailer::runPass() {
    // Two passes at once could mail the same message twice. A request made meanwhile is remembered
    // instead, and several of them lead to one further pass.
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    m_again = false;
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's frame while captures would vanish with the temporary lambda at the first
    // suspension.
    [](ResetMailer* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        const MailRelaySettings relay = self->m_options.relay;
        try {
            // Belongs to the coroutine's frame, so the account service outlives each wait, even if
            // the mailer does not.
            std::unique_ptr<auth::AuthService> service =
                self->m_accounts(std::make_shared<auth::MemorySessionStore>());
            auto* accounts = dynamic_cast<auth::LocalAuth*>(service.get());
            if (!accounts) {
                throw AppError(QStringLiteral("These accounts keep no outbox."));
            }
            const QList<auth::OutboxMessage> due = accounts->dueOutbox();
            for (const auth::OutboxMessage& message : due) {
                if (message.kind != QLatin1String(kPasswordResetKind)) {
                    continue;
                }
                // Issued anew for each attempt, so a retried message carries a different token
                // from the failed one.
                const std::optional<QByteArray> token =
                    accounts->issuePasswordResetToken(message.uid);
                if (!token) {
                    // The account was removed or disabled meanwhile: nothing to send.
                    accounts->markOutboxSent(message.id);
                    continue;
                }
                const MailMessage mail = passwordResetMail(message.recipient, *token);
                // sendMail blocks, so it runs on a pool thread with its own copies of the settings
                // and the mail, and the event loop stays free.
                QFuture<std::optional<QString>> sending =
                    QtConcurrent::run([relay, mail] { return sendMail(relay, mail); });
                const std::optional<QString> error = co_await sending;
                // The mailer may have been destroyed during the wait, so this check must come
                // before any use of self.
                if (!*alive) {
                    co_return;
                }
                if (!error) {
                    accounts->markOutboxSent(message.id);
                    serverLog(QStringLiteral("Password-reset mail %1 sent.").arg(message.id));
                    continue;
                }
                // The count includes the attempt just made: a message with attempts 0 is stored
                // with 1 and waits the plain retryDelay.
                const int failures = message.attempts + 1;
                const auto wait = retryDelay(self->m_options, failures);
                accounts->markOutboxFailed(message.id, failures,
                                           Clock::instance().nowMs() + wait.count());
                serverLog(QStringLiteral("Password-reset mail %1 not sent (%2); next try in %3 s.")
                              .arg(message.id)
                              .arg(*error)
                              .arg(QString::number(wait.count() / 1000.0)));
            }
        } catch (...) {
            if (!*alive) {
                co_return;
            }
            // An exception ends the pass but not the mailer. Messages not yet handled are left for
            // a later pass.
            serverLog(QStringLiteral("Password-reset mail: ") + currentErrorMessage());
        }
        if (!*alive) {
            co_return;
        }
        // Must be cleared before the call below, which would otherwise just set m_again and
        // return.
        self->m_running = false;
        if (self->m_again) {
            self->runPass();
        }
    }(this, m_alive);
}

} // namespace velmora::server
