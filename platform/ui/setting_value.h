#pragma once

#include "platform/settings/settings_store.h"
#include "platform/ui/observable.h"

#include <QString>
#include <QStringList>

#include <type_traits>

namespace velmora::ui {

// How a SettingValue<T> is read from and written to the local settings store. Specialise it (or
// pass a codec of your own as SettingValue's second argument) for other types, e.g. an enum kept
// as its name.
template <typename T> struct SettingCodec;

template <> struct SettingCodec<bool> {
    static bool read(const settings::SettingsStore& s, const QString& key, bool fallback) {
        return s.getBool(key, fallback);
    }
    static bool write(settings::SettingsStore& s, const QString& key, bool v) {
        return s.setBool(key, v);
    }
};

template <> struct SettingCodec<int> {
    static int read(const settings::SettingsStore& s, const QString& key, int fallback) {
        return static_cast<int>(s.getInt(key, fallback));
    }
    static bool write(settings::SettingsStore& s, const QString& key, int v) {
        return s.setInt(key, v);
    }
};

template <> struct SettingCodec<qint64> {
    static qint64 read(const settings::SettingsStore& s, const QString& key, qint64 fallback) {
        return s.getInt(key, fallback);
    }
    static bool write(settings::SettingsStore& s, const QString& key, qint64 v) {
        return s.setInt(key, v);
    }
};

template <> struct SettingCodec<double> {
    static double read(const settings::SettingsStore& s, const QString& key, double fallback) {
        return s.getDouble(key, fallback);
    }
    static bool write(settings::SettingsStore& s, const QString& key, double v) {
        return s.setDouble(key, v);
    }
};

template <> struct SettingCodec<QString> {
    static QString read(const settings::SettingsStore& s, const QString& key,
                        const QString& fallback) {
        return s.getString(key, fallback);
    }
    static bool write(settings::SettingsStore& s, const QString& key, const QString& v) {
        return s.setString(key, v);
    }
};

template <> struct SettingCodec<QStringList> {
    static QStringList read(const settings::SettingsStore& s, const QString& key,
                            const QStringList& fallback) {
        return s.getStringList(key, fallback);
    }
    static bool write(settings::SettingsStore& s, const QString& key, const QStringList& v) {
        return s.setStringList(key, v);
    }
};

// One process-wide setting: a key of the local settings store with a default, exposed as an
// observable. The pattern for the static settings classes:
//
//   class KitchenSettings {
//   public:
//       static inline SettingValue<bool> soundEnabled{"kitchen_sound_enabled", true};
//       static void load() { soundEnabled.load(); ... }
//   };
//
// set() writes the store first and notifies listeners afterwards, so a listener that reads the
// store sees the new value. Before load() the value is the default.
template <typename T, typename Codec = SettingCodec<T>> class SettingValue {
public:
    SettingValue(QString key, T defaultValue)
        : m_key(std::move(key))
        , m_default(defaultValue)
        , m_value(std::move(defaultValue)) {}

    const QString& key() const { return m_key; }
    const T& defaultValue() const { return m_default; }
    const T& value() const { return m_value.value(); }
    const T& operator()() const { return m_value.value(); }
    Observable<T>& observable() { return m_value; }

    // Reads the stored value (the default when the key is missing) and notifies on change.
    void load() { m_value.set(Codec::read(settings::SettingsStore::instance(), m_key, m_default)); }

    // Stores the value, then updates the observable (which notifies on a real change).
    // Returns false when the store could not be written; the value is updated anyway so the
    // screen follows what the user chose.
    bool set(T value) {
        const bool stored = Codec::write(settings::SettingsStore::instance(), m_key, value);
        m_value.set(std::move(value));
        return stored;
    }

    [[nodiscard]] Subscription listen(typename Observable<T>::Listener listener) {
        return m_value.listen(std::move(listener));
    }

private:
    QString m_key;
    T m_default;
    Observable<T> m_value;
};

} // namespace velmora::ui
