/*
 * Keeps the set of ticked order lines for one card and runs the serve, unserve and delete edits on
 * it. The state is one document id plus a set of keys, and changes to it are announced through the
 * signal of the card concerned. An edit copies the keys before its first wait, passes them to
 * TableItemServed, then ends the selection on success or re-reads the order and moves the keys to
 * where their lines stand now. Code that uses members after a wait first checks a weak pointer to
 * m_alive, because the controller may be gone by then.
 */
#include "app/features/orders/controllers/table_item_selection_controller.h"

#include "app/core/firestore/firestore_paths.h"
#include "app/features/orders/repositories/tables_repository.h"
#include "app/features/orders/services/serve_notification_service.h"
#include "app/features/orders/services/table_item_served.h"
#include "platform/common/debug_log.h"
#include "platform/ui/service_registry.h"

#include <algorithm>
#include <cstdlib>

namespace velmora {

ui::Signal& TableItemSelectionController::listenableFor(const QString& docId) {
    // operator[] leaves a null pointer for a new id, filled below. The signal sits on the heap and
    // its entry is not erased here, so callers may keep the reference while the controller lives.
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
    // Both members are already updated here, so listeners of either card read the new state.
    // Restarting on the same card notifies once, not twice.
    if (previous && *previous != key.docId()) {
        notify(*previous);
    }
    notify(key.docId());
}

void TableItemSelectionController::toggle(const TableItemKey& key) {
    // Without a selection the optional is empty and differs from every id, so toggle cannot start
    // one.
    if (m_selectedDocId != key.docId()) {
        return;
    }
    if (m_selectedKeys.contains(key)) {
        // Removing the last key leaves m_selectedDocId set: the card stays in selection mode with
        // nothing ticked.
        m_selectedKeys.remove(key);
    } else {
        m_selectedKeys.insert(key);
    }
    notify(key.docId());
}

void TableItemSelectionController::cancel() {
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
    const QList<TableItemKey> keys = selectedList();
    // One id stands for the whole list, since toggle admits keys of the selecting card only.
    const QString docId = keys.first().docId();
    // Done before the write, so the suppression is in place when the served lines come back as a
    // change.
    if (ui::Registry::isRegistered<ServeNotificationService>()) {
        if (auto* notifications = ui::Registry::tryFind<ServeNotificationService>()) {
            notifications->suppressLocalServe(keys);
        }
    }
    const std::weak_ptr<const bool> alive = m_alive;
    const bool ok = co_await TableItemServed::markItemsServed(keys);
    if (alive.expired()) {
        co_return ok;
    }
    if (ok) {
        cancel();
    } else {
        co_await refreshAfterRefusal(docId);
    }
    co_return ok;
}

QCoro::Task<bool> TableItemSelectionController::submitSelectedUnserved() {
    if (m_selectedKeys.isEmpty()) {
        co_return false;
    }
    const QList<TableItemKey> keys = selectedList();
    const QString docId = keys.first().docId();
    const std::weak_ptr<const bool> alive = m_alive;
    const bool ok = co_await TableItemServed::markItemsUnserved(keys);
    if (alive.expired()) {
        co_return ok;
    }
    if (ok) {
        cancel();
    } else {
        co_await refreshAfterRefusal(docId);
    }
    co_return ok;
}

QCoro::Task<bool> TableItemSelectionController::deleteSelected() {
    if (m_selectedKeys.isEmpty()) {
        co_return false;
    }
    QList<TableItemKey> keys = selectedList();
    co_return co_await deleteItems(std::move(keys));
}

QCoro::Task<bool> TableItemSelectionController::deleteItems(QList<TableItemKey> keys) {
    if (keys.isEmpty()) {
        co_return false;
    }
    const QString docId = keys.first().docId();
    const std::weak_ptr<const bool> alive = m_alive;
    const bool ok = co_await TableItemServed::removeItems(keys);
    if (alive.expired()) {
        co_return ok;
    }
    if (ok) {
        // During the wait the selection may have ended or moved to another card, which must keep
        // its own.
        if (m_selectedDocId == docId) {
            cancel();
        }
    } else {
        co_await refreshAfterRefusal(docId);
    }
    co_return ok;
}

QCoro::Task<void> TableItemSelectionController::refreshAfterRefusal(QString docId) {
    if (m_selectedDocId != docId) {
        co_return;
    }
    const std::weak_ptr<const bool> alive = m_alive;
    QList<OrderLine> current;
    try {
        const docstore::DocumentReference order =
            FirestorePaths::scoped(QLatin1String(TablesRepository::kTables)).doc(docId);
        const docstore::DocumentSnapshot snapshot = co_await order.get();
        current = decodeStoredLines(snapshot.data().value(QStringLiteral("items")));
    } catch (const std::exception& error) {
        // The selection stays as it was; the next attempt refreshes again.
        debugLog(
            QStringLiteral("TableItemSelectionController"),
            QStringLiteral("Could not re-read %1: %2").arg(docId, QString::fromUtf8(error.what())));
        co_return;
    }
    // refreshSelection checks the document id again, because the selection can switch cards during
    // the read.
    if (alive.expired()) {
        co_return;
    }
    refreshSelection(docId, current);
}

// Works in two passes: keys whose position still holds their line claim it first, then moved keys
// search the rest. With Roti ticked at 1 and Tea at 2, removing the line at 0 makes both keys
// miss; the second pass puts Roti at 0 and Tea at 1.
void TableItemSelectionController::refreshSelection(const QString& docId,
                                                    const QList<OrderLine>& currentLines) {
    if (m_selectedDocId != docId) {
        return;
    }
    // A QSet has no fixed order; sorting makes the choice between identical lines repeatable.
    QList<TableItemKey> keys = selectedFor(docId).values();
    std::sort(keys.begin(), keys.end(), [](const TableItemKey& a, const TableItemKey& b) {
        return std::pair(a.groupIndex(), a.itemIndexInGroup()) <
               std::pair(b.groupIndex(), b.itemIndexInGroup());
    });
    QSet<TableItemKey> refreshed;
    QSet<qsizetype> taken;
    QList<TableItemKey> moved;
    for (const TableItemKey& key : keys) {
        const auto at =
            std::find_if(currentLines.begin(), currentLines.end(), [&key](const OrderLine& line) {
                return line.round() == key.groupIndex() &&
                       line.position() == key.itemIndexInGroup();
            });
        if (at != currentLines.end() && key.matchesLine(*at)) {
            refreshed.insert(TableItemKey::forLine(docId, *at));
            // Holds indexes into currentLines, not positions within a round, so lines of different
            // rounds cannot collide.
            taken.insert(at - currentLines.begin());
        } else if (key.hasLineIdentity()) {
            moved.append(key);
        }
    }
    for (const TableItemKey& key : moved) {
        std::optional<qsizetype> best;
        // Pairs compare the round first: for a key at round 0, position 2, a line at position 5 of
        // round 0 gives (0, 3) and beats (1, 0) from another round.
        auto distance = [&key](const OrderLine& line) {
            return std::pair(line.round() == key.groupIndex() ? 0 : 1,
                             std::abs(line.position() - key.itemIndexInGroup()));
        };
        for (qsizetype i = 0; i < currentLines.size(); ++i) {
            if (taken.contains(i) || !key.matchesLine(currentLines[i])) {
                continue;
            }
            if (!best || distance(currentLines[i]) < distance(currentLines[*best])) {
                best = i;
            }
        }
        if (best) {
            refreshed.insert(TableItemKey::forLine(docId, currentLines[*best]));
            taken.insert(*best);
        }
    }
    // The old keys must go before the new ones come in. Equality ignores the name, so an old Roti
    // key at position 1 would block the new Tea key there and the retry would be refused again.
    for (const TableItemKey& key : keys) {
        m_selectedKeys.remove(key);
    }
    m_selectedKeys.unite(refreshed);
    notify(docId);
}

void TableItemSelectionController::notify(const QString& docId) {
    // Looks up without operator[], so a card nobody listens to gets no entry.
    auto it = m_docNotifiers.find(docId);
    if (it != m_docNotifiers.end() && it->second) {
        it->second->emitNow();
    }
}

} // namespace velmora
