/*
 * Holds the items selected within one document at a time and serves, unserves or deletes them. The
 * document id and the key set change together, and each change signals the documents concerned, so
 * a listener hears only about its own. The three submitting coroutines refuse an empty selection
 * and clear it only on success; after a failure the keys stay selected for another try.
 */
#include "app/features/tables/controllers/table_item_selection_controller.h"

#include "app/features/tables/services/serve_notification_service.h"
#include "app/features/tables/services/table_item_served.h"
#include "platform/ui/service_registry.h"

namespace velmora {

// Creates the signal on first request. The map holds it by pointer, so the returned reference
// stays valid when other entries are added.
ui::Signal& TableItemSelectionController::listenableFor(const QString& docId) {
    auto& slot = m_docNotifiers[docId];
    if (!slot) {
        slot = std::make_unique<ui::Signal>();
    }
    return *slot;
}

bool TableItemSelectionController::isSelectionModeFor(const QString& docId) const {
    return m_selectedDocId == docId;
}

bool TableItemSelectionController::isSelected(const TableItemKey& key) const {
    return m_selectedKeys.contains(key);
}

QSet<TableItemKey> TableItemSelectionController::selectedFor(const QString& docId) const {
    QSet<TableItemKey> keys;
    for (const TableItemKey& key : m_selectedKeys) {
        if (key.docId() == docId) {
            keys.insert(key);
        }
    }
    return keys;
}

void TableItemSelectionController::startSelection(const TableItemKey& key) {
    const std::optional<QString> previous = m_selectedDocId;
    m_selectedDocId = key.docId();
    m_selectedKeys = {key};
    // Moving from document A to B signals both, A to drop its marks and B to show them; restarting
    // within one document signals once. The state is already updated when listeners run.
    if (previous && *previous != key.docId()) {
        notify(*previous);
    }
    notify(key.docId());
}

// Ignores keys of other documents. Removing the last key leaves the document id set, so selection
// mode stays on with nothing selected until cancel.
void TableItemSelectionController::toggle(const TableItemKey& key) {
    if (m_selectedDocId != key.docId()) {
        return;
    }
    if (m_selectedKeys.contains(key)) {
        m_selectedKeys.remove(key);
    } else {
        m_selectedKeys.insert(key);
    }
    notify(key.docId());
}

void TableItemSelectionController::cancel() {
    // Copied before the reset, because the id is still needed to signal after the state is
    // cleared.
    const std::optional<QString> previous = m_selectedDocId;
    m_selectedDocId.reset();
    m_selectedKeys.clear();
    if (previous) {
        notify(*previous);
    }
}

QList<TableItemKey> TableItemSelectionController::selectedList() const {
    return QList<TableItemKey>(m_selectedKeys.begin(), m_selectedKeys.end());
}

QCoro::Task<bool> TableItemSelectionController::submitSelected() {
    if (m_selectedKeys.isEmpty()) {
        co_return false;
    }
    // Taken once, so the notification service and the write get the same keys even if the
    // selection changes during the wait.
    const QList<TableItemKey> keys = selectedList();
    if (ui::Registry::isRegistered<ServeNotificationService>()) {
        if (auto* notifications = ui::Registry::tryFind<ServeNotificationService>()) {
            notifications->suppressLocalServe(keys);
        }
    }
    const bool ok = co_await TableItemServed::markItemsServed(keys);
    if (ok) {
        cancel();
    }
    co_return ok;
}

QCoro::Task<bool> TableItemSelectionController::submitSelectedUnserved() {
    if (m_selectedKeys.isEmpty()) {
        co_return false;
    }
    const bool ok = co_await TableItemServed::markItemsUnserved(selectedList());
    if (ok) {
        cancel();
    }
    co_return ok;
}

QCoro::Task<bool> TableItemSelectionController::deleteSelected() {
    if (m_selectedKeys.isEmpty()) {
        co_return false;
    }
    const bool ok = co_await TableItemServed::removeItems(selectedList());
    if (ok) {
        cancel();
    }
    co_return ok;
}

void TableItemSelectionController::notify(const QString& docId) {
    // Uses find rather than operator[], so a document nobody listens to gets no entry.
    auto it = m_docNotifiers.find(docId);
    if (it != m_docNotifiers.end() && it->second) {
        it->second->emitNow();
    }
}

} // namespace velmora
