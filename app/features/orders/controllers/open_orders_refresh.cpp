/*
 * Runs one refresh of the open orders at a time and tells its owner when the busy state changes.
 * The owner may be destroyed during the read, so members are touched after the await only once the
 * lifetime watch has been asked.
 */
#include "app/features/orders/controllers/open_orders_refresh.h"

#include "app/features/orders/services/shared_tables_snapshot_service.h"
#include "platform/ui/message_bar.h"
#include "platform/ui/service_registry.h"

#include <exception>
#include <utility>

namespace velmora {

OpenOrdersRefresh::OpenOrdersRefresh(QString failureText,
                                     std::function<void(const docstore::QuerySnapshot&)> handle,
                                     std::function<void()> changed)
    : m_failureText(std::move(failureText))
    , m_handle(std::move(handle))
    , m_changed(std::move(changed)) {}

// A call made during a refresh returns at once, without a callback or an error. The repository is
// taken by value, so it lives in the coroutine frame across the await.
QCoro::Task<void> OpenOrdersRefresh::run(TablesRepository repository) {
    if (m_refreshing) {
        co_return;
    }
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    m_refreshing = true;
    m_changed();
    try {
        QCoro::Task<docstore::QuerySnapshot> reading = repository.fetchAllTablesFresh();
        const docstore::QuerySnapshot snapshot = co_await std::move(reading);
        if (!alive.alive()) {
            co_return;
        }
        m_handle(snapshot);
        if (ui::Registry::isRegistered<SharedTablesSnapshotService>()) {
            ui::Registry::find<SharedTablesSnapshotService>().restart();
        }
    } catch (const std::exception& error) {
        // An exception thrown by the handler also lands here, not just a failed read.
        if (alive.alive()) {
            ui::MessageBar::showText(m_failureText + QString::fromUtf8(error.what()));
        }
    }
    // Asked again because the handler may itself have ended the owner. Success and failure both
    // reach this point, so an error does not leave the flag set.
    if (!alive.alive()) {
        co_return;
    }
    m_refreshing = false;
    m_changed();
}

} // namespace velmora
