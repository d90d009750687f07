// velmora-server: the shared document store and accounts of several devices.
//
//   velmora-server --db /srv/velmora/server.db --port 8787
//   velmora-server --postgres "host=db dbname=velmora" --listen 0.0.0.0 --cert c.pem --key k.pem
//   velmora-server --db server.db --mail-settings /etc/velmora/mail.ini
//
// Prints "listening on <url>" once it serves (with --port 0, on a free port). SIGTERM and
// SIGINT stop it cleanly.

#include "platform/common/app_error.h"
#include "server/server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Turns the command line into ServerOptions, then runs one Server on Qt's event loop until a
// signal or the server's own failure ends it. Values that main rejects end the process with 2
// before a Server exists; a start that throws, or a later failure, ends it with 1. A termination
// signal travels as a byte: the handler writes it into this pipe, a socket notifier wakes the
// event loop, and quitting the loop lets main go on to stop the server.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed, so Qt is
// left to the event loop. The result is dropped: when the pipe is full, unread bytes already wait
// there to wake the loop.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Both pipe ends are made non-blocking: the write end so that the handler cannot hang on a full
// pipe, the read end so that the draining loop in main ends once the pipe is empty.
void installSignalHandlers() {
    if (::pipe(g_signalPipe) != 0) {
        return;
    }
    ::fcntl(g_signalPipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // Writing to a socket whose peer has closed would otherwise kill the process; with the signal
    // ignored, the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The shared store of Velmora's devices: documents, live queries and "
                       "accounts over WebSocket."));
    parser.addHelpOption();
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("SQLite database file (created when missing)."),
                                QStringLiteral("path"));
    const QCommandLineOption postgres(QStringLiteral("postgres"),
                                      QStringLiteral("Keep the data in PostgreSQL instead "
                                                     "(libpq connection string)."),
                                      QStringLiteral("conninfo"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port (default 8787; 0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption cert(QStringLiteral("cert"),
                                  QStringLiteral("TLS certificate chain (PEM)."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("TLS private key (PEM)."),
                                 QStringLiteral("file"));
    const QCommandLineOption keyPassphrase(
        QStringLiteral("key-passphrase-file"),
        QStringLiteral("File whose first line is the passphrase of an encrypted TLS key (else "
                       "VELMORA_TLS_KEY_PASSPHRASE)."),
        QStringLiteral("file"));
    const QCommandLineOption insecure(
        QStringLiteral("allow-insecure"),
        QStringLiteral("Serve without TLS on a non-loopback address (trusted networks only)."));
    const QCommandLineOption openSignup(
        QStringLiteral("open-signup"),
        QStringLiteral("Let anyone create an account (by default only signed-in admins can)."));
    const QCommandLineOption mail(
        QStringLiteral("mail-settings"),
        QStringLiteral("INI file with the [relay] that mails password-reset links (host, port, "
                       "security, user, password, from; VELMORA_SMTP_PASSWORD overrides the "
                       "password)."),
        QStringLiteral("file"));
    parser.addOptions(
        {db, postgres, listen, port, cert, key, keyPassphrase, insecure, openSignup, mail});
    // Exits the process by itself for --help and for unknown options, so the code below sees only
    // a command line that parsed.
    parser.process(app);

    velmora::server::ServerOptions options;
    options.databasePath = parser.value(db);
    options.postgres = parser.value(postgres);
    options.certificatePath = parser.value(cert);
    options.keyPath = parser.value(key);
    // The file takes precedence over the environment variable, and an unreadable file ends the
    // start instead of falling back to it.
    if (parser.isSet(keyPassphrase)) {
        QFile file(parser.value(keyPassphrase));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "velmora-server: the passphrase file %s cannot be read: %s\n",
                         qPrintable(file.fileName()), qPrintable(file.errorString()));
            return 2;
        }
        // Only line ends are cut, so "abc \r\n" becomes "abc " with its space kept as part of the
        // passphrase.
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r')) {
            line.chop(1);
        }
        options.keyPassphrase = line;
    } else {
        options.keyPassphrase = qgetenv("VELMORA_TLS_KEY_PASSPHRASE");
    }
    options.allowInsecure = parser.isSet(insecure);
    options.openSignup = parser.isSet(openSignup);
    // Takes literal IP addresses only; a host name such as "localhost" is not resolved and ends
    // here.
    if (!options.address.setAddress(parser.value(listen))) {
        std::fprintf(stderr, "velmora-server: \"%s\" is not an IP address.\n",
                     qPrintable(parser.value(listen)));
        return 2;
    }
    bool portOk = false;
    // Negative numbers and other text clear portOk. The range has to be checked before the cast
    // below: 65536 would wrap to 0 and quietly ask for a free port.
    const uint portValue = parser.value(port).toUInt(&portOk);
    if (!portOk || portValue > 65535) {
        std::fprintf(stderr, "velmora-server: \"%s\" is not a port number.\n",
                     qPrintable(parser.value(port)));
        return 2;
    }
    options.port = static_cast<quint16>(portValue);
    if (options.databasePath.isEmpty() && options.postgres.isEmpty()) {
        std::fprintf(stderr, "velmora-server: give --db PATH or --postgres CONNINFO.\n");
        return 2;
    }

    // Read before the server is built, so a bad settings file counts as a usage error (2) and not
    // as a failed start (1).
    if (parser.isSet(mail)) {
        try {
            options.mailRelay = velmora::server::MailRelaySettings::fromFile(parser.value(mail));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "velmora-server: %s\n", qPrintable(velmora::errorMessage(error)));
            return 2;
        }
    }

    // Comes before start(), so that a signal during start-up is kept as a byte in the pipe and
    // ends the event loop as soon as it runs.
    installSignalHandlers();
    velmora::server::Server server(options);
    try {
        server.start();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velmora-server: %s\n", qPrintable(velmora::errorMessage(error)));
        return 1;
    }
    // The URL is read after start(), when port 0 has been replaced by a real port. The flush
    // matters when stdout is a pipe or file: it is then fully buffered, and a process waiting for
    // this line would not see it.
    std::printf("velmora-server: listening on %s\n", qPrintable(server.url().toString()));
    std::fflush(stdout);

    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        // Several signals may have left several bytes. With 20 waiting, the reads return 16, then
        // 4, then -1, which ends the loop; bytes left behind would activate the notifier again.
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
    QObject::connect(&server, &velmora::server::Server::failed, &app,
                     [] { QCoreApplication::exit(1); });
    const int code = app.exec();
    // Reached after a signal (code 0) as well as after a failure (code 1), so both ways out stop
    // the server while the application object still exists.
    server.stop();
    return code;
}
