// velmora-screenshots [--out DIR] [--only REGEX] [--list]
// Renders every registered screen and writes <name>.png into DIR (default ./screenshots).
// Offscreen (the default) a screen is rendered by the widgets themselves; on an X server
// (QT_QPA_PLATFORM=xcb) the picture is read back from the server's window, so what a real
// display shows, blank areas included, is what the file holds.

#include "tools/screenshots/screenshot_registry.h"

#include "app/styles/app_fonts.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/navigator.h"
#include "platform/ui/navigator_host.h"
#include "platform/ui/service_registry.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

namespace {

// Keeps the event loop turning for the given time instead of sleeping, since the screens' timers,
// store updates and repaints all need it to run.
void settle(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() does not carry out deleteLater() requests when no event loop is running
        // around it, so they are delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Accepts the bundled folder only if it holds a fonts directory; otherwise the assets of the
// source tree are used.
QString assetsDir() {
    const QString built = velmora::bundledAssetsDir();
    if (QFileInfo(built + QStringLiteral("/fonts")).isDir()) {
        return built;
    }
    return QStringLiteral(VELMORA_SOURCE_DIR "/assets");
}

} // namespace

int main(int argc, char** argv) {
    // The platform is chosen when QApplication is constructed, so the default must be set before
    // that. A value already in the environment, such as xcb, is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-screenshots"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output folder."),
                                 QStringLiteral("dir"), QStringLiteral("screenshots"));
    QCommandLineOption onlyOption(QStringLiteral("only"),
                                  QStringLiteral("Only screens whose name matches."),
                                  QStringLiteral("regex"));
    QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the screens."));
    parser.addOptions({outOption, onlyOption, listOption});
    parser.process(app);

    QTextStream out(stdout);
    auto& entries = velmora::screenshots::screenshotEntries();
    if (parser.isSet(listOption)) {
        for (const auto& entry : entries) {
            out << entry.name << ' ' << entry.width << 'x' << entry.height << '\n';
        }
        return 0;
    }

    const QStringList families = velmora::registerBundledFonts(assetsDir());
    if (families.isEmpty()) {
        out << "warning: no bundled fonts registered\n";
    }
    QFont base(QStringLiteral("Mulish Regular"));
    // A pixel size, unlike a point size, does not vary with the display's resolution.
    base.setPixelSize(14);
    QApplication::setFont(base);

    const QString outDir = parser.value(outOption);
    QDir().mkpath(outDir);
    const QRegularExpression only(parser.value(onlyOption));
    int failures = 0;
    int written = 0;
    for (const auto& entry : entries) {
        // The pattern may match anywhere in the name: "kitchen_narrow" picks both the list and the
        // grid screen. Without --only, no screen is skipped.
        if (parser.isSet(onlyOption) && !only.match(entry.name).hasMatch()) {
            continue;
        }
        // These objects are shared by the whole process, so one screen's routes, services and
        // messages would leak into the next. Clearing at the start also covers a screen that
        // failed and skipped the cleanup at the end of the loop.
        velmora::ui::Navigator::root().clear();
        velmora::ui::Registry::resetForTesting();
        velmora::ui::MessageBar::cancelAll();
        QWidget* widget = nullptr;
        {
            velmora::screenshots::ScreenshotContext context(entry.name, entry.width, entry.height);
            // A screen that throws is reported and counted, and the run goes on with the next one.
            try {
                widget = entry.factory(context);
            } catch (const std::exception& error) {
                out << "failed: " << entry.name << ": " << error.what() << '\n';
                ++failures;
                continue;
            }
            if (!widget) {
                out << "failed: " << entry.name << ": no widget\n";
                ++failures;
                continue;
            }
            widget->resize(entry.width, entry.height);
            widget->move(0, 0);
            widget->show();
            settle(context.settleMs());
            const QString path = QDir(outDir).filePath(entry.name + QStringLiteral(".png"));
            const bool onXServer = QGuiApplication::platformName() == QLatin1String("xcb");
            const QPixmap picture =
                onXServer && widget->screen()
                    ? widget->screen()->grabWindow(widget->winId(), 0, 0, entry.width, entry.height)
                    : widget->grab();
            if (picture.save(path)) {
                out << "wrote " << path << '\n';
                ++written;
            } else {
                out << "failed: could not write " << path << '\n';
                ++failures;
            }
            out.flush();
            velmora::ui::Navigator::root().clear();
            velmora::ui::MessageBar::cancelAll();
            // The widget goes first, and the short settle lets deferred deletions finish while the
            // context is still alive; it is destroyed at the end of this block.
            delete widget;
            settle(20);
        }
        velmora::settings::SettingsStore::setLocationForTesting({});
    }
    out << written << " screenshot(s) written to " << QDir(outDir).absolutePath() << '\n';
    // A single failed screen makes the exit code 1. A pattern that matches nothing writes no
    // pictures but still returns 0.
    return failures == 0 ? 0 : 1;
}
