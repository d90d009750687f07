/*
 * Collects the screens and gives each one its own surroundings. Static registration objects append
 * their factories to one shared list, and a context made for a screen points the settings store at
 * a file in a temporary folder, creates the navigator host on demand and runs the registered
 * cleanups.
 */
#include "tools/screenshots/screenshot_registry.h"

#include "platform/settings/settings_store.h"
#include "platform/ui/navigator_host.h"

#include <QStringList>
#include <QTemporaryDir>

namespace velmora::screenshots {

std::vector<ScreenshotEntry>& screenshotEntries() {
    // A function-local static is created on first use, so registrations in other source files can
    // run in whatever order static initialisation takes.
    static std::vector<ScreenshotEntry> entries;
    return entries;
}

ScreenshotRegistration::ScreenshotRegistration(const char* name, int width, int height,
                                               ScreenshotFactory factory) {
    screenshotEntries().push_back(
        ScreenshotEntry{QString::fromUtf8(name), width, height, std::move(factory)});
}

ScreenshotContext::ScreenshotContext(QString name, int width, int height)
    : m_name(std::move(name))
    , m_width(width)
    , m_height(height)
    , m_dir(std::make_unique<QTemporaryDir>()) {
    // Done in the constructor, so settings are redirected before a factory can read or seed them.
    settings::SettingsStore::setLocationForTesting(m_dir->filePath(QStringLiteral("settings.ini")));
}

ScreenshotContext::~ScreenshotContext() {
    finish();
}

QString ScreenshotContext::dataDir() const {
    return m_dir->path();
}

ui::NavigatorHost& ScreenshotContext::navigatorHost() {
    if (!m_host) {
        m_host = new ui::NavigatorHost();
        m_host->resize(m_width, m_height);
    }
    return *m_host;
}

void ScreenshotContext::seedSetting(const QString& key, const QVariant& value) {
    auto& store = settings::SettingsStore::instance();
    switch (value.typeId()) {
    case QMetaType::Bool:
        store.setBool(key, value.toBool());
        break;
    // Integer types share one setter and are widened to 64 bits.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        store.setInt(key, value.toLongLong());
        break;
    case QMetaType::Double:
        store.setDouble(key, value.toDouble());
        break;
    case QMetaType::QStringList:
        store.setStringList(key, value.toStringList());
        break;
    // Other types are stored as text.
    default:
        store.setString(key, value.toString());
        break;
    }
}

void ScreenshotContext::finish() {
    // The list is moved out first, so the destructor's call after an explicit finish runs nothing
    // twice.
    auto cleanups = std::move(m_cleanups);
    m_cleanups.clear();
    for (auto& cleanup : cleanups) {
        cleanup();
    }
}

} // namespace velmora::screenshots
