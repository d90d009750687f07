#pragma once

#include "app/core/models/user_profile.h"
#include "app/records/restaurant.h"
#include "platform/ui/observable.h"
#include "platform/ui/service_registry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

// The access decision made by RestaurantSession::evaluateAccess and shown by the access gate.
struct RestaurantAccessInfo {
    bool allowed = false;
    std::optional<Restaurant> restaurant; // its name is shown on the blocked screen
    std::optional<QString> message;       // the reason shown on the blocked screen
};

// What follows the restaurant in scope outside the core: the shared open-order query, the menu
// cache with its sync coordinator, the stock screen's selection and the cached ImageKit
// configuration. The features that own them fill these in when they register; a part that is
// not filled in is skipped, like an optional collaborator that is not registered.
struct RestaurantScopeHooks {
    std::function<void()> pauseTablesQuery; // SharedTablesSnapshotService.pauseForRestaurantSwitch
    std::function<void()>
        resumeTablesQuery; // SharedTablesSnapshotService.resumeForCurrentRestaurant
    std::function<void()> pauseMenuAutoSync;               // MenuCacheService.pauseAutoSync
    std::function<QCoro::Task<void>()> resumeMenuAutoSync; // MenuCacheService.resumeAutoSync
    std::function<QCoro::Task<void>()>
        rebindMenuCache; // MenuCacheService.rebindToCurrentRestaurant
    std::function<QCoro::Task<void>()>
        onRestaurantChanged;                       // MenuSyncCoordinator.onRestaurantChanged
    std::function<void()> clearStockSelection;     // StockController's selected keys
    std::function<void()> clearImageKitCache;      // ImageKitSettings.clearCache
    std::function<void()> resetMenuCacheForLogout; // MenuCacheService.resetForLogout

    // The process-wide hooks.
    static RestaurantScopeHooks& instance();
};

// Who is signed in and which restaurant the device works on: the profile, the restaurant in
// scope, the restaurants an admin may switch between, the data layout and the access decision.
// Every data path goes through it (FirestorePaths). Long-lived: created by the registry on first
// look-up and never released automatically; sign-out resets it with clear().
//
// Threading: GUI thread only. A running switch blocks a second one (isSwitching).
class RestaurantSession : public ui::Service {
public:
    RestaurantSession() = default;

    ui::Observable<std::optional<UserProfile>> profile;
    ui::Observable<std::optional<Restaurant>> currentRestaurant;
    ui::ObservableList<Restaurant> assignedRestaurants;
    ui::Observable<bool> isSwitching{false};
    ui::Observable<int> scopeRevision{0};

    bool useLegacyPaths = false;
    std::optional<QString> selectedRestaurantId;
    bool homeUsesLegacyPaths = false;

    // Loads everything for the signed-in user (profile, legacy probe, home restaurant,
    // assigned restaurants, the move off a deactivated home restaurant). A failing read ends it
    // with that error; what was set before stays set.
    //
    // The load is tagged with the user it started for: a load whose user is no longer the
    // signed-in one when a read comes back stops without changing anything.
    [[nodiscard]] QCoro::Task<void> loadForCurrentUser();

    RestaurantAccessInfo evaluateAccess() const;

    // The message to show, or none when the switch succeeded or there was nothing to do.
    // After each wait the switch checks that its session is still the current one: after a
    // sign-out or a fresh load meanwhile it stops, writes nothing more and answers none.
    [[nodiscard]] QCoro::Task<std::optional<QString>> switchRestaurant(QString restaurantId);

    // Re-reads the restaurant in scope.
    [[nodiscard]] QCoro::Task<void> reloadRestaurant();

    // Forgets everything but scopeRevision (sign-out).
    void clear();

    // The selected restaurant when set and not empty; otherwise the profile's home restaurant
    // when a profile is loaded and has one (even ""); otherwise "default".
    QString scopedRestaurantId() const;
    bool isSuperAdmin() const;
    bool isRestaurantUser() const;
    bool showRestaurantSwitcher() const;

    // The user id whose session is loaded (empty when none).
    QString loadedUid() const { return m_loadedUid; }

    static constexpr auto kDefaultRestaurantId = "default";

private:
    // The loading steps take the load's generation and return false (changing nothing more)
    // once the load is no longer current: its user signed out or a newer load started.
    [[nodiscard]] QCoro::Task<bool> detectLegacyDataPath(quint64 generation);
    [[nodiscard]] QCoro::Task<bool> loadRestaurant(QString id, quint64 generation);
    [[nodiscard]] QCoro::Task<std::optional<Restaurant>> fetchRestaurant(QString id);
    void upsertAssignedRestaurant(const Restaurant& restaurant);
    [[nodiscard]] QCoro::Task<bool> refreshAssignedRestaurants(quint64 generation);
    void preferAccessibleRestaurant();
    void pauseScopedListeners();
    [[nodiscard]] QCoro::Task<void> resumeScopedListeners();
    void clearTransientRestaurantState();
    [[nodiscard]] QCoro::Task<void> restoreSelection(std::optional<Restaurant> previousRestaurant,
                                                     std::optional<QString> previousSelection,
                                                     bool previousLegacy);
    void loadPrintProfile(const Restaurant& restaurant);
    void clearPrintProfile();
    [[nodiscard]] QCoro::Task<void> rebindMenuCache();
    bool isCurrentLoad(quint64 generation) const;

    QString m_loadedUid;
    QString m_loadingUid;
    quint64 m_loadGeneration = 0;
    quint64 m_switchGeneration = 0;
};

} // namespace velmora
