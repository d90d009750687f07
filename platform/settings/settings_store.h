#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace velmora::settings {

// The device's local key-value settings: booleans, integers, strings and string lists, kept per
// user in one INI file. Every set/remove is written to disk at once (atomically, merged with
// what other processes of the same user wrote), so a crash loses nothing.
//
// The process default lives at <user config dir>/Velmora/velmora.ini. Tests point it at a
// temporary file with ScopedTestSettings (platform/settings/testing/scoped_test_settings.h) or
// setLocationForTesting().
//
// Reading a key that holds a value of another kind gives the default (a string "12" reads as the
// integer 12; a string "abc" as the given default).
//
// Threading: GUI thread only.
class SettingsStore {
public:
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The process-wide store.
    static SettingsStore& instance();
    // Replaces the process-wide store with one on the given file (empty path: the default).
    static void setLocationForTesting(const QString& filePath);
    static QString defaultLocation();

    QString filePath() const;

    bool containsKey(const QString& key) const;
    bool getBool(const QString& key, bool defaultValue = false) const;
    qint64 getInt(const QString& key, qint64 defaultValue = 0) const;
    double getDouble(const QString& key, double defaultValue = 0.0) const;
    QString getString(const QString& key, const QString& defaultValue = {}) const;
    QStringList getStringList(const QString& key, const QStringList& defaultValue = {}) const;

    // Each returns false (and writes a debug line) when the file could not be written.
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setString(const QString& key, const QString& value);
    bool setStringList(const QString& key, const QStringList& value);
    bool remove(const QString& key);
    bool clear();

    QStringList keys() const;

    // Re-reads the file (picks up what another process wrote).
    void reload();

private:
    bool commit();

    std::unique_ptr<QSettings> m_settings;
};

} // namespace velmora::settings
