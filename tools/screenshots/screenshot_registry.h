#pragma once

// Screens register themselves for velmora-screenshots by dropping a .cpp file into
// tools/screenshots/ (picked up by the build without any CMake edit):
//
//   #include "tools/screenshots/screenshot_registry.h"
//
//   VELMORA_SCREENSHOT("sign_in_wide", 1366, 768, [](velmora::screenshots::ScreenshotContext& ctx)
//                          -> QWidget* {
//       ctx.seedSetting("login_remember_me", true);
//       return new LoginPage();
//   });
//
// The factory runs with a fresh temporary data folder (ctx.dataDir()) and a fresh settings file;
// it returns the widget to render (ownership passes to the tool). The tool resizes it to the
// given size, shows it offscreen, lets the event loop run for ctx.settleMs() (default 300 ms, so
// asynchronous loads finish), then writes <name>.png into the output folder.
// A screen that needs the navigator (message bars, dialogs) can push routes onto
// ctx.navigatorHost()'s navigator and return ctx.navigatorHost().

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QTemporaryDir;

namespace velmora::ui {
class NavigatorHost;
}

namespace velmora::screenshots {

class ScreenshotContext {
public:
    ScreenshotContext(QString name, int width, int height);
    ~ScreenshotContext();

    const QString& name() const { return m_name; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // A temporary folder removed after the screen was rendered.
    QString dataDir() const;
    // A navigator host of the screen's size attached to the root navigator (created on first
    // use; owned by the tool once returned from the factory).
    ui::NavigatorHost& navigatorHost();

    // Writes a key into this screen's local settings file.
    void seedSetting(const QString& key, const QVariant& value);

    // Runs a task (seeding) to completion before the screen is built.
    template <typename T> T run(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
    void run(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

    // How long the event loop runs between showing the widget and taking the picture.
    int settleMs() const { return m_settleMs; }
    void setSettleMs(int ms) { m_settleMs = ms; }

    // Called after the picture was taken (e.g. to stop servers started for seeding).
    void onFinished(std::function<void()> fn) { m_cleanups.push_back(std::move(fn)); }
    void finish();

private:
    QString m_name;
    int m_width;
    int m_height;
    int m_settleMs = 300;
    std::unique_ptr<QTemporaryDir> m_dir;
    ui::NavigatorHost* m_host = nullptr;
    std::vector<std::function<void()>> m_cleanups;
};

using ScreenshotFactory = std::function<QWidget*(ScreenshotContext&)>;

struct ScreenshotEntry {
    QString name;
    int width;
    int height;
    ScreenshotFactory factory;
};

// Every registered screen, in registration order.
std::vector<ScreenshotEntry>& screenshotEntries();

struct ScreenshotRegistration {
    ScreenshotRegistration(const char* name, int width, int height, ScreenshotFactory factory);
};

} // namespace velmora::screenshots

#define VELMORA_SCREENSHOT_CONCAT_INNER(a, b) a##b
#define VELMORA_SCREENSHOT_CONCAT(a, b) VELMORA_SCREENSHOT_CONCAT_INNER(a, b)
#define VELMORA_SCREENSHOT(name, width, height, ...)                                               \
    static const ::velmora::screenshots::ScreenshotRegistration VELMORA_SCREENSHOT_CONCAT(         \
        velmoraScreenshot_, __COUNTER__)(name, width, height, __VA_ARGS__)
