#pragma once

#include "platform/settings/settings_store.h"

#include <QTemporaryDir>

namespace velmora::settings::testing {

// Points the process-wide SettingsStore at a fresh file in a temporary folder for the lifetime
// of this object, then back to the default.
class ScopedTestSettings {
public:
    ScopedTestSettings();
    ~ScopedTestSettings();

    SettingsStore& store() { return SettingsStore::instance(); }
    QString filePath() const;

private:
    QTemporaryDir m_dir;
};

} // namespace velmora::settings::testing
