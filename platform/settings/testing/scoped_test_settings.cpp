/*
 * Redirects the process-wide store to a file in a temporary folder, and drops that store before
 * the folder is deleted.
 */
#include "platform/settings/testing/scoped_test_settings.h"

namespace velmora::settings::testing {

ScopedTestSettings::ScopedTestSettings() {
    SettingsStore::setLocationForTesting(filePath());
}

ScopedTestSettings::~ScopedTestSettings() {
    SettingsStore::setLocationForTesting({});
}

QString ScopedTestSettings::filePath() const {
    return m_dir.filePath(QStringLiteral("settings.ini"));
}

} // namespace velmora::settings::testing
