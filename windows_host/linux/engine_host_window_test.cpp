/*
 * Tests the host window and the main-window loop against the engine API from linkedEngineApi(),
 * with TestApplication reporting what the application received and painted. The fixture lays out a
 * temporary project folder, and a test then calls Create() or runMainWindow() and, where it needs
 * the first frame, lets the event loop run until the window shows. TestApplication keeps its
 * counters and flags in static members that outlive a test, so SetUp() resets the failure flag and
 * one test compares a counter with its earlier value. The last test needs no window and checks how
 * the command line is turned into arguments.
 */
#include "windows_host/linux/engine_host_window.h"

#include "app/engine/engine_state.h"
#include "platform/testing/test_support.h"
#include "windows_host/linux/host_main.h"
#include "windows_host/linux/testing/test_application.h"
#include "windows_host/runner/plugins.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

using testing::linkedEngineApi;
using testing::TestApplication;

// Records how many frames the application had painted when the window was first shown.
class ShowWatcher : public QObject {
public:
    // -1 means no show event was seen, which keeps that case apart from 0, shown before anything
    // was painted.
    int paintsAtFirstShow = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the first show counts; once the value is 0 or more, later show events leave it
        // alone.
        if (event->type() == QEvent::Show && paintsAtFirstShow < 0) {
            paintsAtFirstShow = TestApplication::root ? TestApplication::root->paints : 0;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The project folder holds an assets folder and an empty data/app.so. The module's content does
// not matter here because the functions come from linkedEngineApi(), but the file has to exist for
// an engine to be made.
class EngineHostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(m_dir.filePath(QStringLiteral("data/assets")));
        QFile module(m_dir.filePath(QStringLiteral("data/app.so")));
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        m_project = engineProjectForExecutableFolder(m_dir.path().toStdString());
        // The flag is static, so a value left over from another test would make this one's engine
        // fail.
        TestApplication::failNextStart = false;
    }

    QTemporaryDir m_dir;
    EngineProject m_project;
};

TEST_F(EngineHostWindowTest, HiddenUntilTheFirstFrameThenShownWithTheViewFillingIt) {
    EngineHostWindow window(linkedEngineApi(), m_project);
    ShowWatcher watcher;
    // The filter has to be in place before Create(), or the first show could be missed.
    window.installEventFilter(&watcher);

    ASSERT_TRUE(window.Create(QStringLiteral("Velmora"), kMainWindowOrigin, kMainWindowSize));
    // Create() only makes the native window; showing it is left to the next-frame callback.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmora"));
    EXPECT_EQ(window.pos(), QPoint(10, 10));
    EXPECT_EQ(window.size(), QSize(1366, 768));
    EXPECT_FALSE(window.windowIcon().isNull());

    ASSERT_TRUE(velmora::testing::waitUntil([&] { return window.isVisible(); }));
    EXPECT_GE(watcher.paintsAtFirstShow, 1) << "shown before the application drew a frame";
    ASSERT_NE(window.childContent(), nullptr);
    EXPECT_EQ(window.childContent()->parentWidget(), &window);
    EXPECT_EQ(window.childContent()->geometry(), window.rect());

    // Nothing waits between the resize and the check, so resizeEvent() must have moved the view by
    // the time resize() returns.
    window.resize(900, 500);
    EXPECT_EQ(window.childContent()->geometry(), QRect(0, 0, 900, 500));
    EXPECT_TRUE(TestApplication::root->isVisible());
}

TEST_F(EngineHostWindowTest, ApplicationReceivesTheArgumentsInOrder) {
    // One case has no arguments; the other has an option, a text with a space and a two-byte UTF-8
    // character, which must arrive unsplit and unchanged.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--table", "Table 1", "\xC3\xBC"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        // The window takes its own copy of the project when constructed, so the arguments must be
        // set before that.
        m_project.entrypointArguments = arguments;
        EngineHostWindow window(linkedEngineApi(), m_project);
        ASSERT_TRUE(window.Create(QStringLiteral("Velmora"), kMainWindowOrigin, kMainWindowSize));
        QStringList expected;
        for (const std::string& argument : arguments) {
            expected.append(QString::fromStdString(argument));
        }
        EXPECT_EQ(TestApplication::lastArguments, expected);
    }
}

TEST_F(EngineHostWindowTest, RegistersThePluginsAndPassesFontChangesOn) {
    EngineHostWindow window(linkedEngineApi(), m_project);
    ASSERT_TRUE(window.Create(QStringLiteral("Velmora"), kMainWindowOrigin, kMainWindowSize));
    auto* engine = window.viewController()->engine();
    const std::vector<std::string> expected(kPluginRegistrarNames.begin(),
                                            kPluginRegistrarNames.end());
    EXPECT_EQ(engine->registeredPlugins, expected);

    QEvent fontChange(QEvent::ApplicationFontChange);
    // sendEvent() delivers the event before it returns, so the count can be read at once.
    QCoreApplication::sendEvent(&window, &fontChange);
    EXPECT_EQ(engine->fontReloads, 1);
}

TEST_F(EngineHostWindowTest, CreateFailsWithoutEngineOrView) {
    {
        TestApplication::failNextStart = true;
        EngineHostWindow window(linkedEngineApi(), m_project);
        EXPECT_FALSE(window.Create(QStringLiteral("Velmora"), kMainWindowOrigin, kMainWindowSize));
        // A failed Create() returns before it sets the next-frame callback; running the loop for a
        // while would reveal a late show.
        velmora::testing::spinFor(50);
        EXPECT_FALSE(window.isVisible());
    }
    {
        QFile::remove(m_dir.filePath(QStringLiteral("data/app.so")));
        // The counter runs on across tests, so only its change is meaningful.
        const int starts = TestApplication::starts;
        EngineHostWindow window(linkedEngineApi(), m_project);
        EXPECT_FALSE(window.Create(QStringLiteral("Velmora"), kMainWindowOrigin, kMainWindowSize));
        EXPECT_EQ(TestApplication::starts, starts) << "no engine, so no application";
    }
}

TEST_F(EngineHostWindowTest, MainWindowRunsUntilClosedThenExitsWithZero) {
    bool closed = false;
    bool gaveUp = false;
    QTimer closer;
    // runMainWindow() makes its window itself and blocks until the loop ends, so the test can
    // reach the window only from a timer, by searching the top-level widgets. Waiting for
    // visibility means the close comes after the first frame.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<EngineHostWindow*>(widget) && widget->isVisible() && !closed) {
                closed = true;
                widget->close();
            }
        }
    });
    closer.start(20);
    QTimer::singleShot(20000, [&] {
        gaveUp = true;
        // runMainWindow() returns 0 whatever code the loop ends with, so it is gaveUp, not the 3,
        // that tells a timeout from a normal close.
        QCoreApplication::exit(3);
    });

    EXPECT_EQ(runMainWindow(linkedEngineApi(), m_project), 0);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(gaveUp);
    EXPECT_TRUE(TestApplication::root.isNull()) << "the engine view outlived the window";
}

TEST_F(EngineHostWindowTest, MainWindowThatCannotStartItsEngineExitsWithOne) {
    TestApplication::failNextStart = true;
    EXPECT_EQ(runMainWindow(linkedEngineApi(), m_project), 1);
}

TEST(CommandLineArgumentsTest, WithoutTheProgramNameAndInvalidUtf8Emptied) {
    char program[] = "/usr/bin/velmora";
    char first[] = "a b";
    // 0xC3 announces a two-byte character, but "(" is not a continuation byte.
    char invalid[] = "\xC3(";
    char third[] = "\xE2\x82\xAC";
    // These two bytes decode to 0x2F, which fits in one byte, so the form is overlong and refused.
    char overlong[] = "\xC0\xAF";
    char* argv[] = {program, first, invalid, third, overlong, nullptr};
    // Refused arguments become empty texts instead of being dropped, so the later ones keep their
    // positions.
    EXPECT_EQ(commandLineArguments(5, argv),
              (std::vector<std::string>{"a b", "", "\xE2\x82\xAC", ""}));
    EXPECT_TRUE(commandLineArguments(1, argv).empty());
}

} // namespace
} // namespace velmora::host
