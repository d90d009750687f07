#pragma once

#include "platform/ui/setting_value.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

namespace velmora {

// The kitchen display's per-device preferences: six switches (change-notifying) and the board's
// filter state (plain values), over the local settings store. Loaded at start-up and again by the
// kitchen board; never reset on sign-out or a restaurant switch.
//
// Setters write the store first and change the value only after the write succeeded; a failed
// write throws AppError and leaves the value as it was.
class KitchenSettings {
public:
    using Switch = ui::SettingValue<bool>;

    static Switch& showTableAllOrders();             // kitchen_show_table_all_orders, true
    static Switch& showServeOrderScreen();           // kitchen_show_serve_order_screen, false
    static Switch& backgroundOrderRingtoneEnabled(); // kitchen_background_order_ringtone, true
    static Switch& preparationViewEnabled();         // kitchen_preparation_view, false
    static Switch& voiceAnnouncementEnabled();       // kitchen_voice_announcement, false
    static Switch& mobileOrdersGridLayout();         // kitchen_mobile_orders_grid_layout, false

    // The filter state.
    static inline bool showAllCategories = true;
    static inline QSet<QString> selectedCategories;
    static inline QSet<QString> selectedMenuItems; // "<category>|<item>"
    static inline int orderTypeFilterIndex = 0;    // 0 All, 1 Table, 2 TakeAway, 3 Zomato
    static inline bool showZomatoOrdersInAll = true;

    [[nodiscard]] static QCoro::Task<void> load();

    [[nodiscard]] static QCoro::Task<bool> getShowTableAllOrders();
    [[nodiscard]] static QCoro::Task<bool> getShowServeOrderScreen();
    [[nodiscard]] static QCoro::Task<bool> getBackgroundOrderRingtoneEnabled();
    [[nodiscard]] static QCoro::Task<bool> getPreparationViewEnabled();
    [[nodiscard]] static QCoro::Task<bool> getVoiceAnnouncementEnabled();

    [[nodiscard]] static QCoro::Task<void> setShowTableAllOrders(bool value);
    [[nodiscard]] static QCoro::Task<void> setShowServeOrderScreen(bool value);
    [[nodiscard]] static QCoro::Task<void> setBackgroundOrderRingtoneEnabled(bool value);
    [[nodiscard]] static QCoro::Task<void> setPreparationViewEnabled(bool value);
    [[nodiscard]] static QCoro::Task<void> setVoiceAnnouncementEnabled(bool value);
    [[nodiscard]] static QCoro::Task<void> setMobileOrdersGridLayout(bool value);

    [[nodiscard]] static QCoro::Task<void>
    saveCategoryFilter(QSet<QString> categories, QSet<QString> menuItems, bool showAll);
    [[nodiscard]] static QCoro::Task<void> saveOrderTypeFilterIndex(int index);
    [[nodiscard]] static QCoro::Task<void> saveShowZomatoOrdersInAll(bool value);

    static constexpr auto kShowAllCategoriesKey = "kitchen_filter_show_all_categories";
    static constexpr auto kSelectedCategoriesKey = "kitchen_filter_selected_categories";
    static constexpr auto kSelectedMenuItemsKey = "kitchen_filter_selected_menu_items";
    static constexpr auto kOrderTypeIndexKey = "kitchen_filter_order_type_index";
    static constexpr auto kShowZomatoInAllKey = "kitchen_filter_show_zomato_in_all";
};

// The kitchen's background-alert hook: nothing to do on this platform.
class KitchenBackgroundAlertService {
public:
    [[nodiscard]] static QCoro::Task<void> initialize();
    [[nodiscard]] static QCoro::Task<void> syncMonitoringEnabled(bool enabled,
                                                                 bool promptIfNeeded = true);
};

} // namespace velmora
