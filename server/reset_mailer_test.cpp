/*
 * Tests the reset mail from request to redeemed link, along with the relay settings and the retry
 * waits. SmtpSink plays the relay on the local machine, so real libcurl transfers take place and
 * the tests read the token out of the mail received. One test drives ResetMailer directly on
 * SQLite or PostgreSQL accounts; another goes through a running server with remote clients.
 * Mailer, sink and tests share an event loop, so results are awaited with waitUntil and runTask
 * rather than checked at once.
 */
#include "server/reset_mailer.h"

#include "platform/auth/auth_error.h"
#include "platform/auth/local_auth.h"
#include "platform/common/app_error.h"
#include "platform/testing/test_support.h"
#include "server/server.h"
#include "server/testing/postgres_database.h"
#include "server/testing/server_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::server {
namespace {

using velmora::testing::runTask;
using velmora::testing::waitUntil;

// Speaks just enough SMTP on 127.0.0.1 to take mail from libcurl, and keeps what it got.
class SmtpSink : public QObject {
public:
    // Addresses keep their angle brackets as sent, and data holds headers and body with their CRLF
    // line ends.
    struct Mail {
        QByteArray from;
        QList<QByteArray> recipients;
        QByteArray data;
    };

    // Port 0 lets the system pick a free port, which port() then reports; a fixed port lets a test
    // bring the relay up at an address already in use by a mailer.
    bool listen(quint16 port = 0) {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        return m_server.listen(QHostAddress::LocalHost, port);
    }
    quint16 port() const { return m_server.serverPort(); }
    const QList<Mail>& mails() const { return m_mails; }

private:
    void accept() {
        // One newConnection signal may stand for several waiting connections, so all of them are
        // taken.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // The state of one SMTP conversation. It has to last from one readyRead to the next,
            // so the handler's lambda shares ownership of it.
            auto state = std::make_shared<Mail>();
            auto inData = std::make_shared<bool>(false);
            socket->write("220 sink ESMTP\r\n");
            QObject::connect(socket, &QTcpSocket::readyRead, this, [=, this] {
                // A line that has arrived only in part stays in the socket's buffer until the rest
                // comes.
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine();
                    if (*inData) {
                        // readLine keeps the line end, so the dot that closes the mail is compared
                        // together with its CRLF.
                        if (line == ".\r\n") {
                            *inData = false;
                            // Stored only when the mail is complete, so a connection that breaks
                            // off halfway adds nothing to mails().
                            m_mails.append(*state);
                            socket->write("250 queued\r\n");
                        } else {
                            state->data += line;
                        }
                        continue;
                    }
                    const QByteArray command = line.left(4).toUpper();
                    if (command == "EHLO" || command == "HELO") {
                        // The reply lists no extensions, so neither STARTTLS nor a login is on
                        // offer. The tests therefore use Security::none without a user.
                        socket->write("250 sink\r\n");
                    } else if (command == "MAIL") {
                        *state = Mail{};
                        state->from = line.mid(10).trimmed();
                        socket->write("250 ok\r\n");
                    } else if (command == "RCPT") {
                        // "RCPT TO:" has 8 characters. The command may come several times for one
                        // mail, hence the list.
                        state->recipients.append(line.mid(8).trimmed());
                        socket->write("250 ok\r\n");
                    } else if (command == "DATA") {
                        *inData = true;
                        socket->write("354 go on\r\n");
                    } else if (command == "QUIT") {
                        socket->write("221 bye\r\n");
                        socket->disconnectFromHost();
                    } else {
                        socket->write("250 ok\r\n");
                    }
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    QList<Mail> m_mails;
};

// Takes the token from the link in a received mail, or gives an empty array when there is none.
// The match ends at the first character outside the token's alphabet, which is the CR at the end
// of the link's line.
QByteArray tokenOf(const QByteArray& mailData) {
    static const QRegularExpression link(
        QStringLiteral("velmora://reset-password\\?token=([A-Za-z0-9_-]+)"));
    const auto match = link.match(QString::fromUtf8(mailData));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// The account tables in the server's SQLite file, or in PostgreSQL when a test server is named.
class ResetMailerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The parameter selects the database: true for PostgreSQL, false for SQLite.
        if (GetParam()) {
            if (!testing::TemporaryPostgresDatabase::configured()) {
                // Skipping in SetUp also keeps the test body from running, so the body can rely on
                // accounts and auth being set.
                GTEST_SKIP() << "VELMORA_TEST_POSTGRES is not set";
            }
            m_postgres = std::make_unique<testing::TemporaryPostgresDatabase>();
            accounts = postgresAccounts(m_postgres->connectionString());
        } else {
            accounts = sqliteAccounts(m_dir.filePath(QStringLiteral("server.db")));
        }
        // The factory returns the base type, but the tests need LocalAuth's outbox. The unchecked
        // cast relies on both factories above creating a LocalAuth; release() hands the object
        // over to the new pointer.
        auth = std::unique_ptr<auth::LocalAuth>(
            static_cast<auth::LocalAuth*>(accounts(nullptr).release()));
        uid = runTask(auth->createAccount(QStringLiteral("ana@example.com"),
                                          QStringLiteral("Correct-Horse-7")));
    }

    // Uses short intervals so that a retry comes after 200 ms instead of 30 s. No encryption is
    // acceptable here because the sink is on the loopback address.
    ResetMailer::Options options(quint16 port) const {
        ResetMailer::Options o;
        o.relay.host = QStringLiteral("127.0.0.1");
        o.relay.port = port;
        o.relay.security = MailRelaySettings::Security::none;
        o.relay.from = QStringLiteral("reset@restaurant.example");
        o.pollInterval = std::chrono::milliseconds(50);
        o.retryDelay = std::chrono::milliseconds(200);
        return o;
    }

    // Members are destroyed in reverse order, so auth goes before the database and the directory
    // that its data lives in.
    QTemporaryDir m_dir;
    std::unique_ptr<testing::TemporaryPostgresDatabase> m_postgres;
    AccountFactory accounts;
    std::unique_ptr<auth::LocalAuth> auth;
    QString uid;
};

TEST_P(ResetMailerTest, MailCarriesASingleUseLinkAndAFailedSendIsRetried) {
    // The relay is down at first: the message stays in the outbox with a later attempt.
    QTcpServer reserve;
    // Finds a free port and gives it up again. Nothing listens there, so the first attempts fail,
    // and the sink can take the same port later.
    ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost));
    const quint16 port = reserve.serverPort();
    reserve.close();
    runTask(auth->sendPasswordResetEmail(QStringLiteral("Ana@Example.com")));
    runTask(auth->sendPasswordResetEmail(QStringLiteral("nobody@example.com")));
    // Gets its own account service from the factory, so mailer and test see each other's changes
    // only through the database.
    ResetMailer mailer(options(port), accounts);
    // value(0) gives a default message while the outbox is empty, where [0] would be out of range.
    // The test asks for at least one attempt because a further retry may already have happened.
    ASSERT_TRUE(waitUntil([&] { return auth->outbox().value(0).attempts >= 1; }));
    EXPECT_FALSE(auth->outbox()[0].sentAtMs.has_value());

    SmtpSink sink;
    ASSERT_TRUE(sink.listen(port));
    ASSERT_TRUE(waitUntil([&] { return sink.mails().size() == 1; }));
    // The sink has the mail before the mailer learns of the success and marks the message, so this
    // needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return auth->outbox()[0].sentAtMs.has_value(); }));
    const SmtpSink::Mail& mail = sink.mails()[0];
    EXPECT_EQ(mail.from, "<reset@restaurant.example>");
    EXPECT_EQ(mail.recipients, QList<QByteArray>{"<ana@example.com>"});
    // The CRLF on both sides makes sure that the whole header line matches, not just a part of it.
    EXPECT_TRUE(mail.data.contains("\r\nTo: <ana@example.com>\r\n"));
    EXPECT_TRUE(mail.data.contains("\r\nSubject: Reset your Velmora password\r\n"));
    EXPECT_EQ(auth->outbox().size(), 1); // nothing queued for an address without an account

    const QByteArray token = tokenOf(mail.data);
    ASSERT_FALSE(token.isEmpty());
    runTask(auth->confirmPasswordReset(QString::fromLatin1(token), QStringLiteral("fresh-pass-1")));
    EXPECT_NO_THROW(runTask(auth->signInWithEmailAndPassword(QStringLiteral("ana@example.com"),
                                                             QStringLiteral("fresh-pass-1"))));
    try {
        // The same token a second time. If no exception comes, the next line records the failure;
        // an exception of another type is not caught here and fails the test as well.
        runTask(auth->redeemPasswordReset(token, QStringLiteral("fresh-pass-2")));
        ADD_FAILURE() << "a used link was accepted";
    } catch (const auth::AuthError& error) {
        EXPECT_EQ(error.code(), QLatin1String(auth::AuthErrorCode::kInvalidActionCode));
    }
}

INSTANTIATE_TEST_SUITE_P(Accounts, ResetMailerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             // Gives the two runs readable names in the test report instead of
                             // index numbers.
                             return param.param ? "PostgreSQL" : "SQLite";
                         });

// Turns the outcome of a call into a value: the code of an AuthError, or an empty string when
// nothing was thrown. Comparing with QString() below therefore means that the call succeeded.
// Other exceptions pass through.
QString codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const auth::AuthError& error) {
        return error.code();
    }
    return {};
}

// Through the server: a device asks for the mail, another redeems the link; every session of
// the account ends, and the link works once.
TEST(ServerResetMail, RequestMailAndRedeemOverTheWire) {
    SmtpSink sink;
    ASSERT_TRUE(sink.listen());
    ServerOptions options;
    options.mailRelay.host = QStringLiteral("127.0.0.1");
    options.mailRelay.port = sink.port();
    options.mailRelay.security = MailRelaySettings::Security::none;
    options.mailRelay.from = QStringLiteral("reset@restaurant.example");
    options.mailPollInterval = std::chrono::milliseconds(100);
    testing::InProcessServer server(options);
    const QString uid = server.createAccount("ana@example.com", "Ana-Pass-1");
    server.seed("users/" + uid, docstore::Map{{"role", "Staff"}, {"restaurantId", "A"}});
    // A signed-in session of the account, there to show that redeeming the link ends it.
    testing::RemoteClient device =
        testing::connectClient(server.url(), "ana@example.com", "Ana-Pass-1");

    remote::RemoteConnectionOptions clientOptions;
    clientOptions.url = server.url();
    auto connection = std::make_shared<remote::RemoteConnection>(clientOptions);
    // A second connection that has not signed in, like that of a user who forgot the password.
    remote::RemoteAuth signedOut(connection, nullptr);
    // An address without an account must raise no error. It is asked for first, so the check that
    // the one mail received is for ana also shows that this request produced none.
    runTask(signedOut.sendPasswordResetEmail("nobody@example.com"));
    runTask(signedOut.sendPasswordResetEmail("ana@example.com"));
    ASSERT_TRUE(waitUntil([&] { return sink.mails().size() == 1; }, 10000));
    EXPECT_EQ(sink.mails()[0].recipients, QList<QByteArray>{"<ana@example.com>"});
    const QString token = QString::fromLatin1(tokenOf(sink.mails()[0].data));
    ASSERT_FALSE(token.isEmpty());

    // The weak password comes first on purpose: the refusal must not use up the token, as the next
    // call succeeds with the same one.
    EXPECT_EQ(codeOf([&] { runTask(signedOut.confirmPasswordReset(token, "short")); }),
              QLatin1String(auth::AuthErrorCode::kWeakPassword));
    EXPECT_EQ(codeOf([&] { runTask(signedOut.confirmPasswordReset(token, "Fresh-Pass-1")); }),
              QString());
    // The other device is told by the server, so its sign-out arrives some time after the call has
    // returned.
    EXPECT_TRUE(waitUntil([&] { return !device.auth->currentUser(); }, 5000));
    EXPECT_EQ(codeOf([&] { runTask(signedOut.confirmPasswordReset(token, "Fresh-Pass-2")); }),
              QLatin1String(auth::AuthErrorCode::kInvalidActionCode));
    EXPECT_EQ(codeOf([&] {
                  runTask(signedOut.signInWithEmailAndPassword("ana@example.com", "Fresh-Pass-1"));
              }),
              QString());

    // The connection's budget of requests runs out; the refusal names no address.
    QString refusal;
    // Stops at the first refusal. If the burst were 5, up to 6 requests would be made, and the
    // sixth must be refused at the latest; the two requests above can only make it come sooner.
    for (int i = 0; i < options.resetBurst + 1 && refusal.isEmpty(); ++i) {
        refusal = codeOf([&] { runTask(signedOut.sendPasswordResetEmail("ben@example.com")); });
    }
    EXPECT_EQ(refusal, QLatin1String(auth::AuthErrorCode::kTooManyRequests));
}

TEST(MailRelaySettingsTest, FileAndEnvironment) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mail.ini"));
    // Replaces the whole file each time, so no setting carries over from an earlier case, and
    // closes it before fromFile reads it.
    const auto load = [&](const QByteArray& text) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        return MailRelaySettings::fromFile(path);
    };
    // A value from the environment of whoever runs the tests would override the password in the
    // file.
    qunsetenv("VELMORA_SMTP_PASSWORD");
    MailRelaySettings settings = load("[relay]\nhost=smtp.example.com\nuser=pos\n"
                                      "password=from-file\nfrom=pos@example.com\n");
    EXPECT_EQ(settings.port, 587);
    EXPECT_EQ(settings.security, MailRelaySettings::Security::starttls);
    EXPECT_EQ(settings.password, QStringLiteral("from-file"));
    qputenv("VELMORA_SMTP_PASSWORD", "from-env");
    settings = load("[relay]\nhost=smtp.example.com\nsecurity=tls\nfrom=pos@example.com\n");
    // Removed straight after the load, so the cases below see only their own file.
    qunsetenv("VELMORA_SMTP_PASSWORD");
    // No port is given in the file, so this is the default that comes with tls.
    EXPECT_EQ(settings.port, 465);
    EXPECT_EQ(settings.password, QStringLiteral("from-env"));
    // A group without a host is accepted and means that no mail is sent.
    EXPECT_FALSE(load("[relay]\n").configured());

    // Each text has a single defect and is otherwise complete, so the exception can be traced to
    // the rule named beside it. For instance, 70000 is a readable number and fails only the range
    // check.
    const struct {
        const char* file;
        const char* why;
    } refused[] = {
        {"[relay]\nhost=smtp.example.com\nsecurity=none\nfrom=a@b.c\n", "clear text elsewhere"},
        {"[relay]\nhost=smtp.example.com\n", "no sender"},
        {"[relay]\nhost=smtp.example.com\nsecurity=ssl3\nfrom=a@b.c\n", "unknown security"},
        {"[relay]\nhost=smtp.example.com\nport=70000\nfrom=a@b.c\n", "bad port"},
        {"[relay]\nhost=smtp.example.com/x\nfrom=a@b.c\n", "not a host"},
    };
    for (const auto& c : refused) {
        EXPECT_THROW(load(c.file), AppError) << c.why;
    }
    // The counterpart of the first refused case: the same security=none is accepted when the relay
    // is on this machine.
    EXPECT_NO_THROW(load("[relay]\nhost=localhost\nsecurity=none\nfrom=a@b.c\n"));
}

TEST(ResetMailerRetryTest, WaitDoublesUpToTheCap) {
    ResetMailer::Options o;
    o.retryDelay = std::chrono::seconds(30);
    o.maxRetryDelay = std::chrono::minutes(4);
    using std::chrono::seconds;
    EXPECT_EQ(ResetMailer::retryDelay(o, 1), seconds(30));
    EXPECT_EQ(ResetMailer::retryDelay(o, 2), seconds(60));
    // Three doublings, 30 to 60 to 120 to 240 s, land exactly on the cap of 4 minutes.
    EXPECT_EQ(ResetMailer::retryDelay(o, 4), seconds(240));
    // Far past the cap, the wait no longer grows.
    EXPECT_EQ(ResetMailer::retryDelay(o, 40), seconds(240));
}

} // namespace
} // namespace velmora::server
