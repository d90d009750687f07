/*
 * Opens a live read of the category collection and hands its snapshots to one callback; listener
 * errors and a failed start reach that callback as an empty snapshot too, so it cannot tell a
 * failure from an empty menu.
 */
#include "app/features/menu_setup/repositories/menu_category_watch.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/core/services/menu_cache_menu_store.h"
#include "platform/common/app_error.h"
#include "platform/common/debug_log.h"

#include <exception>

namespace velmora {

std::optional<docstore::ListenerRegistration>
watchMenuCategories(std::function<void(const docstore::QuerySnapshot&)> show,
                    const QString& logTag) {
    try {
        return FirestorePaths::scoped(QString::fromLatin1(MenuRevision::kMenus))
            .snapshots([show](const docstore::QuerySnapshot& snapshot) { show(snapshot); },
                       [show](const docstore::StoreError&) { show({}); });
    } catch (const std::exception& error) {
        debugLog(logTag, errorMessage(error));
        show({});
        // No listener was started, so the caller has nothing to release.
        return std::nullopt;
    }
}

} // namespace velmora
