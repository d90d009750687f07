/*
 * Moves the kitchen preferences between the settings store and static values in memory. load fills
 * memory from the store, while the setters write the store first and pass the result to check,
 * whose exception leaves the function before memory is touched. The get functions for the switches
 * read the store directly and leave the observables as they are. An order type index passes
 * through validIndex both when read and when saved.
 */
#include "app/core/services/kitchen_settings.h"

#include "platform/common/app_error.h"
#include "platform/settings/settings_store.h"

#include <QStringList>

#include <algorithm>

namespace velmora {

using settings::SettingsStore;

namespace {

// A QSet has no fixed order, so sorting makes equal selections give equal stored lists. The
// comparison is by character code, so upper case comes first: "Tandoori" sorts before "soups".
QStringList sortedList(const QSet<QString>& values) {
    QStringList list(values.begin(), values.end());
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return list;
}

QSet<QString> toSet(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

// Called with the result of a write. The exception names the key and, thrown inside a coroutine,
// reaches the caller when it awaits the task.
void check(bool written, const QString& key) {
    if (!written) {
        throw AppError(QStringLiteral("Could not save the kitchen setting %1.").arg(key));
    }
}

// Writes even when the value is unchanged, which puts the key into the store; the observable then
// notifies only on a real change. The reference stays valid because the switches are
// function-local statics.
[[nodiscard]] QCoro::Task<void> setSwitch(KitchenSettings::Switch& setting, bool value) {
    check(SettingsStore::instance().setBool(setting.key(), value), setting.key());
    setting.observable().set(value);
    co_return;
}

// Gives the switch's own default when the key is not stored.
[[nodiscard]] QCoro::Task<bool> readSwitch(KitchenSettings::Switch& setting) {
    co_return SettingsStore::instance().getBool(setting.key(), setting.defaultValue());
}

// The range is tested on the 64-bit value, before the cast. Cast first, 4294967298 could turn into
// 2 and pass as a valid choice; here it gives 0, as 7 and -1 do.
int validIndex(qint64 index) {
    return (index < 0 || index > 3) ? 0 : static_cast<int>(index);
}

} // namespace

// Each accessor creates its switch on the first call, so it can be used from other static
// initialisers, and returns the same object from then on, so listeners stay attached to it.
#define VELMORA_KITCHEN_SWITCH(name, key, fallback)                                                \
    KitchenSettings::Switch& KitchenSettings::name() {                                             \
        static Switch value{QStringLiteral(key), fallback};                                        \
        return value;                                                                              \
    }
// A key changed here no longer finds the value a device has stored under the old one, and the
// switch falls back to its default.
VELMORA_KITCHEN_SWITCH(showTableAllOrders, "kitchen_show_table_all_orders", true)
VELMORA_KITCHEN_SWITCH(showServeOrderScreen, "kitchen_show_serve_order_screen", false)
VELMORA_KITCHEN_SWITCH(backgroundOrderRingtoneEnabled, "kitchen_background_order_ringtone", true)
VELMORA_KITCHEN_SWITCH(preparationViewEnabled, "kitchen_preparation_view", false)
VELMORA_KITCHEN_SWITCH(voiceAnnouncementEnabled, "kitchen_voice_announcement", false)
VELMORA_KITCHEN_SWITCH(mobileOrdersGridLayout, "kitchen_mobile_orders_grid_layout", false)
#undef VELMORA_KITCHEN_SWITCH

QCoro::Task<void> KitchenSettings::load() {
    // Nothing in this function awaits, so the event loop gets no turn between the first value and
    // the last.
    showTableAllOrders().load();
    showServeOrderScreen().load();
    backgroundOrderRingtoneEnabled().load();
    preparationViewEnabled().load();
    voiceAnnouncementEnabled().load();
    mobileOrdersGridLayout().load();
    const auto& store = SettingsStore::instance();
    showAllCategories = store.getBool(QLatin1String(kShowAllCategoriesKey), true);
    selectedCategories = toSet(store.getStringList(QLatin1String(kSelectedCategoriesKey)));
    selectedMenuItems = toSet(store.getStringList(QLatin1String(kSelectedMenuItemsKey)));
    // The store may hold any number, so a 7 found there is taken as 0.
    orderTypeFilterIndex = validIndex(store.getInt(QLatin1String(kOrderTypeIndexKey), 0));
    showZomatoOrdersInAll = store.getBool(QLatin1String(kShowZomatoInAllKey), true);
    co_return;
}

QCoro::Task<bool> KitchenSettings::getShowTableAllOrders() {
    return readSwitch(showTableAllOrders());
}
QCoro::Task<bool> KitchenSettings::getShowServeOrderScreen() {
    return readSwitch(showServeOrderScreen());
}
QCoro::Task<bool> KitchenSettings::getBackgroundOrderRingtoneEnabled() {
    return readSwitch(backgroundOrderRingtoneEnabled());
}
QCoro::Task<bool> KitchenSettings::getPreparationViewEnabled() {
    return readSwitch(preparationViewEnabled());
}
QCoro::Task<bool> KitchenSettings::getVoiceAnnouncementEnabled() {
    return readSwitch(voiceAnnouncementEnabled());
}

// The setters are not coroutines themselves; they hand on the task that setSwitch returns.
QCoro::Task<void> KitchenSettings::setShowTableAllOrders(bool v) {
    return setSwitch(showTableAllOrders(), v);
}
QCoro::Task<void> KitchenSettings::setShowServeOrderScreen(bool v) {
    return setSwitch(showServeOrderScreen(), v);
}
QCoro::Task<void> KitchenSettings::setBackgroundOrderRingtoneEnabled(bool v) {
    return setSwitch(backgroundOrderRingtoneEnabled(), v);
}
QCoro::Task<void> KitchenSettings::setPreparationViewEnabled(bool v) {
    return setSwitch(preparationViewEnabled(), v);
}
QCoro::Task<void> KitchenSettings::setVoiceAnnouncementEnabled(bool v) {
    return setSwitch(voiceAnnouncementEnabled(), v);
}
QCoro::Task<void> KitchenSettings::setMobileOrdersGridLayout(bool v) {
    return setSwitch(mobileOrdersGridLayout(), v);
}

// The sets are taken by value, so the coroutine owns its copies. Memory changes only after the
// last write has succeeded.
QCoro::Task<void> KitchenSettings::saveCategoryFilter(QSet<QString> categories,
                                                      QSet<QString> menuItems, bool showAll) {
    auto& store = SettingsStore::instance();
    check(store.setBool(QLatin1String(kShowAllCategoriesKey), showAll),
          QLatin1String(kShowAllCategoriesKey));
    check(store.setStringList(QLatin1String(kSelectedCategoriesKey), sortedList(categories)),
          QLatin1String(kSelectedCategoriesKey));
    // With showAll the given menu items are ignored and their key is removed, so a later load
    // finds none either. The categories are stored in both cases.
    if (showAll) {
        check(store.remove(QLatin1String(kSelectedMenuItemsKey)),
              QLatin1String(kSelectedMenuItemsKey));
        selectedMenuItems.clear();
    } else {
        check(store.setStringList(QLatin1String(kSelectedMenuItemsKey), sortedList(menuItems)),
              QLatin1String(kSelectedMenuItemsKey));
        selectedMenuItems = menuItems;
    }
    showAllCategories = showAll;
    selectedCategories = categories;
    co_return;
}

QCoro::Task<void> KitchenSettings::saveOrderTypeFilterIndex(int index) {
    // Corrected before the write, so store and memory get the same number: 5 is saved and kept as
    // 0.
    const int valid = validIndex(index);
    check(SettingsStore::instance().setInt(QLatin1String(kOrderTypeIndexKey), valid),
          QLatin1String(kOrderTypeIndexKey));
    orderTypeFilterIndex = valid;
    co_return;
}

QCoro::Task<void> KitchenSettings::saveShowZomatoOrdersInAll(bool value) {
    check(SettingsStore::instance().setBool(QLatin1String(kShowZomatoInAllKey), value),
          QLatin1String(kShowZomatoInAllKey));
    showZomatoOrdersInAll = value;
    co_return;
}

QCoro::Task<void> KitchenBackgroundAlertService::initialize() {
    co_return;
}

// Ignores both arguments; the returned task is already complete.
QCoro::Task<void> KitchenBackgroundAlertService::syncMonitoringEnabled(bool, bool) {
    co_return;
}

} // namespace velmora
