/*
 * Keeps settings as text in an INI file through QSettings. Each setter turns its value into text
 * or a list, puts it in QSettings and ends in commit(), which syncs the file and reports failure.
 * Getters take the raw value back and parse it on each read, so a value's kind is decided by the
 * reader and not by the file. One lazily made instance serves the whole process.
 */
#include "platform/settings/settings_store.h"

#include "platform/common/debug_log.h"
#include "platform/common/private_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace velmora::settings {

namespace {

// Null until instance() is first called, and again after setLocationForTesting() with an empty
// path.
std::unique_ptr<SettingsStore> g_instance;

// A stored value that is a list comes back from the INI file as a QStringList, one element as a
// plain string; an empty list is stored under this marker.
const QString kEmptyListMarker = QStringLiteral("@EmptyList()");

} // namespace

namespace {

// The settings hold the device session id and the saved e-mail: the file is the owner's only.
// QSettings rewrites it through a temporary file that keeps the existing file's permissions.
QString privateSettingsFile(const QString& filePath) {
    // Runs while the constructor's argument is evaluated, so the file is prepared before QSettings
    // opens it.
    ensurePrivateFile(filePath);
    return filePath;
}

} // namespace

SettingsStore::SettingsStore(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(privateSettingsFile(filePath), QSettings::IniFormat)) {
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultLocation() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // With an empty base the path would start at the file system root.
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/Velmora/velmora.ini");
}

SettingsStore& SettingsStore::instance() {
    if (!g_instance) {
        g_instance = std::make_unique<SettingsStore>(defaultLocation());
    }
    return *g_instance;
}

void SettingsStore::setLocationForTesting(const QString& filePath) {
    // Destroys the current store, so references obtained from instance() earlier must not be used
    // afterwards. With an empty path nothing is built here; the next instance() call makes the
    // default store.
    g_instance.reset();
    if (!filePath.isEmpty()) {
        g_instance = std::make_unique<SettingsStore>(filePath);
    }
}

QString SettingsStore::filePath() const {
    return m_settings->fileName();
}

bool SettingsStore::containsKey(const QString& key) const {
    return m_settings->contains(key);
}

bool SettingsStore::getBool(const QString& key, bool defaultValue) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid()) {
        return defaultValue;
    }
    // Case and outer spaces do not matter: " TRUE " reads as true, while "yes" matches neither
    // pair and gives the default.
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        return false;
    }
    return defaultValue;
}

qint64 SettingsStore::getInt(const QString& key, qint64 defaultValue) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid()) {
        return defaultValue;
    }
    bool ok = false;
    // The whole text must be a decimal integer within 64 bits: "12" gives 12, but "12.5" or an
    // overflowing number clears ok and gives the default.
    const qint64 value = v.toString().trimmed().toLongLong(&ok);
    return ok ? value : defaultValue;
}

double SettingsStore::getDouble(const QString& key, double defaultValue) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid()) {
        return defaultValue;
    }
    bool ok = false;
    const double value = v.toString().trimmed().toDouble(&ok);
    return ok ? value : defaultValue;
}

QString SettingsStore::getString(const QString& key, const QString& defaultValue) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid()) {
        return defaultValue;
    }
    // Only a list of two or more elements arrives as this type; a one-element list is returned
    // below as its element.
    if (v.typeId() == QMetaType::QStringList) {
        return defaultValue;
    }
    return v.toString();
}

QStringList SettingsStore::getStringList(const QString& key,
                                         const QStringList& defaultValue) const {
    const QVariant v = m_settings->value(key);
    if (!v.isValid()) {
        return defaultValue;
    }
    if (v.typeId() == QMetaType::QStringList) {
        return v.toStringList();
    }
    const QString text = v.toString();
    // A stored empty list gives an empty result and not the default, which is kept for missing
    // keys.
    if (text == kEmptyListMarker) {
        return {};
    }
    // A plain string and a one-element list look the same here, so "abc" reads as a list holding
    // "abc".
    return QStringList{text};
}

bool SettingsStore::setBool(const QString& key, bool value) {
    m_settings->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    return commit();
}

bool SettingsStore::setInt(const QString& key, qint64 value) {
    m_settings->setValue(key, QString::number(value));
    return commit();
}

bool SettingsStore::setDouble(const QString& key, double value) {
    // 17 significant digits let a double survive the trip through text exactly: 0.1 is stored as
    // 0.10000000000000001 and parses back to the same value.
    m_settings->setValue(key, QString::number(value, 'g', 17));
    return commit();
}

bool SettingsStore::setString(const QString& key, const QString& value) {
    m_settings->setValue(key, value);
    return commit();
}

bool SettingsStore::setStringList(const QString& key, const QStringList& value) {
    // Without the marker an empty list would read back as no value, and getStringList() would give
    // the caller's default.
    if (value.isEmpty()) {
        m_settings->setValue(key, kEmptyListMarker);
    } else {
        m_settings->setValue(key, value);
    }
    return commit();
}

bool SettingsStore::remove(const QString& key) {
    m_settings->remove(key);
    return commit();
}

bool SettingsStore::clear() {
    m_settings->clear();
    return commit();
}

QStringList SettingsStore::keys() const {
    return m_settings->allKeys();
}

void SettingsStore::reload() {
    m_settings->sync();
}

// Must follow every change, as sync() is what brings the file up to date before the setter
// returns. A failure does not undo the change in m_settings, so getters may show a value that the
// file lacks.
bool SettingsStore::commit() {
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        debugLog(QStringLiteral("SettingsStore"),
                 QStringLiteral("Could not write %1.").arg(m_settings->fileName()));
        return false;
    }
    return true;
}

} // namespace velmora::settings
