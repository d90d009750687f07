/*
 * Loads and saves the order filter and the grid switch directly in the settings store, with no
 * cached copy in between. Both save methods hand the store's result to one helper that turns a
 * failed write into an exception.
 */
#include "app/core/services/dashboard_table_filter_settings.h"

#include "platform/common/app_error.h"
#include "platform/settings/settings_store.h"

#include <QStringList>

#include <algorithm>

namespace velmora {

using settings::SettingsStore;

namespace {

void check(bool written) {
    if (!written) {
        throw AppError(QStringLiteral("Could not save the dashboard settings on this device."));
    }
}

} // namespace

QCoro::Task<QSet<QString>> DashboardTableFilterSettings::loadSelection() {
    const QStringList stored =
        SettingsStore::instance().getStringList(QLatin1String(kSelectionKey));
    co_return QSet<QString>(stored.begin(), stored.end());
}

QCoro::Task<void> DashboardTableFilterSettings::saveSelection(QSet<QString> selection) {
    SettingsStore& store = SettingsStore::instance();
    // Loading a missing key also gives an empty set, so removing it loses nothing.
    if (selection.isEmpty()) {
        check(store.remove(QLatin1String(kSelectionKey)));
        co_return;
    }
    QStringList names(selection.begin(), selection.end());
    // QSet has no fixed order; sorting makes equal selections store the same list, such as A, B
    // whichever of the two the set yields first.
    std::sort(names.begin(), names.end());
    check(store.setStringList(QLatin1String(kSelectionKey), names));
}

QCoro::Task<bool> DashboardTableFilterSettings::loadMobileGridLayout() {
    co_return SettingsStore::instance().getBool(QLatin1String(kMobileGridLayoutKey), true);
}

QCoro::Task<void> DashboardTableFilterSettings::saveMobileGridLayout(bool value) {
    check(SettingsStore::instance().setBool(QLatin1String(kMobileGridLayoutKey), value));
    co_return;
}

} // namespace velmora
