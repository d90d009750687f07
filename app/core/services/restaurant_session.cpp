/*
 * Loads the signed-in user's profile, finds the restaurant in scope and its data layout, decides
 * access from them, and moves the scope to another restaurant on request. A load goes profile,
 * legacy probe, home restaurant, assigned list, then the move off an unusable home, and later
 * steps read fields that earlier ones set. Loads and switches are suspended during store reads, so
 * they compare generation counters and the signed-in uid before they write shared state. A switch
 * pauses the hooked listeners, selects, raises scopeRevision and rebinds the menu cache; a failure
 * after the selection puts the previous restaurant back.
 */
#include "app/core/services/restaurant_session.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/restaurant_print_profile_service.h"
#include "platform/auth/auth_service.h"
#include "platform/common/detached_task.h"
#include "platform/docstore/docstore.h"

namespace velmora {

using docstore::Source;

namespace {

constexpr auto kTag = "RestaurantSession";

// No auth instance, no user and an empty uid all become nullopt, so callers have a single
// signed-out case. A nullopt never compares equal to a stored uid, not even to an empty one.
std::optional<QString> currentAuthUid() {
    if (!auth::Auth::hasInstance()) {
        return std::nullopt;
    }
    const auto user = auth::Auth::instance().currentUser();
    if (!user || user->uid.isEmpty()) {
        return std::nullopt;
    }
    return user->uid;
}

const QString kDeactivatedMessage =
    QStringLiteral("This restaurant has been deactivated. Please contact Super Admin.");
const QString kNotFoundMessage = QStringLiteral("Restaurant record not found.");

} // namespace

// Built on the first call and shared from then on, so a hook filled in later is seen by the next
// switch without telling the session.
RestaurantScopeHooks& RestaurantScopeHooks::instance() {
    static RestaurantScopeHooks hooks;
    return hooks;
}

QString RestaurantSession::scopedRestaurantId() const {
    if (selectedRestaurantId && !selectedRestaurantId->isEmpty()) {
        return *selectedRestaurantId;
    }
    const auto& p = profile.value();
    if (p && p->restaurantId) {
        return *p->restaurantId;
    }
    return QLatin1String(kDefaultRestaurantId);
}

bool RestaurantSession::isSuperAdmin() const {
    return profile.value() && profile.value()->isSuperAdmin();
}

bool RestaurantSession::isRestaurantUser() const {
    return profile.value() && profile.value()->isRestaurantUser();
}

// Uses the same role test as switchRestaurant, so the switcher is not offered to a role that would
// be refused there. With one assigned restaurant there is nothing to switch to.
bool RestaurantSession::showRestaurantSwitcher() const {
    const auto& p = profile.value();
    return p && p->role == QLatin1String("Admin") && p->assignedRestaurantIds().size() > 1;
}

// The generation catches a newer load or a clear(); the uid catches a sign-out that has reached
// the authentication service before clear() runs. Both are needed, since either can happen first.
bool RestaurantSession::isCurrentLoad(quint64 generation) const {
    return generation == m_loadGeneration && currentAuthUid() == m_loadingUid;
}

QCoro::Task<void> RestaurantSession::loadForCurrentUser() {
    const auto uid = currentAuthUid();
    if (!uid) {
        clear();
        co_return;
    }
    // Taken before the first wait, so a load started later makes this one stale: if this load
    // holds 1 and the next raises the counter to 2, this one stops at its next check.
    const quint64 generation = ++m_loadGeneration;
    m_loadingUid = *uid;

    const docstore::DocumentSnapshot snapshot = co_await FirestorePaths::user(*uid).get();
    if (!isCurrentLoad(generation)) {
        co_return; // the user signed out (or another load took over) meanwhile
    }
    // An account without a user document ends with no profile, which evaluateAccess reports as an
    // account that is not set up.
    if (!snapshot.exists()) {
        clear();
        co_return;
    }
    if (m_loadedUid != *uid) {
        // Nothing chosen for an earlier user carries over into this user's session.
        selectedRestaurantId.reset();
        assignedRestaurants.set({});
        homeUsesLegacyPaths = false;
        // The owner is recorded only after the user document has been read, so a read that throws
        // leaves the earlier session with its own uid.
        m_loadedUid = *uid;
    }
    profile.set(UserProfile::fromFirestore(snapshot.data(), *uid));
    currentRestaurant.set(std::nullopt);
    useLegacyPaths = false;

    // Super admins and unknown roles stop here with only a profile; evaluateAccess decides both
    // without looking at a restaurant.
    if (!profile.value()->isRestaurantUser()) {
        co_return;
    }
    if (!co_await detectLegacyDataPath(generation)) {
        co_return;
    }
    // Kept apart from useLegacyPaths, which follows the restaurant in scope. A later switch back
    // home takes the layout from here without probing again.
    homeUsesLegacyPaths = useLegacyPaths;

    const auto homeId = profile.value()->restaurantId;
    if (homeId) {
        // False can mean a stale load or a missing record, so the result is dropped and the check
        // below tells them apart. A missing home does not end the load, because an admin may have
        // other restaurants.
        const bool loaded = co_await loadRestaurant(*homeId, generation);
        Q_UNUSED(loaded);
        if (!isCurrentLoad(generation)) {
            co_return;
        }
    }
    if (!co_await refreshAssignedRestaurants(generation)) {
        co_return;
    }
    // Comes last because it picks from the finished assigned list and needs homeUsesLegacyPaths
    // already stored.
    preferAccessibleRestaurant();
}

// Reads at most one table from each layout, which is enough to tell whether it holds data. It only
// ever turns useLegacyPaths on, so the caller has to reset it to false first.
QCoro::Task<bool> RestaurantSession::detectLegacyDataPath(quint64 generation) {
    const QString id = scopedRestaurantId();
    const auto scopedTables = FirestorePaths::restaurant(id).collection(QStringLiteral("tables"));
    const docstore::QuerySnapshot scoped = co_await scopedTables.limit(1).get();
    if (!isCurrentLoad(generation)) {
        co_return false;
    }
    const docstore::QuerySnapshot legacy =
        co_await FirestorePaths::legacy(QStringLiteral("tables")).limit(1).get();
    if (!isCurrentLoad(generation)) {
        co_return false;
    }
    // Legacy wins only when the scoped layout has no tables and the legacy one has some. When both
    // are empty or both are filled, the scoped layout stays in use.
    if (scoped.empty() && !legacy.empty()) {
        useLegacyPaths = true;
    }
    co_return true;
}

// Answers nullopt only for a missing document; a failing read leaves as an exception. The id is
// taken by value because the coroutine may still need it after the caller's string is gone.
QCoro::Task<std::optional<Restaurant>> RestaurantSession::fetchRestaurant(QString id) {
    const docstore::DocumentSnapshot snapshot = co_await FirestorePaths::restaurant(id).get();
    if (!snapshot.exists()) {
        co_return std::nullopt;
    }
    co_return Restaurant::fromFirestore(snapshot.data(), id);
}

QCoro::Task<bool> RestaurantSession::loadRestaurant(QString id, quint64 generation) {
    const auto restaurant = co_await fetchRestaurant(id);
    // Generation 0 turns the check off and is what reloadRestaurant passes. It cannot clash with a
    // real load, because the counter is raised before use and so starts at 1.
    if (generation != 0 && !isCurrentLoad(generation)) {
        co_return false;
    }
    if (!restaurant) {
        currentRestaurant.set(std::nullopt);
        co_return false;
    }
    currentRestaurant.set(*restaurant);
    upsertAssignedRestaurant(*restaurant);
    loadPrintProfile(*restaurant);
    co_return true;
}

void RestaurantSession::upsertAssignedRestaurant(const Restaurant& restaurant) {
    QList<Restaurant> copy = assignedRestaurants.value();
    bool replaced = false;
    for (auto& entry : copy) {
        if (entry.id == restaurant.id) {
            entry = restaurant;
            replaced = true;
        }
    }
    if (!replaced) {
        const int assignedCount =
            profile.value() ? static_cast<int>(profile.value()->assignedRestaurantIds().size()) : 0;
        // With fewer than two assigned restaurants the list is replaced, so an entry left from
        // before does not linger. For an admin assigned to r1 and r2 with only r1 listed, adding
        // r2 appends and gives r1, r2.
        if (assignedCount < 2) {
            copy = {restaurant};
        } else {
            copy.append(restaurant);
        }
    }
    assignedRestaurants.set(copy);
}

QCoro::Task<bool> RestaurantSession::refreshAssignedRestaurants(quint64 generation) {
    const QStringList ids =
        profile.value() ? profile.value()->assignedRestaurantIds() : QStringList();
    if (ids.size() >= 2) {
        QList<Restaurant> list;
        for (const QString& id : ids) {
            const auto& current = currentRestaurant.value();
            // The restaurant in scope has just been read, so it is reused: for ids r1 and r2 with
            // r1 current, only r2 is fetched.
            if (current && current->id == id) {
                list.append(*current);
                continue;
            }
            const auto fetched = co_await fetchRestaurant(id);
            if (!isCurrentLoad(generation)) {
                co_return false;
            }
            // An assigned id without a record is left out, so the list can be shorter than the
            // profile's ids.
            if (fetched) {
                list.append(*fetched);
            }
        }
        assignedRestaurants.set(list);
    } else if (currentRestaurant.value()) {
        assignedRestaurants.set({*currentRestaurant.value()});
    } else {
        assignedRestaurants.set({});
    }
    co_return true;
}

void RestaurantSession::preferAccessibleRestaurant() {
    const auto& p = profile.value();
    if (!p || p->assignedRestaurantIds().size() <= 1) {
        return;
    }
    const auto& current = currentRestaurant.value();
    // A missing current restaurant counts like a deactivated one: both send the admin to the first
    // active candidate. If there is none, nothing changes and evaluateAccess judges the home as it
    // stands.
    if (current && !current->isDeactivated()) {
        return;
    }
    for (const Restaurant& candidate : assignedRestaurants.value()) {
        if (candidate.isDeactivated()) {
            continue;
        }
        selectedRestaurantId = candidate.id;
        // The probed layout belongs to the home restaurant only; any other restaurant uses the
        // scoped paths.
        useLegacyPaths =
            (p->restaurantId && candidate.id == *p->restaurantId) ? homeUsesLegacyPaths : false;
        currentRestaurant.set(candidate);
        return;
    }
}

// The order of the checks decides which message is shown: profile, active flag, role, then
// restaurant. An inactive user with an unknown role is therefore told about the deactivation.
RestaurantAccessInfo RestaurantSession::evaluateAccess() const {
    const auto& p = profile.value();
    if (!p) {
        return {
            false, std::nullopt,
            QStringLiteral("Your account is not set up. Contact Super Admin or Restaurant Admin.")};
    }
    // A deactivated account is refused whatever its role, super admins included.
    if (!p->active) {
        return {
            false, std::nullopt,
            QStringLiteral("Your account has been deactivated. Contact your restaurant admin.")};
    }
    if (p->isSuperAdmin()) {
        return {true, std::nullopt, std::nullopt};
    }
    if (!p->isRestaurantUser()) {
        return {false, std::nullopt,
                QStringLiteral("Your account role is not authorized for this app.")};
    }
    const auto& current = currentRestaurant.value();
    // The home id only tells whether the account is linked; the verdict rests on the restaurant in
    // scope. With home r1 deactivated and r2 current and active, the answer is allowed with r2.
    if (p->restaurantId && !p->restaurantId->isEmpty()) {
        if (current && current->isDeactivated()) {
            return {false, current, kDeactivatedMessage};
        }
        if (current) {
            return {true, current, std::nullopt};
        }
        // A legacy installation can have tables without a restaurant record, so the user is let in
        // with no restaurant in the answer.
        if (useLegacyPaths) {
            return {true, std::nullopt, std::nullopt};
        }
        return {false, std::nullopt, kNotFoundMessage};
    }
    if (useLegacyPaths) {
        return {true, std::nullopt, std::nullopt};
    }
    return {false, std::nullopt,
            QStringLiteral("No restaurant is linked to your account. Contact Super Admin.")};
}

QCoro::Task<std::optional<QString>> RestaurantSession::switchRestaurant(QString restaurantId) {
    const auto& p = profile.value();
    if (!p || p->role != QLatin1String("Admin")) {
        co_return QStringLiteral("Only an admin can switch restaurants.");
    }
    if (!p->assignedRestaurantIds().contains(restaurantId)) {
        co_return QStringLiteral("You are not assigned to this restaurant.");
    }
    // Picking the restaurant already in scope, or picking one while another switch runs, is a
    // silent no-op rather than an error.
    if (restaurantId == scopedRestaurantId() || isSwitching.value()) {
        co_return std::nullopt;
    }
    // These copies are made before the first wait. They are what the undo restores, and the home
    // id must not depend on a profile that may be replaced while the switch is suspended.
    const auto previousSelection = selectedRestaurantId;
    const bool previousLegacy = useLegacyPaths;
    const auto previousRestaurant = currentRestaurant.value();
    const QString homeId = p->restaurantId.value_or(QString());
    isSwitching.set(true);
    // A sign-out (or a fresh load) while the switch waits ends it: it writes nothing more, and
    // the session it would have changed is left as the sign-out or the load made it.
    const quint64 generation = m_loadGeneration;
    const QString uid = m_loadedUid;
    const quint64 switchId = ++m_switchGeneration;
    const auto stillCurrent = [this, generation, uid] {
        return generation == m_loadGeneration && uid == m_loadedUid &&
               currentAuthUid() == std::optional<QString>(uid);
    };
    // Only the newest switch may lower the flag. If clear() raises the counter from 1 to 2 and a
    // new switch takes 3, the old one compares 1 with 3 and leaves the new switch's flag alone.
    const auto finish = [this, switchId] {
        if (switchId == m_switchGeneration) {
            isSwitching.set(false);
        }
    };

    bool paused = false;
    bool selected = false;
    std::optional<QString> message;
    std::exception_ptr failure;
    try {
        const auto restaurant = co_await fetchRestaurant(restaurantId);
        if (!stillCurrent()) {
            finish();
            co_return std::nullopt;
        }
        if (!restaurant) {
            message = kNotFoundMessage;
        } else if (restaurant->isDeactivated()) {
            message = kDeactivatedMessage;
        } else {
            // Listeners stop before any scope field changes, so they do not run on a half-changed
            // scope. A refused restaurant never gets this far and pauses nothing.
            pauseScopedListeners();
            paused = true;
            clearTransientRestaurantState();

            selectedRestaurantId = restaurantId;
            useLegacyPaths = (restaurantId == homeId) ? homeUsesLegacyPaths : false;
            currentRestaurant.set(*restaurant);
            upsertAssignedRestaurant(*restaurant);
            // Raised after the selection, layout and record are set, so an observer reacting to it
            // reads the new scope.
            scopeRevision.set(scopeRevision.value() + 1);
            selected = true;

            auto& hooks = RestaurantScopeHooks::instance();
            if (hooks.resumeTablesQuery) {
                hooks.resumeTablesQuery();
            }
            loadPrintProfile(*restaurant);
            co_await rebindMenuCache();
        }
    } catch (...) {
        // The exception is stored because co_await is not allowed inside a catch handler, and the
        // undo below has to wait.
        failure = std::current_exception();
        message = currentErrorMessage(ExceptionPrefix::firstOccurrence);
    }
    // Checked before the undo as well: restoring now would write the old user's restaurant into a
    // session that has since been cleared or reloaded.
    if (!stillCurrent()) {
        finish();
        co_return std::nullopt;
    }
    if (failure) {
        if (selected) {
            std::exception_ptr undoFailure;
            try {
                co_await restoreSelection(previousRestaurant, previousSelection, previousLegacy);
            } catch (...) {
                undoFailure = std::current_exception();
            }
            if (undoFailure) {
                // The flag is lowered before rethrowing, or later switches would be ignored as
                // already running.
                finish();
                std::rethrow_exception(undoFailure);
            }
        } else if (paused) {
            // Nothing was selected yet: the old restaurant is still in scope, so what was
            // paused for the switch goes on where it was.
            try {
                co_await resumeScopedListeners();
            } catch (...) {
                // Only logged, so the caller still gets the message of the failure that stopped
                // the switch.
                debugLog(QLatin1String(kTag),
                         QStringLiteral("Could not resume after a failed switch: ") +
                             currentErrorMessage());
            }
        }
    }
    finish();
    co_return message;
}

QCoro::Task<void> RestaurantSession::restoreSelection(std::optional<Restaurant> previousRestaurant,
                                                      std::optional<QString> previousSelection,
                                                      bool previousLegacy) {
    // Pauses again because the failed switch may already have resumed the tables query on the new
    // restaurant.
    pauseScopedListeners();
    selectedRestaurantId = previousSelection;
    useLegacyPaths = previousLegacy;
    currentRestaurant.set(previousRestaurant);
    if (previousRestaurant) {
        upsertAssignedRestaurant(*previousRestaurant);
    }
    // Raised once more instead of put back, so observers see a change and reload: 0 becomes 1 with
    // the switch and 2 with the undo.
    scopeRevision.set(scopeRevision.value() + 1);
    if (previousRestaurant) {
        loadPrintProfile(*previousRestaurant);
    } else {
        clearPrintProfile();
    }
    // The live query paused for the switch runs again on the restored restaurant.
    auto& hooks = RestaurantScopeHooks::instance();
    if (hooks.resumeTablesQuery) {
        hooks.resumeTablesQuery();
    }
    co_await rebindMenuCache();
}

// For a switch that failed before selecting: the restaurant is unchanged, so menu sync just
// resumes and no rebind is needed.
QCoro::Task<void> RestaurantSession::resumeScopedListeners() {
    auto& hooks = RestaurantScopeHooks::instance();
    if (hooks.resumeTablesQuery) {
        hooks.resumeTablesQuery();
    }
    if (hooks.resumeMenuAutoSync) {
        co_await hooks.resumeMenuAutoSync();
    }
}

void RestaurantSession::pauseScopedListeners() {
    auto& hooks = RestaurantScopeHooks::instance();
    if (hooks.pauseTablesQuery) {
        hooks.pauseTablesQuery();
    }
    if (hooks.pauseMenuAutoSync) {
        hooks.pauseMenuAutoSync();
    }
}

void RestaurantSession::clearTransientRestaurantState() {
    auto& hooks = RestaurantScopeHooks::instance();
    if (hooks.clearStockSelection) {
        hooks.clearStockSelection();
    }
}

// Each step finishes before the next starts, so onRestaurantChanged runs after the cache is
// rebound. An exception from the rebind skips it and reaches the caller.
QCoro::Task<void> RestaurantSession::rebindMenuCache() {
    auto& hooks = RestaurantScopeHooks::instance();
    if (hooks.clearImageKitCache) {
        hooks.clearImageKitCache();
    }
    if (hooks.rebindMenuCache) {
        co_await hooks.rebindMenuCache();
    }
    if (hooks.onRestaurantChanged) {
        co_await hooks.onRestaurantChanged();
    }
}

void RestaurantSession::loadPrintProfile(const Restaurant& restaurant) {
    auto* printProfile = ui::Registry::tryFind<RestaurantPrintProfileService>();
    if (!printProfile) {
        return;
    }
    // The header fields are taken at once; the pictures download in the background so that a
    // slow image host never holds up the gate or a switch.
    runDetached(printProfile->loadFromRestaurant(restaurant), QLatin1String(kTag));
}

void RestaurantSession::clearPrintProfile() {
    if (auto* printProfile = ui::Registry::tryFind<RestaurantPrintProfileService>()) {
        printProfile->clear();
    }
}

// Looks up the id like scopedRestaurantId but without the default: with no selection and no home
// it reads nothing. If the record has disappeared, currentRestaurant becomes empty.
QCoro::Task<void> RestaurantSession::reloadRestaurant() {
    QString id;
    if (selectedRestaurantId && !selectedRestaurantId->isEmpty()) {
        id = *selectedRestaurantId;
    } else if (profile.value() && profile.value()->restaurantId) {
        id = *profile.value()->restaurantId;
    }
    if (!id.isEmpty()) {
        co_await loadRestaurant(id, 0);
    }
}

void RestaurantSession::clear() {
    ++m_loadGeneration;   // a load still running for the previous user changes nothing
    ++m_switchGeneration; // nor does a switch still running
    profile.set(std::nullopt);
    currentRestaurant.set(std::nullopt);
    assignedRestaurants.set({});
    selectedRestaurantId.reset();
    homeUsesLegacyPaths = false;
    useLegacyPaths = false;
    // Lowered here because the switch that raised it no longer matches the counter, so its own
    // finish() will not do it.
    isSwitching.set(false);
    m_loadedUid.clear();
    clearPrintProfile();
}

} // namespace velmora
